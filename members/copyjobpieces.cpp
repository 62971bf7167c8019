#include "members/copyjob.h"

#include "protocol/errors.h"

#include <chrono>
#include <condition_variable>
#include <list>
#include <map>
#include <mutex>
#include <thread>

namespace {

// How often the job's thread looks at the pieces in flight between their
// ends, for progress and for cancel.
constexpr auto LookEvery = std::chrono::milliseconds(20);

bool connectionLost(int code) { return code == TQError::Failed || code == TQError::SendFailed; }

} // namespace

qint64 TQCopyJob::nowMs() const
{
    if (!m_clock.isValid())
        return 0;
    return m_clock.elapsed();
}

int TQCopyJob::runPieces(quint64 size, bool halfWeight, bool secondLeg, TQCopyWindow &window, const PieceWork &piece,
                         quint64 from, PieceRun &run)
{
    if (!m_clock.isValid())
        m_clock.start();
    // Where a file travels in two legs each leg counts half, so that the
    // file counts its size in all.
    const auto weigh = [&](quint64 all) { return !halfWeight ? all : secondLeg ? all - all / 2 : all / 2; };
    quint64 counted = weigh(qMin(from, size));
    addDone(qint64(counted));

    if (from < size && size - from <= PieceSize) {
        // One piece to go travels on the job's own thread: there is nothing
        // to overlap it with, and a thread per file would cost more than a
        // small file's conversation on a fast link.
        if (m_closed)
            return Cancelled;
        const auto length = quint32(size - from);
        const auto account = [&](quint64 done) {
            const quint64 value = weigh(from + qMin<quint64>(done, length));
            if (value > counted) {
                addDone(qint64(value - counted));
                counted = value;
            }
        };
        run = {};
        int code = piece(from, length, account);
        if (connectionLost(code) && !m_closed)
            code = piece(from, length, account); // asked once more on a new connection
        if (code != 0) {
            window.failed();
            run.code = code;
            run.reached = from;
            return Failed;
        }
        account(length);
        run.reached = size;
        return Done;
    }

    struct Slot
    {
        quint64 offset = 0;
        quint32 length = 0;
        bool retried = false;
        std::atomic<quint64> done{0};
        quint64 high = 0; // the most that piece showed, kept over a retry
        quint64 lastSeen = 0;
        bool ended = false; // guarded by lock
        int code = 0;
        std::thread worker;
    };
    std::mutex lock;
    std::condition_variable wake;
    std::list<std::unique_ptr<Slot>> running;
    std::map<quint64, quint64> arrived; // whole pieces beyond the prefix, by offset
    quint64 prefix = qMin(from, size);  // every byte below is there
    quint64 finished = 0;               // bytes of the pieces that arrived
    quint64 next = from;
    bool failed = false;
    run = {};
    run.reached = prefix;

    const auto launch = [&](Slot &s) {
        s.ended = false;
        s.done = 0;
        s.worker = std::thread([&, slot = &s] {
            const int code = piece(slot->offset, slot->length, [slot](quint64 d) {
                if (d > slot->done)
                    slot->done = d;
            });
            {
                std::lock_guard guard(lock);
                slot->code = code;
                slot->ended = true;
            }
            wake.notify_all();
        });
    };

    for (;;) {
        // Never a piece more once one failed for good or the job is cancelled:
        // the ones in flight end, and nothing starts after them.
        while (!failed && !m_closed && next < size && int(running.size()) < window.size()
               && next < prefix + PieceLead) {
            auto slot = std::make_unique<Slot>();
            slot->offset = next;
            slot->length = quint32(qMin<quint64>(PieceSize, size - next));
            next += slot->length;
            launch(*slot);
            running.push_back(std::move(slot));
        }
        if (running.empty())
            break;
        {
            std::unique_lock guard(lock);
            wake.wait_for(guard, LookEvery, [&] {
                for (const auto &s : running)
                    if (s->ended)
                        return true;
                return false;
            });
        }
        for (auto it = running.begin(); it != running.end();) {
            Slot &s = **it;
            s.high = qMax(s.high, qMin<quint64>(s.done, s.length));
            bool ended = false;
            {
                std::lock_guard guard(lock);
                ended = s.ended;
            }
            if (!ended) {
                ++it;
                continue;
            }
            s.worker.join();
            if (s.code == 0) {
                finished += s.length;
                arrived[s.offset] = s.offset + s.length;
                for (auto a = arrived.begin(); a != arrived.end() && a->first == prefix; a = arrived.erase(a))
                    prefix = a->second;
                it = running.erase(it);
                continue;
            }
            window.failed();
            // A piece cut off on its way is asked for once more on a new
            // connection while the others go on; the member refusing it, or
            // the second try failing as well, ends the file.
            if (connectionLost(s.code) && !s.retried && !failed && !m_closed) {
                s.retried = true;
                launch(s);
                ++it;
                continue;
            }
            if (!failed) {
                failed = true;
                run.code = s.code;
            }
            it = running.erase(it);
        }
        // Two pieces that both moved since the last look, neither at its
        // end: the member serves them at the same time.
        int moving = 0;
        for (const auto &s : running) {
            const quint64 d = s->done;
            if (d > s->lastSeen && d < s->length)
                ++moving;
            s->lastSeen = d;
        }
        if (moving >= 2)
            window.concurrentSeen();
        quint64 showing = finished;
        for (const auto &s : running)
            showing += s->high;
        window.progressed(showing, nowMs());
        const quint64 value = weigh(qMin(from, size) + showing);
        if (value > counted) {
            addDone(qint64(value - counted));
            counted = value;
        }
    }
    run.reached = prefix;
    if (failed)
        return Failed;
    if (m_closed && prefix < size)
        return Cancelled;
    return Done;
}
