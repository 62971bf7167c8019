#pragma once

#include "core/kinds.h"

#include <QDialog>

// A window run modally that answers as the windows of this application do:
// Ok, or Cancel for cancel or closing the window (Escape included). The
// answer's number is QDialog's result code; QDialog's own Accepted/Rejected
// codes are the other way round, so nothing here calls accept().
class TQModalDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TQModalDialog(QWidget *parent = nullptr);

    bool closed() const { return m_closed; }

    // Runs the window modally and answers how it ended.
    TQWindowAnswer runModal();
    // The answer the window ended with.
    TQWindowAnswer answer() const;
    // Ends the modal run once with this answer.
    void finish(TQWindowAnswer answer);

public slots:
    void dialogOK() { finish(TQWindowAnswer::Ok); }
    void dialogCancel() { finish(TQWindowAnswer::Cancel); }
    void reject() override { finish(TQWindowAnswer::Cancel); }

private:
    bool m_closed = false;
};
