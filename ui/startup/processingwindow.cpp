/*
 * Shows an animated dialog while a piece of work runs as a task, and returns once that work has
 * ended. A timer steps the picture during the modal run; m_working is set before the task starts
 * and cleared by its completion, which also ends the dialog.
 */
#include "ui/startup/processingwindow.h"

#include "runtime/processingwindow.h"
#include "ui/controls/images.h"
#include "core/tasks.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <memory>

TQProcessingWindow::TQProcessingWindow(QWidget *parent) : TQModalDialog(parent)
{
    setObjectName(QStringLiteral("ProcessingWindow"));
    setWindowTitle(tr("処理中"));
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    m_processingImage = new QLabel;
    m_processingImage->setObjectName(QStringLiteral("processingImage"));
    m_processingImage->setFixedSize(48, 48);
    layout->addWidget(m_processingImage, 0, Qt::AlignHCenter);
    auto *text = new QLabel(tr("処理中です。しばらくお待ちください。"));
    layout->addWidget(text);
    m_timer = new QTimer(this);
    m_timer->setInterval(TQProcessingWindowController::FrameIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &TQProcessingWindow::step);
    // Draws the first frame at once instead of leaving the label empty until the first timeout.
    step();
}

void TQProcessingWindow::step()
{
    m_shown = TQProcessingWindowController::imageName(m_count++);
    m_processingImage->setPixmap(TQImages::pixmap(m_shown, m_processingImage->size(), devicePixelRatioF()));
}

void TQProcessingWindow::reject()
{
    // Escape also arrives here, so removing the close button alone would not keep the dialog open
    // during the work.
    if (!m_working)
        TQModalDialog::reject();
}

TQWindowAnswer TQProcessingWindow::run(const std::function<void()> &work)
{
    m_working = true;
    m_timer->start();
    // Shared, so the flag lives as long as the task's function needs it, and atomic, since the
    // work sets it while this function waits on it.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    const TQTask task = TQTasks::run(
        this,
        [work, ended] {
            if (work)
                work();
            *ended = true;
        },
        [this] {
            m_working = false;
            m_timer->stop();
            finish(TQWindowAnswer::Ok);
        });
    exec();
    // The modal run also ends when the application does; the work is the
    // caller's, so it is waited for, with the events served meanwhile.
    TQTasks::serveEventsUntil(*ended, task);
    return TQWindowAnswer::Ok;
}
