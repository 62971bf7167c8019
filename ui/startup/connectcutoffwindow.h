#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class TQConnectCutOffControllerWindowController;

// "ConnectCutOffWindow", the progress window of the network recovery. The
// monitor thread drives its controller; this window shows what the
// controller holds (title, message with its dots, whether Cancel may be
// pressed) each time it is told that something changed, and hands the
// Cancel button to the controller.
class TQConnectCutOffWindow : public QDialog
{
    Q_OBJECT

public:
    explicit TQConnectCutOffWindow(TQConnectCutOffControllerWindowController *controller,
                                   QWidget *parent = nullptr);

    void refresh();
    QPushButton *cancelButton() const { return m_cancelButton; }
    QString messageText() const;

    void reject() override; // closing the window is Cancel

private:
    TQConnectCutOffControllerWindowController *m_controller;
    QProgressBar *m_spinner;
    QLabel *m_messageLabel;
    QPushButton *m_cancelButton;
};
