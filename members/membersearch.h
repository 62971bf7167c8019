#pragma once

#include "boxes/filesystemitem.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class TQCommandBase;

// One member a search asks: a member of the registry by its address, or
// this computer's own boxes (no address).
struct TQSearchTarget
{
    QString memberId;
    QString name;
    int colorIndex = 7;
    QString ip;         // empty: this computer's own boxes
    quint32 port = 0;   // 0: the sharing port
    QString folder = QStringLiteral("/"); // searched on the member ("/": all its published boxes)

    bool isLocal() const { return ip.isEmpty(); }
};

// One file or folder found: the member it lies on (an index into the
// targets) and the item, a remote item of that member or a local one.
struct TQSearchHit
{
    int target = -1;
    TQFileSystemItemPtr item;
    // The folder that holds it as the member names it ("/Box/sub"); for this
    // computer the folder below the drive.
    QString folder;
};
using TQSearchHitList = QList<TQSearchHit>;

// How a search across members runs.
struct TQMemberSearchOptions
{
    // Conversations at the same time. Behind a Wi-Fi-like link of 2 ms round
    // trip, 20 members were all done in 8.6 ms with 20 in flight and in
    // 19.0 ms with 8 (bench_membersearch): a member's search waits mostly on
    // the link, not on this computer.
    int inFlight = 20;
    // How long one member may take; 0: 60 s, scaled as the protocol's own
    // limits are.
    int memberLimitMs = 0;
    // The hits taken from one member; the rest of its answer is read and
    // left out (a member may name millions).
    int maxHitsPerMember = 100000;
};

// A search for a text across many members at once: this computer's boxes
// and every member of the registry, each asked with the search command.
// Up to `inFlight` conversations run at the same time; each member's answer
// is read as it arrives, batch by batch, with the rules of every listing
// (TQSearchResultReader); a member that takes longer than `memberLimitMs`
// is given up. A member that did not answer ends as such, never as one
// that found nothing.
//
// The signals come from the search's own threads; a receiver on another
// thread gets them queued, in order: a member's batches before its end, and
// every member's end before finished().
class TQMemberSearch : public QObject
{
    Q_OBJECT
public:
    enum class End {
        Pending,   // not asked yet, or still searching
        Done,      // searched to the end (perhaps finding nothing)
        Failed,    // answered with an error, or with a document that is not one
        Silent,    // no answer: nothing listened, or the conversation broke off
        TimedOut,  // did not finish within the time limit
        Cancelled, // the search was stopped first
    };
    Q_ENUM(End)

    using Options = TQMemberSearchOptions;

    TQMemberSearch(QString text, QList<TQSearchTarget> targets, Options options = {}, QObject *parent = nullptr);
    // Cancels what still runs and joins every thread.
    ~TQMemberSearch() override;

    // This computer (when it has a device, so boxes) and every member of
    // the registry, in the registry's order.
    static QList<TQSearchTarget> everyone();
    // Whether the member answered in the sense of a user: Done.
    static bool answered(End end) { return end == End::Done; }

    void start();
    // Stops every conversation still running; they end as Cancelled.
    void cancel();
    // Blocks until every member has ended.
    void wait();
    // The same for at most `timeout`: whether every member has ended.
    bool waitFor(std::chrono::milliseconds timeout);

    QString text() const { return m_text; }
    const QList<TQSearchTarget> &targets() const { return m_targets; }
    End end(int target) const;
    // The member's result code when it ended other than Done (0 otherwise).
    int errorCode(int target) const;
    int found(int target) const;
    // Whether the member named more hits than are taken from one member.
    bool truncated(int target) const;
    bool isFinished() const;
    int memberLimitMs() const { return m_limitMs; }

Q_SIGNALS:
    // New hits, all of one member.
    void hitsArrived(const TQSearchHitList &hits);
    void memberEnded(int target, TQMemberSearch::End end, int code);
    void finished();

private:
    struct Slot
    {
        End end = End::Pending;
        int code = 0;
        int found = 0;
        bool truncated = false;
    };
    struct Running
    {
        TQCommandBase *command;
        std::chrono::steady_clock::time_point deadline;
        bool expired = false;
        // Set to stop the conversation: by a cancel or at the deadline.
        // Unlike the command's own cancel flag, nothing clears it.
        std::atomic<bool> stop{false};
    };

    void work();
    void searchMember(int target);
    void searchLocal(int target);
    void watch();
    void deliver(int target, TQSearchHitList hits);
    void endMember(int target, End end, int code);

    QString m_text;
    QList<TQSearchTarget> m_targets;
    int m_inFlight;
    int m_limitMs;
    int m_maxHits;
    std::atomic<bool> m_cancel{false};
    std::atomic<int> m_next{0};
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Slot> m_slots;
    std::vector<Running *> m_running;
    int m_left = 0;
    bool m_started = false;
    // Workers started on the conversation threads and not returned yet.
    int m_workersRunning = 0;
    std::thread m_watcher;
};

Q_DECLARE_METATYPE(TQSearchHitList)
