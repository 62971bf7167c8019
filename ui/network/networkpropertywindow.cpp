/*
 * Asks for one network's pass phrase with two line edits stacked in the same place, one masked and
 * one plain. The mask button swaps them and copies the text from the field being left to the one
 * coming up. Between swaps the hidden field is not kept up to date, so the answer has to be read
 * through shownField().
 */
#include "ui/network/networkpropertywindow.h"

#include "network/networksetting.h"
#include "ui/controls/textformatter.h"
#include "ui/network/fieldhint.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

// password() gives the value passed in until an accepted OK replaces it, so a cancelled window
// still returns the starting pass phrase.
TQNetworkPropertyWindowController::TQNetworkPropertyWindowController(const QString &networkName,
                                                                     const QString &password, QWidget *parent)
    : TQModalDialog(parent), m_password(password)
{
    setObjectName(QStringLiteral("NetworkPropertyWindow"));
    setWindowTitle(tr("ネットワークのパスワード"));
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(tr("ネットワーク「%1」のパスワードを入力してください。").arg(networkName));
    // Without this the label would guess the format, and a name with tags in it could be drawn as
    // rich text.
    text->setTextFormat(Qt::PlainText); // the name comes from the air
    text->setWordWrap(true);
    text->setMinimumWidth(340);
    layout->addWidget(text);

    m_passwordTextField = new QLineEdit(password);
    m_passwordTextField->setObjectName(QStringLiteral("passwordTextField"));
    m_passwordTextField->setEchoMode(QLineEdit::Password);
    tqUseFormatter(m_passwordTextField, new TQPasswordFormatter);
    m_visibleTextField = new QLineEdit;
    m_visibleTextField->setObjectName(QStringLiteral("visibleTextField"));
    // A second formatter is needed because the first one belongs to the masked field. Having the
    // same kind on both lets a text pass from one to the other under the same rules.
    tqUseFormatter(m_visibleTextField, new TQPasswordFormatter);
    auto *fields = new QStackedWidget;
    fields->setObjectName(QStringLiteral("passwordFields"));
    fields->addWidget(m_passwordTextField);
    fields->addWidget(m_visibleTextField);
    // A fixed height keeps the stack as tall as one line edit when the form has room to spare.
    fields->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *form = new QFormLayout;
    form->addRow(tr("パスワード："), fields);
    layout->addLayout(form);

    m_passwordMaskButton = new QCheckBox(tr("パスワードを表示する"));
    m_passwordMaskButton->setObjectName(QStringLiteral("passwordMaskButton"));
    connect(m_passwordMaskButton, &QCheckBox::stateChanged, this, &TQNetworkPropertyWindowController::passwordMaskChanged);
    layout->addWidget(m_passwordMaskButton);

    auto *buttons = new QDialogButtonBox;
    QPushButton *ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    buttons->addButton(tr("キャンセル"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TQNetworkPropertyWindowController::dialogOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &TQModalDialog::dialogCancel);
    layout->addWidget(buttons);
}

QLineEdit *TQNetworkPropertyWindowController::shownField() const
{
    return m_passwordMaskButton->isChecked() ? m_visibleTextField : m_passwordTextField;
}

void TQNetworkPropertyWindowController::passwordMaskChanged(int state)
{
    // addWidget made the stack the parent of both fields, so it is found again from either one.
    // Placing the masked field in another container would make this cast give null.
    auto *fields = qobject_cast<QStackedWidget *>(m_passwordTextField->parentWidget());
    if (state != Qt::Unchecked) {
        m_visibleTextField->setText(m_passwordTextField->text());
        fields->setCurrentWidget(m_visibleTextField);
    } else {
        m_passwordTextField->setText(m_visibleTextField->text());
        fields->setCurrentWidget(m_passwordTextField);
    }
    // The click left the focus on the check box; this puts it back in the field, so that typing
    // can go on.
    shownField()->setFocus();
}

void TQNetworkPropertyWindowController::dialogOK()
{
    // Reading a fixed field could give an old text. With "abcd1234" typed masked, the mask button
    // turned on and a 5 added, the plain field holds "abcd12345" while the masked one still holds
    // "abcd1234".
    const QString pass = shownField()->text();
    if (TQNetworkSetting::refuse(TQNetworkSetting::checkPassword(pass)))
        return;
    m_password = pass;
    TQModalDialog::dialogOK();
}
