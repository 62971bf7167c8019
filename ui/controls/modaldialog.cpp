/*
 * Carries answers as QDialog result codes: finish() converts an answer for done(), and runModal()
 * and answer() convert it back.
 */
#include "ui/controls/modaldialog.h"

TQModalDialog::TQModalDialog(QWidget *parent) : QDialog(parent)
{
    setWindowModality(Qt::ApplicationModal);
}

TQWindowAnswer TQModalDialog::runModal()
{
    return tqFromValue<TQWindowAnswer>(exec());
}

TQWindowAnswer TQModalDialog::answer() const
{
    return tqFromValue<TQWindowAnswer>(result());
}

void TQModalDialog::finish(TQWindowAnswer answer)
{
    // A later close must not replace the first answer.
    if (m_closed)
        return;
    m_closed = true;
    done(tqValue(answer));
}
