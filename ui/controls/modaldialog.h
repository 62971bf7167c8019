#pragma once

#include <QDialog>

// A window run modally that answers as the windows of this application do:
// 0 for OK, 1 for cancel or closing the window (Escape included). QDialog's
// own Accepted/Rejected codes are the other way round, so nothing here
// calls accept().
class TQModalDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int OK = 0;
    static constexpr int Closed = 1;

    explicit TQModalDialog(QWidget *parent = nullptr);

    bool closed() const { return m_closed; }

public slots:
    void dialogOK() { finish(OK); }
    void dialogCancel() { finish(Closed); }
    void reject() override { finish(Closed); }
    // Ends the modal run once with this code.
    void finish(int code);

private:
    bool m_closed = false;
};
