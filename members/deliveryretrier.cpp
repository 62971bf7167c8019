/*
 * Runs a background thread that repeats waiting deliveries until it is stopped. Registry signals
 * and wakeAll() only set marks under m_lock and wake the thread; loop() takes the marks, releases
 * the lock and does the slow store and network work without it. When nothing wakes the thread, the
 * pause between passes grows while nothing gets delivered.
 */
#include "members/deliveryretrier.h"

#include "core/config.h"
#include "core/exception.h"
#include "core/log.h"
#include "core/memberinfo.h"
#include "core/wait.h"
#include "members/deliveryledger.h"
#include "members/membermanager.h"
#include "members/membernotifier.h"

#include <algorithm>
#include <chrono>

namespace {
// The factor goes 1, 2, 4, 8, 16, 32 and stays there: a base of 1000 ms gives pauses of at most 32
// s.
constexpr int MaxBackoffFactor = 32;
}

TQDeliveryRetrier::TQDeliveryRetrier(TQCopyEndpointFactory endpoints, QObject *parent)
    : QObject(parent), m_endpoints(std::move(endpoints))
{
    // Direct: the slot only marks the member and wakes the thread, so it
    // may run on whichever thread the registry changed on.
    auto *registry = TQMemberManager::notifier();
    connect(registry, &TQMemberRegistryNotifier::memberAdded, this,
            [this](const TQMemberSnapshot &m) { memberSeen(m->memberId()); }, Qt::DirectConnection);
    connect(registry, &TQMemberRegistryNotifier::memberChanged, this,
            [this](const TQMemberSnapshot &m) { memberSeen(m->memberId()); }, Qt::DirectConnection);
}

TQDeliveryRetrier::~TQDeliveryRetrier() { stop(); }

void TQDeliveryRetrier::start()
{
    std::lock_guard l(m_lock);
    // A thread that was started and not yet joined makes a second call do nothing.
    if (m_thread.joinable())
        return;
    m_stop = false;
    m_all = true; // what an earlier run left waiting
    m_thread = std::thread([this] { loop(); });
}

void TQDeliveryRetrier::stop()
{
    {
        std::lock_guard l(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    // A thread can't join itself, so a call from the retry thread only sets the flag.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void TQDeliveryRetrier::memberSeen(const QString &memberId)
{
    {
        std::lock_guard l(m_lock);
        m_seen.insert(memberId);
    }
    m_wake.notify_all();
}

void TQDeliveryRetrier::wakeAll()
{
    {
        std::lock_guard l(m_lock);
        m_all = true;
    }
    m_wake.notify_all();
}

int TQDeliveryRetrier::passes() const
{
    std::lock_guard l(m_lock);
    return m_passes;
}

void TQDeliveryRetrier::loop()
{
    const auto base = std::chrono::milliseconds(std::max(1, TQConfig::deliveryRetryMs()));
    int factor = 1;
    std::unique_lock l(m_lock);
    for (;;) {
        // The condition is tested under the lock before sleeping, so a mark set during the last
        // pass is not missed. False means the pause ran out with no mark set.
        const bool woken = m_wake.wait_for(l, base * factor, [this] { return m_stop || m_all || !m_seen.isEmpty(); });
        if (m_stop || TQWait::finished())
            return;
        const bool all = m_all || !woken;
        // Takes the marks and empties the set; members seen during the pass are collected for the
        // next one.
        const QSet<QString> seen = std::exchange(m_seen, {});
        m_all = false;
        l.unlock();
        int delivered = 0;
        try {
            TQDeliveryLedger::giveUpExpired();
            if (all)
                delivered = TQDeliveryLedger::retryWaiting(std::nullopt, m_endpoints);
            else
                for (const QString &id : seen)
                    delivered += TQDeliveryLedger::retryWaiting(id, m_endpoints);
        } catch (const TQException &e) {
            TQLog::error(QStringLiteral("delivery retry: %1").arg(e.reason()));
        }
        // Only passes after a full pause move the backoff. A woken pass leaves the factor as it
        // was, and a pass that failed before delivering counts as 0.
        if (!woken)
            factor = delivered > 0 ? 1 : std::min(factor * 2, MaxBackoffFactor);
        l.lock();
        ++m_passes;
    }
}
