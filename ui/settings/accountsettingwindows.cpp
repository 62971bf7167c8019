/*
 * Shows the user name with a button to change it and, for the server kind, a colour list with a
 * sample picture. One class serves three kinds of window, which differ in object name,
 * introduction and the colour part. A change goes straight into the members and is shown at once;
 * nothing is saved here, so a caller takes the values over once the dialog has answered OK.
 */
#include "ui/settings/accountsettingwindows.h"

#include "ui/controls/images.h"
#include "ui/settings/usernamechangewindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The literals are only marked for translation in the table and looked up on each call, so the
// name follows the translator installed at that time. The context string must be the same in both
// places. An index outside 0..6 gives an empty name.
QString TQPaneColors::name(int index)
{
    static const char *const names[Count] = {
        QT_TRANSLATE_NOOP("TQPaneColors", "ブルー"),     QT_TRANSLATE_NOOP("TQPaneColors", "ピンク"),
        QT_TRANSLATE_NOOP("TQPaneColors", "オレンジ"),   QT_TRANSLATE_NOOP("TQPaneColors", "イエロー"),
        QT_TRANSLATE_NOOP("TQPaneColors", "グリーン"),   QT_TRANSLATE_NOOP("TQPaneColors", "ライトブルー"),
        QT_TRANSLATE_NOOP("TQPaneColors", "パープル"),
    };
    return index >= 0 && index < Count ? QCoreApplication::translate("TQPaneColors", names[index]) : QString();
}

QString TQPaneColors::previewImage(int index)
{
    // Has to keep the order of the names above, as one index is used for both. Index 5 gives
    // "color_preview_lightblue"; index 7 gives an empty string.
    static const char *const images[Count] = {"blue", "pink", "orange", "yellow", "green", "lightblue", "purple"};
    return index >= 0 && index < Count ? QStringLiteral("color_preview_") + QLatin1String(images[index]) : QString();
}

TQAccountSettingWindowController::TQAccountSettingWindowController(Kind kind, const QString &userName,
                                                                   int selectColor, QWidget *parent)
    : TQModalDialog(parent), m_kind(kind), m_userName(userName), m_selectColor(selectColor)
{
    auto *layout = new QVBoxLayout(this);
    switch (kind) {
    case Client:
        setObjectName(QStringLiteral("AccountSettingForClientWindow"));
        setWindowTitle(tr("アカウント設定"));
        break;
    case Server:
        setObjectName(QStringLiteral("AccountSettingForServerWindow"));
        setWindowTitle(tr("アカウント設定"));
        break;
    // This case declares a variable without braces of its own, so it has to stay last: a case
    // label after it would jump past the initialization and not compile.
    case FirstStartUp:
        setObjectName(QStringLiteral("AccountSettingOnFirstStartUpWindow"));
        setWindowTitle(tr("アカウント設定"));
        auto *intro = new QLabel(tr("ほかのメンバーに表示されるユーザー名を設定してください。\n"
                                    "ユーザー名はあとから「設定」メニューで変更できます。"));
        intro->setWordWrap(true);
        layout->addWidget(intro);
        break;
    }

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("ユーザー名：")), 0, 0);
    m_currentUserNameLabel = new QLabel(userName);
    m_currentUserNameLabel->setObjectName(QStringLiteral("currentUserNameLabel"));
    m_currentUserNameLabel->setMinimumWidth(200);
    m_currentUserNameLabel->setTextFormat(Qt::PlainText);
    grid->addWidget(m_currentUserNameLabel, 0, 1);
    auto *change = new QPushButton(tr("変更..."));
    change->setObjectName(QStringLiteral("changeUserNameButton"));
    connect(change, &QPushButton::clicked, this, &TQAccountSettingWindowController::changeUserName);
    grid->addWidget(change, 0, 2);

    // For the other kinds the combo box and the sample stay null, and selectColor() returns the
    // index given to the constructor.
    if (kind == Server) {
        grid->addWidget(new QLabel(tr("タブの色：")), 1, 0);
        m_selectColorButton = new QComboBox;
        m_selectColorButton->setObjectName(QStringLiteral("selectColorButton"));
        for (int i = 0; i < TQPaneColors::Count; ++i)
            m_selectColorButton->addItem(TQImages::icon(TQPaneColors::previewImage(i)), TQPaneColors::name(i));
        grid->addWidget(m_selectColorButton, 1, 1);
        m_sampleView = new QLabel;
        m_sampleView->setObjectName(QStringLiteral("sampleView"));
        m_sampleView->setFixedSize(120, 60);
        grid->addWidget(m_sampleView, 2, 1);
        // Setting an index outside the list would leave the combo box with no entry shown, so in
        // that case it stays on the first one.
        if (selectColor >= 0 && selectColor < TQPaneColors::Count)
            m_selectColorButton->setCurrentIndex(selectColor);
        // setCurrentIndex() does not raise activated, which answers to the user's choice alone, so
        // the first sample has to be drawn by a direct call. It needs m_sampleView to exist
        // already.
        changeUserColor(selectColor);
        m_selectColor = selectColor;
        connect(m_selectColorButton, &QComboBox::activated, this, &TQAccountSettingWindowController::changeUserColor);
    }
    layout->addLayout(grid);

    auto *buttons = new QDialogButtonBox;
    QPushButton *ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    buttons->addButton(tr("キャンセル"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TQAccountSettingWindowController::dialogOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &TQAccountSettingWindowController::dialogCancel);
    layout->addWidget(buttons);
}

QString TQAccountSettingWindowController::currentUserNameText() const
{
    return m_currentUserNameLabel->text();
}

// The label and m_userName are set together, here and in the constructor, so both branches hand
// the current name to the dialog. A cancel changes neither.
void TQAccountSettingWindowController::changeUserName()
{
    TQUserNameChangeWindowController dialog(m_kind == Server ? m_currentUserNameLabel->text() : m_userName, this);
    if (dialog.runModal() != TQWindowAnswer::Ok)
        return;
    m_userName = dialog.userName();
    m_currentUserNameLabel->setText(m_userName);
}

// Takes any index: 2 shows "color_preview_orange", while one outside 0..6 has no image name and
// empties the sample. The index is stored in both cases.
void TQAccountSettingWindowController::changeUserColor(int index)
{
    m_selectColor = index;
    m_sampleImage = TQPaneColors::previewImage(index);
    // The null check covers the kinds without a colour part, as this is a public slot. The device
    // pixel ratio is passed so that the picture can suit a scaled screen.
    if (m_sampleView)
        m_sampleView->setPixmap(m_sampleImage.isEmpty() ? QPixmap()
                                                        : TQImages::pixmap(m_sampleImage, m_sampleView->size(),
                                                                           devicePixelRatioF()));
}
