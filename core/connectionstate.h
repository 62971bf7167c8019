#pragma once

#include <QObject>
#include <atomic>

// Tells whoever listens that a change of network has begun or ended
// (TQGlobalData::setConnecting). The signal comes from the thread that made
// the change and is delivered on each receiver's own thread (a queued call
// when that is another one), so nobody has to poll connecting().
class TQConnectionState : public QObject
{
    Q_OBJECT
public:
    static TQConnectionState *instance();

    bool connecting() const { return m_connecting; }
    // How many changes of network have begun so far: a caller that starts
    // one can tell afterwards whether it did.
    quint64 changesBegun() const { return m_begun; }

signals:
    void connectingChanged(bool connecting);

private:
    friend class TQGlobalData;
    TQConnectionState() = default;
    // False when the state was already v.
    bool set(bool v);

    std::atomic<bool> m_connecting{false};
    std::atomic<quint64> m_begun{0};
};
