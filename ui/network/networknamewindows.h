#pragma once

#include "ui/controls/modaldialog.h"

class QLineEdit;

// The two dialogs that ask for the own network's name and pass phrase:
// "NetworkSettingMyNetWindow" (changing them, filled with the values
// given) and "NetworkSettingOnFirstStartUpWindow" (the first start of the
// server software, empty). OK needs a name that is not blank and a pass
// phrase of at least 8 characters once surrounding blanks are cut; the
// texts as typed are the answer.
class TQNetworkNameDialog : public TQModalDialog
{
    Q_OBJECT

public:
    QString networkName() const { return m_networkName; }
    QString password() const { return m_password; }
    QLineEdit *networkNameTextField() const { return m_networkNameTextField; }
    QLineEdit *passwordTextField() const { return m_passwordTextField; }

    void dialogOK();

protected:
    TQNetworkNameDialog(const QString &objectName, const QString &title, const QString &explanation,
                        const QString &networkName, const QString &password, QWidget *parent);

private:
    QString m_networkName;
    QString m_password;
    QLineEdit *m_networkNameTextField;
    QLineEdit *m_passwordTextField;
};

class TQNetworkSettingMyNetWindowController : public TQNetworkNameDialog
{
    Q_OBJECT
public:
    TQNetworkSettingMyNetWindowController(const QString &networkName, const QString &password,
                                          QWidget *parent = nullptr);
};

class TQNetworkSettingOnFirstStartUpWindowController : public TQNetworkNameDialog
{
    Q_OBJECT
public:
    explicit TQNetworkSettingOnFirstStartUpWindowController(QWidget *parent = nullptr);

    QString mynetSsid() const { return networkName(); }
    QString mynetPassword() const { return password(); }
};
