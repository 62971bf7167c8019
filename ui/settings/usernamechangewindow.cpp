/*
 * Asks for a new user name and ends with OK only when refusal finds nothing against it. A refused
 * name brings an alert and leaves the dialog open for another try.
 */
#include "ui/settings/usernamechangewindow.h"

#include "core/alert.h"
#include "ui/controls/plaintext.h"
#include "ui/settings/shiftjis.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TQUserNameChangeWindowController::TQUserNameChangeWindowController(const QString &userName, QWidget *parent)
    : TQModalDialog(parent), m_userName(userName)
{
    setObjectName(QStringLiteral("UserNameChangeWindow"));
    setWindowTitle(tr("ユーザー名変更"));
    auto *form = new QFormLayout;
    m_currentUserNameLabel = TQPlainText::label(userName);
    m_currentUserNameLabel->setObjectName(QStringLiteral("currentUserNameLabel"));
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("userNameTextField"));
    m_field->setMinimumWidth(260);
    form->addRow(tr("現在のユーザー名："), m_currentUserNameLabel);
    form->addRow(tr("新しいユーザー名："), m_field);
    auto *buttons = new QDialogButtonBox;
    QPushButton *ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    // As the default button, OK is also pressed by Return in the field, which leads to
    // checkAndClose.
    ok->setDefault(true);
    buttons->addButton(tr("キャンセル"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TQUserNameChangeWindowController::checkAndClose);
    connect(buttons, &QDialogButtonBox::rejected, this, &TQUserNameChangeWindowController::dialogCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

QString TQUserNameChangeWindowController::refusal(const QString &name, QString *title)
{
    // Measured untrimmed, so spaces count: 20 full-width characters give 40 and pass, one more
    // half-width character gives 41 and is refused. This comes before the blank test, so 41 spaces
    // get the length message.
    if (TQShiftJis::byteLength(name) > maxLength()) {
        if (title)
            *title = tr("ユーザ名変更");
        return tr("ユーザー名は全角２０文字以内で入力してください。");
    }
    // Trimming serves only this test; a name with outer spaces is kept as typed.
    if (name.trimmed().isEmpty()) {
        if (title)
            *title = tr("ユーザー名変更");
        return tr("ユーザー名を入力してください");
    }
    return {};
}

void TQUserNameChangeWindowController::checkAndClose()
{
    // Taken before the check, so userName() is the accepted name only once the dialog has ended
    // with OK.
    m_userName = m_field->text();
    QString title;
    const QString why = refusal(m_userName, &title);
    if (!why.isEmpty()) {
        TQAlert::information(title, why, tr("OK"));
        return;
    }
    dialogOK();
}
