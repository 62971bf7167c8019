/*
 * Builds the modal question for a name clash during a copy and turns the button pressed into the
 * dialog's result code. The three buttons go through answer(), which ends the modal run with the
 * number of its code; runModal() turns that number back into the code. The check box plays no part
 * in the result: it is read through apllyAllCheckState(), so the dialog object has to outlive
 * runModal() for a caller that wants it.
 */
#include "ui/copy/clashdialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TQOverwriteConfirmWindow::TQOverwriteConfirmWindow(Kind kind, const QString &name, const QIcon &icon, QWidget *parent)
    : QDialog(parent), m_message(messageFor(kind, name))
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
    // QLabel would otherwise guess the format, and a file name that looks like markup would be
    // rendered instead of shown as it is.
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
    auto *no = new QPushButton(tr("いいえ"));
    no->setObjectName(QStringLiteral("noButton"));
    auto *yes = new QPushButton(tr("はい"));
    yes->setObjectName(QStringLiteral("yesButton"));
    // The default button is what Return presses, so Return answers Yes.
    yes->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(no);
    buttons->addWidget(yes);
    layout->addLayout(buttons);
    connect(yes, &QPushButton::clicked, this, [this] { answer(TQCopyClashAnswer::Yes); });
    connect(no, &QPushButton::clicked, this, [this] { answer(TQCopyClashAnswer::No); });
    connect(cancel, &QPushButton::clicked, this, [this] { answer(TQCopyClashAnswer::Cancel); });
}

bool TQOverwriteConfirmWindow::apllyAllCheckState() const { return m_applyAll->isChecked(); }

QString TQOverwriteConfirmWindow::messageFor(Kind kind, const QString &name)
{
    return kind == File
               ? tr("”%1”という名前の項目がすでにこの場所にあります。現在移動中の項目で置き換えますか？").arg(name)
               : tr("”%1”という名前の項目がすでにこの場所にあります。現在移動中の項目を結合しますか？").arg(name);
}

TQCopyClashAnswer::Code TQOverwriteConfirmWindow::runModal()
{
    // exec() returns the number answer() gave to done(). Closing the window or pressing Escape
    // arrives here too, as Cancel, because reject() is overridden to answer it.
    return tqFromValue<TQCopyClashAnswer::Code>(exec());
}
