/*
 * Builds the modal question about a name clash and turns the pressed button into an answer code.
 * The constructor words the question through messageFor() and wires each button to answer(), which
 * ends the dialog with the code as its result, and runModal() turns that number back into the
 * code. The apply-to-all box is not part of the code: the caller reads it separately afterwards.
 */
#include "ui/copy/clashdialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TQOverwriteConfirmWindow::TQOverwriteConfirmWindow(Kind kind, const QString &name, const QIcon &icon, bool isMove,
                                                   QWidget *parent)
    : QDialog(parent), m_message(messageFor(kind, name, isMove))
{
    setObjectName(kind == File ? QStringLiteral("CopyFileOverwriteConfirmWindow")
                               : QStringLiteral("CopyFolderOverwriteConfirmWindow"));
    setWindowTitle(tr("ヴェルモラ"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *iconView = new QLabel;
    iconView->setObjectName(QStringLiteral("fileIconView"));
    iconView->setPixmap(icon.pixmap(48, 48));
    iconView->setAlignment(Qt::AlignTop);
    top->addWidget(iconView);
    auto *label = new QLabel(m_message);
    label->setObjectName(QStringLiteral("messageLabel"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setMinimumWidth(360);
    top->addWidget(label, 1);
    layout->addLayout(top);
    m_applyAll = new QCheckBox(tr("すべてに適用"));
    m_applyAll->setObjectName(kind == File ? QStringLiteral("applyAllCheckBox") : QStringLiteral("apllyAllCheckBox"));
    layout->addWidget(m_applyAll);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(tr("キャンセル"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto *skip = new QPushButton(tr("スキップ"));
    skip->setObjectName(QStringLiteral("skipButton"));
    auto *keepBoth = new QPushButton(tr("両方とも残す"));
    keepBoth->setObjectName(QStringLiteral("noButton"));
    auto *replace = new QPushButton(kind == File ? tr("置き換える") : tr("結合する"));
    replace->setObjectName(QStringLiteral("yesButton"));
    // Qt passes the default on to whichever autoDefault button has the focus. Clearing that on the
    // others and restoring it for Skip after the loop keeps Skip the default wherever the focus
    // goes.
    skip->setDefault(true);
    for (QPushButton *b : {cancel, skip, keepBoth, replace}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    skip->setAutoDefault(true);
    layout->addLayout(buttons);
    connect(replace, &QPushButton::clicked, this, [this] { answer(TQCopyClashAnswer::Yes); });
    connect(keepBoth, &QPushButton::clicked, this, [this] { answer(TQCopyClashAnswer::No); });
    connect(skip, &QPushButton::clicked, this, [this] { answer(TQCopyClashAnswer::Skip); });
    connect(cancel, &QPushButton::clicked, this, [this] { answer(TQCopyClashAnswer::Cancel); });
}

// Ending the dialog only hides it, so the box can still be read after runModal() has returned.
bool TQOverwriteConfirmWindow::apllyAllCheckState() const { return m_applyAll->isChecked(); }

// The name goes in with a single arg() call, whose result is not scanned again, so a file called
// "a%1" appears unchanged.
QString TQOverwriteConfirmWindow::messageFor(Kind kind, const QString &name, bool isMove)
{
    if (isMove)
        return kind == File
                   ? tr("”%1”という名前の項目がすでにこの場所にあります。現在移動中の項目で置き換えますか？").arg(name)
                   : tr("”%1”という名前の項目がすでにこの場所にあります。現在移動中の項目を結合しますか？").arg(name);
    return kind == File
               ? tr("”%1”という名前の項目がすでにこの場所にあります。現在コピー中の項目で置き換えますか？").arg(name)
               : tr("”%1”という名前の項目がすでにこの場所にあります。現在コピー中の項目を結合しますか？").arg(name);
}

TQCopyClashAnswer::Code TQOverwriteConfirmWindow::runModal()
{
    // exec() gives 0 when its event loop is left without any button pressed, so the caller has to
    // check the code, as TQCopyingWindowController::askClash() does, before acting on it.
    return tqFromValue<TQCopyClashAnswer::Code>(exec());
}
