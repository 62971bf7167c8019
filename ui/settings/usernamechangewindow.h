#pragma once

#include "ui/controls/modaldialog.h"

#include <QString>

class QLabel;
class QLineEdit;

// "UserNameChangeWindow": the current name and a field for the new one.
// OK checks the name: at most 40 bytes in Shift-JIS, not blank.
class TQUserNameChangeWindowController : public TQModalDialog
{
    Q_OBJECT

public:
    explicit TQUserNameChangeWindowController(const QString &userName, QWidget *parent = nullptr);

    static constexpr int maxLength() { return 40; }
    QString userName() const { return m_userName; }
    QLineEdit *userNameTextField() const { return m_field; }

    // Why a name cannot be taken, as the alert says it; empty when it can.
    // title is set to the alert's title.
    static QString refusal(const QString &name, QString *title = nullptr);

public slots:
    void checkAndClose();

private:
    QString m_userName;
    QLabel *m_currentUserNameLabel;
    QLineEdit *m_field;
};
