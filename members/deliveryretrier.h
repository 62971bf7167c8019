#pragma once

#include "members/copyjobendpoint.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// Tries waiting deliveries again while the application runs: at once for a
// member the registry sees again (added, or changed while it answers), and
// every pause of a backoff meanwhile (DELIVERY_RETRY_MS, doubling after a
// pass that delivered nothing, up to 32 times that; back to the first pause
// after a pass that delivered something). Each pass first gives up what
// waited too long.
//
// The object owns its thread: stop() (and the destructor) wakes and joins
// it; a pass under way ends with the conversations it has begun.
class TQDeliveryRetrier : public QObject
{
    Q_OBJECT
public:
    explicit TQDeliveryRetrier(TQCopyEndpointFactory endpoints = {}, QObject *parent = nullptr);
    ~TQDeliveryRetrier() override;

    void start();
    void stop();
    // A member is back: its deliveries are tried on the next turn of the
    // thread, without waiting for the backoff. From any thread.
    void memberSeen(const QString &memberId);
    // Every waiting delivery is tried on the next turn. From any thread.
    void wakeAll();

    // Completed passes (tests wait on it).
    int passes() const;

private:
    void loop();

    TQCopyEndpointFactory m_endpoints;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    QSet<QString> m_seen;
    bool m_all = false;
    bool m_stop = false;
    int m_passes = 0;
    std::thread m_thread;
};
