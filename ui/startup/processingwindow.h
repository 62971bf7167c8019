#pragma once

#include "ui/controls/modaldialog.h"

#include <functional>

class QLabel;
class QTimer;

// "ProcessingWindow", the busy window: six images in turn, one every
// 0.1 s, while work runs on a thread of its own. The window ends its modal
// run (Ok) when the work has ended; it cannot be closed before, so the
// caller never goes on while the work still touches what it handed over.
class TQProcessingWindow : public TQModalDialog
{
    Q_OBJECT

public:
    explicit TQProcessingWindow(QWidget *parent = nullptr);

    // Runs the window modally around work; answers Ok.
    TQWindowAnswer run(const std::function<void()> &work);
    QString shownImage() const { return m_shown; }

    void reject() override;

private:
    void step();

    QLabel *m_processingImage;
    QTimer *m_timer;
    int m_count = 0;
    QString m_shown;
    bool m_working = false;
};
