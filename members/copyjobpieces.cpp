#include "members/copyjob.h"

#include "members/piecearrivals.h"
#include "members/piecescheduler.h"
#include "protocol/errors.h"

#include <chrono>
#include <list>

namespace {

// Two pieces that both moved within this much of each other, neither at its
// end, travel at the same time: the member serves them at once.
constexpr qint64 SameMomentMs = 20;

bool connectionLost(int code) { return code == TQError::Failed || code == TQError::SendFailed; }

qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// One piece in flight. Its task writes done and movedAt; the job's thread
// reads them and owns the rest.
struct TQPieceSlot
{
    quint64 offset = 0;
    quint32 length = 0;
    bool retried = false;
    std::atomic<quint64> done{0};
    std::atomic<qint64> movedAt{0};
    quint64 high = 0; // the most that piece showed, kept over a retry
    TQPieceScheduler::Ticket ticket;
};

} // namespace

qint64 TQCopyJob::nowMs() const
{
    if (!m_clock.isValid())
        return 0;
    return m_clock.elapsed();
}

void TQCopyJob::PieceTally::reach(TQCopyJob &job, quint64 all)
{
    // Where a file travels in two legs each leg counts half, so that the
    // file counts its size in all.
    const quint64 value = !halfWeight ? all : secondLeg ? all - all / 2 : all / 2;
    if (value > counted) {
        job.addDone(qint64(value - counted));
        counted = value;
    }
}

// The pieces of one file on the job's scheduler: no more in flight than the
// window holds and none beyond the lead, each started as news of an end
// makes room.
class TQCopyJob::PieceFlight
{
public:
    PieceFlight(TQCopyJob &job, TQCopyWindow &window, const PieceWork &piece, quint64 size, quint64 from,
                PieceTally &tally)
        : m_job(job), m_window(window), m_piece(piece), m_size(size), m_from(qMin(from, size)),
          m_tally(tally), m_arrivals(m_from), m_next(from)
    {
    }
    int run(PieceRun &run);

private:
    using Slot = std::shared_ptr<TQPieceSlot>;
    bool launch(const Slot &slot);
    void fill();
    // True when the slot is done with (arrived, or failed for good).
    bool settle(const Slot &slot);
    void look();

    TQCopyJob &m_job;
    TQPieceScheduler &m_scheduler = *m_job.m_scheduler;
    TQCopyWindow &m_window;
    const PieceWork &m_piece;
    const quint64 m_size;
    const quint64 m_from;
    PieceTally &m_tally;
    TQPieceArrivals m_arrivals;
    std::list<Slot> m_running;
    quint64 m_next;
    bool m_failed = false;
    int m_code = 0;
};

bool TQCopyJob::PieceFlight::launch(const Slot &slot)
{
    slot->done = 0;
    TQPieceScheduler *scheduler = &m_scheduler;
    slot->ticket = m_scheduler.submit([slot, scheduler, &piece = m_piece] {
        return piece(slot->offset, slot->length, [slot, scheduler](quint64 d) {
            if (d > slot->done) {
                slot->done = d;
                slot->movedAt = steadyMs();
                scheduler->progressed();
            }
        });
    });
    if (slot->ticket)
        return true;
    // No worker to be had: an error of the job, which starts nothing more.
    m_failed = true;
    m_code = NoWorker;
    return false;
}

void TQCopyJob::PieceFlight::fill()
{
    // Never a piece more once one failed for good or the job is cancelled:
    // the ones in flight end, and nothing starts after them.
    while (!m_failed && !m_job.m_closed && m_next < m_size && int(m_running.size()) < m_window.size()
           && m_next < m_arrivals.prefix() + PieceLead) {
        auto slot = std::make_shared<TQPieceSlot>();
        slot->offset = m_next;
        slot->length = quint32(qMin<quint64>(PieceSize, m_size - m_next));
        if (!launch(slot))
            return;
        m_next += slot->length;
        m_running.push_back(std::move(slot));
    }
}

bool TQCopyJob::PieceFlight::settle(const Slot &slot)
{
    TQPieceSlot &s = *slot;
    s.high = qMax(s.high, qMin<quint64>(s.done, s.length));
    const int code = m_scheduler.wait(s.ticket);
    if (code == 0) {
        m_arrivals.arrived(s.offset, s.length);
        return true;
    }
    m_window.failed();
    // A piece cut off on its way is asked for once more on a new
    // connection while the others go on; the member refusing it, or the
    // second try failing as well, ends the file.
    if (connectionLost(code) && !s.retried && !m_failed && !m_job.m_closed) {
        s.retried = true;
        if (launch(slot))
            return false;
    }
    if (!std::exchange(m_failed, true))
        m_code = code;
    return true;
}

void TQCopyJob::PieceFlight::look()
{
    const qint64 now = steadyMs();
    int moving = 0;
    quint64 showing = m_arrivals.finished();
    for (const Slot &s : m_running) {
        const quint64 done = qMin<quint64>(s->done, s->length);
        s->high = qMax(s->high, done);
        showing += s->high;
        if (done > 0 && done < s->length && now - s->movedAt <= SameMomentMs)
            ++moving;
    }
    if (moving >= 2)
        m_window.concurrentSeen();
    m_window.progressed(showing, m_job.nowMs());
    m_tally.reach(m_job, m_from + showing);
}

int TQCopyJob::PieceFlight::run(PieceRun &run)
{
    quint64 seen = m_scheduler.news();
    for (fill(); !m_running.empty(); fill()) {
        seen = m_scheduler.waitNews(seen);
        for (auto it = m_running.begin(); it != m_running.end();)
            it = m_scheduler.ended((*it)->ticket) && settle(*it) ? m_running.erase(it) : std::next(it);
        look();
    }
    run.code = m_code;
    run.reached = m_arrivals.prefix();
    if (m_failed)
        return Failed;
    if (m_job.m_closed && run.reached < m_size)
        return Cancelled;
    return Done;
}

int TQCopyJob::runPieces(quint64 size, bool halfWeight, bool secondLeg, TQCopyWindow &window, const PieceWork &piece,
                         quint64 from, PieceRun &run)
{
    if (!m_clock.isValid())
        m_clock.start();
    PieceTally tally{halfWeight, secondLeg};
    tally.reach(*this, qMin(from, size));
    run = {};
    run.reached = qMin(from, size);
    if (from < size && size - from <= PieceSize)
        return runLastPiece(quint32(size - from), window, piece, from, tally, run);
    return PieceFlight(*this, window, piece, size, from, tally).run(run);
}

// One piece to go travels on the job's own thread: there is nothing to
// overlap it with, and handing it to a worker would cost more than a small
// file's conversation on a fast link.
int TQCopyJob::runLastPiece(quint32 length, TQCopyWindow &window, const PieceWork &piece, quint64 from,
                            PieceTally &tally, PieceRun &run)
{
    if (m_closed)
        return Cancelled;
    const auto account = [this, &tally, from, length](quint64 done) {
        tally.reach(*this, from + qMin<quint64>(done, length));
    };
    int code = piece(from, length, account);
    if (connectionLost(code) && !m_closed)
        code = piece(from, length, account); // asked once more on a new connection
    if (code != 0) {
        window.failed();
        run.code = code;
        return Failed;
    }
    account(length);
    run.reached = from + length;
    return Done;
}
