/*
 * Keeps the user interface alive behind a modal animation while a job runs on a worker thread.
 * run() starts the timer and the worker, then blocks in exec(); the worker's last act is to post a
 * closing step back to this window's thread. m_working is touched only on that thread and guards
 * reject() in between.
 */
#include "ui/startup/processingwindow.h"

#include "core/mainthread.h"
#include "runtime/processingwindow.h"
#include "ui/controls/images.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <thread>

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
    // Shows the first image at once instead of leaving the label blank until the first timer tick.
    step();
}

void TQProcessingWindow::step()
{
    m_shown = TQProcessingWindowController::imageName(m_count++);
    m_processingImage->setPixmap(TQImages::pixmap(m_shown, m_processingImage->size(), devicePixelRatioF()));
}

void TQProcessingWindow::reject()
{
    if (!m_working)
        TQModalDialog::reject();
}

TQWindowAnswer TQProcessingWindow::run(const std::function<void()> &work)
{
    m_working = true;
    m_timer->start();
    QPointer<TQProcessingWindow> self(this);
    // Capturing work by reference is sound because run() joins the thread before it returns.
    std::thread worker([&work, self] {
        if (work)
            work();
        // Widgets and the timer may only be touched on their own thread. Being queued, the call
        // also waits for exec() when the work ends before the loop has started.
        QMetaObject::invokeMethod(self, [self] {
            if (!self)
                return;
            self->m_working = false;
            self->m_timer->stop();
            self->finish(TQWindowAnswer::Ok);
        }, Qt::QueuedConnection);
    });
    exec();
    // The events are served while the work ends, and a question it still
    // asks is answered as a closed window would (core/mainthread.h): a
    // plain join would wait for work that waits for this thread.
    TQMainThread::join(worker);
    return TQWindowAnswer::Ok;
}
