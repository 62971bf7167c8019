#pragma once

#include "ui/controls/modaldialog.h"

class QCheckBox;

// "ClientSoftStartUpWindow": no device was found, so the software starts as
// the client software. OK records the "do not show again" box.
class TQClientSoftStartUpWindowController : public TQModalDialog
{
    Q_OBJECT

public:
    explicit TQClientSoftStartUpWindowController(QWidget *parent = nullptr);

    int notConfirmThisMessage() const { return m_notConfirmThisMessage; }
    QCheckBox *notConfirmThisMessageCheckBox() const { return m_checkBox; }

private:
    QCheckBox *m_checkBox;
    int m_notConfirmThisMessage = 0;
};
