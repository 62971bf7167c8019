/*
 * Keeps the state of a progress window and has the front end redraw it. The setters store a value,
 * then call changed(), which reaches the front end only between showWindow() and close().
 * showWindow() also starts a thread that advances the dots once a second. The texts are guarded by
 * m_lock; the flags and the step are atomic.
 */
#include "network/connectcutoffcontroller.h"

#include "core/frontendcall.h"
#include "core/log.h"

#include <chrono>

TQConnectCutOffControllerWindowController::~TQConnectCutOffControllerWindowController()
{
    close();
}

void TQConnectCutOffControllerWindowController::setWindowTitle(const QString &title)
{
    {
        // The lock is released before changed(): the front end reads the title back through
        // windowTitle(), which takes the same non-recursive mutex.
        QMutexLocker l(&m_lock);
        m_windowTitle = title;
    }
    changed();
}

void TQConnectCutOffControllerWindowController::setMessage(const QString &message)
{
    {
        QMutexLocker l(&m_lock);
        m_message = message;
    }
    if (m_shown)
        TQLog::info(QStringLiteral("window ConnectCutOffWindow: %1").arg(message));
    changed();
}

void TQConnectCutOffControllerWindowController::setCancellEnabled(bool enabled)
{
    m_cancelEnabled = enabled;
    changed();
}

void TQConnectCutOffControllerWindowController::cancelClicked()
{
    m_cancelled = true;
}

QString TQConnectCutOffControllerWindowController::windowTitle() const
{
    QMutexLocker l(&m_lock);
    return m_windowTitle;
}

QString TQConnectCutOffControllerWindowController::message() const
{
    QMutexLocker l(&m_lock);
    return m_message;
}

QString TQConnectCutOffControllerWindowController::displayedMessage() const
{
    // Read once, since the animation thread may advance the step between the test and the call; 0
    // means no animation yet, so no dots.
    const int step = m_step;
    return step > 0 ? message() + dots(step) : message();
}

QString TQConnectCutOffControllerWindowController::dots(int step)
{
    const int n = (step - 1) % 3 + 1;
    return QString(n, QChar(0xFF0E));
}

void TQConnectCutOffControllerWindowController::showWindow()
{
    if (m_shown.exchange(true))
        return;
    TQLog::info(QStringLiteral("window ConnectCutOffWindow [%1] %2").arg(windowTitle(), message()));
    onFrontEndAndWait([this](TQFrontEnd *f) { f->cutOffWindowShown(this); });
    m_animation = std::thread([this] { animate(); });
}

void TQConnectCutOffControllerWindowController::close()
{
    // Only the first call goes on, so the destructor may follow an explicit close(). Setting the
    // flag first ends the animation loop, which the join below waits for.
    if (m_closed.exchange(true))
        return;
    if (m_animation.joinable())
        m_animation.join();
    if (m_shown)
        onFrontEndAndWait([this](TQFrontEnd *f) { f->cutOffWindowClosed(this); });
}

void TQConnectCutOffControllerWindowController::animate()
{
    using namespace std::chrono;
    // Cancel stops the dots but leaves the window up until close().
    while (!m_closed && !m_cancelled) {
        ++m_step;
        changed();
        // A second between steps, looking at the flags often so that a close
        // never waits for the animation.
        const auto until = steady_clock::now() + seconds(1);
        while (!m_closed && !m_cancelled && steady_clock::now() < until)
            std::this_thread::sleep_for(milliseconds(10));
    }
}

void TQConnectCutOffControllerWindowController::changed()
{
    if (m_shown && !m_closed)
        onFrontEndAndWait([this](TQFrontEnd *f) { f->cutOffWindowChanged(this); });
}
