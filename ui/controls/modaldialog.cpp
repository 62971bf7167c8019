#include "ui/controls/modaldialog.h"

TQModalDialog::TQModalDialog(QWidget *parent) : QDialog(parent)
{
    setWindowModality(Qt::ApplicationModal);
}

void TQModalDialog::finish(int code)
{
    if (m_closed)
        return;
    m_closed = true;
    done(code);
}
