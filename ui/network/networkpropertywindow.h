#pragma once

#include "ui/controls/modaldialog.h"

class QCheckBox;
class QLineEdit;

// "NetworkPropertyWindow": the pass phrase of a network being joined, in
// a masked field, or in a plain one while the mask button is on (the
// text goes along). OK takes the field shown; it needs 8 characters.
class TQNetworkPropertyWindowController : public TQModalDialog
{
    Q_OBJECT

public:
    TQNetworkPropertyWindowController(const QString &networkName, const QString &password, QWidget *parent = nullptr);

    QString password() const { return m_password; }
    QLineEdit *passwordTextField() const { return m_passwordTextField; }
    QLineEdit *visibleTextField() const { return m_visibleTextField; }
    QCheckBox *passwordMaskButton() const { return m_passwordMaskButton; }
    // The field the user sees now.
    QLineEdit *shownField() const;

    void passwordMaskChanged(int state);
    void dialogOK();

private:
    QString m_password;
    QLineEdit *m_passwordTextField;
    QLineEdit *m_visibleTextField;
    QCheckBox *m_passwordMaskButton;
};
