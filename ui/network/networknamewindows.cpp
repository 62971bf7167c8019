/*
 * Asks for a network name and a pass phrase in one modal form. The base class builds the fields
 * and buttons and checks the input; the two derived classes only hand it an object name, texts and
 * starting values. The answers are stored when OK passes the check, so a caller reads them after
 * the dialog has answered OK.
 */
#include "ui/network/networknamewindows.h"

#include "network/networksetting.h"
#include "ui/controls/textformatter.h"
#include "ui/network/fieldhint.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The values given only fill the fields. networkName() and password() stay empty until dialogOK
// stores an accepted answer, so after a cancel they do not give the starting values back.
TQNetworkNameDialog::TQNetworkNameDialog(const QString &objectName, const QString &title, const QString &explanation,
                                         const QString &networkName, const QString &password, QWidget *parent)
    : TQModalDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(explanation);
    text->setWordWrap(true);
    text->setMinimumWidth(360);
    layout->addWidget(text);
    auto *form = new QFormLayout;
    m_networkNameTextField = new QLineEdit(networkName);
    m_networkNameTextField->setObjectName(QStringLiteral("networkNameTextField"));
    tqUseFormatter(m_networkNameTextField, new TQSsidFormatter);
    form->addRow(tr("ネットワーク名："), m_networkNameTextField);
    m_passwordTextField = new QLineEdit(password);
    m_passwordTextField->setObjectName(QStringLiteral("passwordTextField"));
    m_passwordTextField->setEchoMode(QLineEdit::Password);
    tqUseFormatter(m_passwordTextField, new TQPasswordFormatter);
    form->addRow(tr("パスワード："), m_passwordTextField);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox;
    QPushButton *ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    buttons->addButton(tr("キャンセル"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cancelButton"));
    // OK has to reach this class's dialogOK, where the check stands before the base's.
    connect(buttons, &QDialogButtonBox::accepted, this, &TQNetworkNameDialog::dialogOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &TQModalDialog::dialogCancel);
    layout->addWidget(buttons);
}

// Checks both texts together and stores neither when they are refused: the window stays open with
// the input in place. The members are set before the base's dialogOK, so they are ready once the
// dialog answers.
void TQNetworkNameDialog::dialogOK()
{
    const QString name = m_networkNameTextField->text();
    const QString pass = m_passwordTextField->text();
    if (TQNetworkSetting::refuse(TQNetworkSetting::checkNetwork(name, pass)))
        return;
    m_networkName = name;
    m_password = pass;
    TQModalDialog::dialogOK();
}

TQNetworkSettingMyNetWindowController::TQNetworkSettingMyNetWindowController(const QString &networkName,
                                                                             const QString &password, QWidget *parent)
    : TQNetworkNameDialog(QStringLiteral("NetworkSettingMyNetWindow"), tr("マイネットの設定"),
                          tr("マイネットのネットワーク名とパスワードを入力してください。"), networkName, password,
                          parent)
{
}

// Both fields start empty here, so OK is refused until a name and a pass phrase have been typed.
TQNetworkSettingOnFirstStartUpWindowController::TQNetworkSettingOnFirstStartUpWindowController(QWidget *parent)
    : TQNetworkNameDialog(QStringLiteral("NetworkSettingOnFirstStartUpWindow"), tr("マイネットの設定"),
                          tr("このヴェルモラで運用するネットワーク（マイネット）の名前とパスワードを決めてください。\n"
                             "他のメンバーは、この名前とパスワードでネットワークに参加します。"),
                          QString(), QString(), parent)
{
}
