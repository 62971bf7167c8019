#pragma once

#include <QMutex>
#include <QString>
#include <atomic>
#include <thread>

// The small progress window of the network recovery ("ConnectCutOffWindow"):
// a title, a message animated with one to three dots, a Cancel button.
// The monitor thread drives it; the front end draws what it reads here and
// calls cancelClicked() from its Cancel button.
class TQConnectCutOffControllerWindowController
{
public:
    TQConnectCutOffControllerWindowController() = default;
    ~TQConnectCutOffControllerWindowController(); // closes the window
    TQConnectCutOffControllerWindowController(const TQConnectCutOffControllerWindowController &) = delete;
    TQConnectCutOffControllerWindowController &operator=(const TQConnectCutOffControllerWindowController &) = delete;

    void setWindowTitle(const QString &title);
    void setMessage(const QString &message);
    void setCancellEnabled(bool enabled);
    void cancelClicked();

    QString windowTitle() const;
    QString message() const;
    // The message as shown: followed by the dots of the animation.
    QString displayedMessage() const;
    bool cancelEnabled() const { return m_cancelEnabled; }
    bool cancelled() const { return m_cancelled; }
    bool closed() const { return m_closed; }
    const std::atomic<bool> &cancelledFlag() const { return m_cancelled; }

    // Shows the window in front and starts the animation.
    void showWindow();
    // Takes the window away and ends the animation (once).
    void close();

    // The dots after the message for an animation step: "．", "．．",
    // "．．．", then "．" again (step counts from 1).
    static QString dots(int step);

private:
    void animate();
    void changed();

    mutable QMutex m_lock;
    QString m_windowTitle;
    QString m_message;
    std::atomic<int> m_step{0};
    std::atomic<bool> m_cancelEnabled{true};
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_closed{false};
    std::atomic<bool> m_shown{false};
    std::thread m_animation;
};
