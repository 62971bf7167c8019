#include "members/membersearch.h"

#include "boxes/boxmanager.h"
#include "boxes/filesearch.h"
#include "core/config.h"
#include "core/globaldata.h"
#include "core/memberinfo.h"
#include "core/usersetting.h"
#include "members/membermanager.h"
#include "members/searchresultreader.h"
#include "protocol/commands/filecommand.h"
#include "protocol/commands/getfilelist.h"
#include "protocol/commands/payload.h"
#include "protocol/commands/requests.h"
#include "protocol/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>
#include <functional>

namespace {

// The search command with its answer handed on chunk by chunk, so that a
// member's hits show while the rest of its answer is still on the way.
class TQStreamingSearchCommand : public TQFileCommand
{
public:
    using Sink = std::function<void(QByteArrayView bytes)>;

    TQStreamingSearchCommand(QString dir, QString condition, Sink sink)
        : TQFileCommand(11), m_dir(std::move(dir)), m_condition(std::move(condition)), m_sink(std::move(sink))
    {
        // Converses on the thread that begins it; it is stopped through its
        // stop flag, which begin() leaves as it is.
        m_waitUntilDone = true;
    }

    bool answered() const { return m_answered; }
    bool errorReply() const { return m_errorReply; }
    bool complete() const { return m_complete; }

protected:
    bool doSubJob1(TQPacket &request) override
    {
        setRequest(request, TQPacket::PhaseStart,
                   TQSearchRequest{TQPayload::toWirePath(m_dir), m_condition}.encode());
        return true;
    }
    bool doSubJob2(const TQPacket &response, TQPacket &request) override
    {
        m_answered = true;
        const QByteArrayView p = payloadOf(response);
        if (!m_gotTotal) {
            const auto total = TQPayload::read<quint64>(p, 0);
            if (!total || *total > TQGetFileListCommand::MaxListBytes)
                return false;
            m_total = *total;
            m_gotTotal = true;
        } else {
            take(p);
        }
        setRequest(request, TQPacket::PhaseContinue);
        return true;
    }
    bool doSubJob3(const TQPacket &response, TQPacket &request) override
    {
        m_answered = true;
        take(payloadOf(response));
        m_complete = true;
        makeFinishPacket(request);
        return true;
    }
    bool doSubJob4(const TQPacket &response, TQPacket &request) override
    {
        m_answered = true;
        m_errorReply = true;
        return TQFileCommand::doSubJob4(response, request);
    }

private:
    // Never more than the member announced.
    void take(QByteArrayView p)
    {
        const quint64 room = m_total - qMin(m_total, m_received);
        const QByteArrayView part = p.first(qsizetype(qMin<quint64>(room, quint64(p.size()))));
        m_received += quint64(part.size());
        if (!part.isEmpty())
            m_sink(part);
    }

    QString m_dir;
    QString m_condition;
    Sink m_sink;
    quint64 m_total = 0;
    quint64 m_received = 0;
    bool m_gotTotal = false;
    bool m_answered = false;
    bool m_errorReply = false;
    bool m_complete = false;
};

// The folder below the drive that holds a local item ("/Box/sub").
QString driveFolderOf(const QString &fullPath, const QString &drive)
{
    const QString folder = QFileInfo(fullPath).path();
    if (!drive.isEmpty() && (folder == drive || folder.startsWith(drive + u'/')))
        return folder.size() == drive.size() ? QStringLiteral("/") : folder.mid(drive.size());
    return folder;
}

// The threads searches converse on, kept from one search to the next:
// making 20 threads one after the other took half a millisecond here, as
// long as one member's whole search, and the last member was asked only
// then. With the threads kept, 20 members on loopback were all done in
// 3.6 ms instead of 4.6 (bench_membersearch, medians of 6 runs). Threads
// left idle for half a minute end. The bound is far above any search's
// conversations in flight, so that searches still waiting on members (one
// given up waits out its connection's time limit) do not hold up a new one.
// At exit the pool is ended with its idle threads (every search has
// waited for its own workers by then).
QThreadPool &conversationThreads()
{
    static QThreadPool pool;
    static const bool set = [] {
        pool.setMaxThreadCount(256);
        pool.setExpiryTimeout(30000);
        return true;
    }();
    (void)set;
    return pool;
}

const int kRegistered = [] {
    qRegisterMetaType<TQSearchHitList>("TQSearchHitList");
    qRegisterMetaType<TQMemberSearch::End>("TQMemberSearch::End");
    return 0;
}();

} // namespace

TQMemberSearch::TQMemberSearch(QString text, QList<TQSearchTarget> targets, Options options, QObject *parent)
    : QObject(parent), m_text(std::move(text)), m_targets(std::move(targets)), m_inFlight(qMax(1, options.inFlight)),
      m_limitMs(options.memberLimitMs > 0 ? options.memberLimitMs : TQConfig::protocolTimeoutMs(60000)),
      m_maxHits(qMax(1, options.maxHitsPerMember)),
      m_slots(size_t(m_targets.size()))
{
    // The workers read the list at once: it must not be shared with the
    // caller's, or the first read would copy it under their feet.
    m_targets.detach();
    (void)kRegistered;
}

TQMemberSearch::~TQMemberSearch()
{
    cancel();
    {
        std::unique_lock locker(m_lock);
        m_changed.wait(locker, [this] { return m_workersRunning == 0; });
        m_left = 0;
    }
    m_changed.notify_all();
    if (m_watcher.joinable())
        m_watcher.join();
}

QList<TQSearchTarget> TQMemberSearch::everyone()
{
    QList<TQSearchTarget> out;
    TQGlobalData *g = TQGlobalData::sharedManager();
    if (g->softType() == TQSoftType::Server && g->deviceInfo() && !zuvoDrivePath().isEmpty())
        out << TQSearchTarget{TQUserSetting::userId().value_or(QString()), TQUserSetting::userName(),
                              TQUserSetting::colorIndex(), QString(), 0, QStringLiteral("/")};
    const QString own = g->listenIp();
    for (const auto &m : TQMemberManager::findAll()) {
        if (m->memberIp().isEmpty() || m->memberIp() == own)
            continue;
        out << TQSearchTarget{m->memberId(), m->memberName(), m->tabColor(), m->memberIp(), 0, QStringLiteral("/")};
    }
    return out;
}

void TQMemberSearch::start()
{
    {
        std::lock_guard locker(m_lock);
        if (m_started)
            return;
        m_started = true;
        m_left = int(m_targets.size());
    }
    if (m_targets.isEmpty()) {
        QMetaObject::invokeMethod(this, [this] { Q_EMIT finished(); }, Qt::QueuedConnection);
        return;
    }
    // The workers go to threads kept from earlier searches (made now only
    // when there are none), each asking its first member as soon as it runs.
    const int n = qMin(m_inFlight, int(m_targets.size()));
    {
        std::lock_guard locker(m_lock);
        m_workersRunning = n;
    }
    for (int i = 0; i < n; ++i)
        conversationThreads().start([this] {
            work();
            // The last this worker touches: the destructor waits for it.
            std::lock_guard locker(m_lock);
            --m_workersRunning;
            m_changed.notify_all();
        });
    m_watcher = std::thread([this] { watch(); });
}

void TQMemberSearch::cancel()
{
    m_cancel = true;
    std::lock_guard locker(m_lock);
    for (Running *r : m_running)
        r->stop = true;
    m_changed.notify_all();
}

void TQMemberSearch::wait()
{
    std::unique_lock locker(m_lock);
    m_changed.wait(locker, [this] { return !m_started || m_left == 0; });
}

bool TQMemberSearch::waitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock locker(m_lock);
    return m_changed.wait_for(locker, timeout, [this] { return !m_started || m_left == 0; });
}

TQMemberSearch::End TQMemberSearch::end(int target) const
{
    std::lock_guard locker(m_lock);
    return target >= 0 && target < int(m_slots.size()) ? m_slots[size_t(target)].end : End::Pending;
}

int TQMemberSearch::errorCode(int target) const
{
    std::lock_guard locker(m_lock);
    return target >= 0 && target < int(m_slots.size()) ? m_slots[size_t(target)].code : 0;
}

bool TQMemberSearch::truncated(int target) const
{
    std::lock_guard locker(m_lock);
    return target >= 0 && target < int(m_slots.size()) && m_slots[size_t(target)].truncated;
}

int TQMemberSearch::found(int target) const
{
    std::lock_guard locker(m_lock);
    return target >= 0 && target < int(m_slots.size()) ? m_slots[size_t(target)].found : 0;
}

bool TQMemberSearch::isFinished() const
{
    std::lock_guard locker(m_lock);
    return m_started && m_left == 0;
}

void TQMemberSearch::work()
{
    for (;;) {
        const int target = m_next.fetch_add(1);
        if (target >= int(m_targets.size()))
            return;
        if (m_cancel)
            endMember(target, End::Cancelled, TQError::Cancelled);
        else if (m_targets.at(target).isLocal())
            searchLocal(target);
        else
            searchMember(target);
    }
}

// Gives up the conversations that ran past their time. One thread for the
// whole search, asleep until the next deadline.
void TQMemberSearch::watch()
{
    std::unique_lock locker(m_lock);
    while (m_left > 0) {
        auto next = std::chrono::steady_clock::time_point::max();
        const auto now = std::chrono::steady_clock::now();
        for (Running *r : m_running) {
            if (r->expired)
                continue;
            if (r->deadline <= now) {
                r->expired = true;
                r->stop = true;
            } else {
                next = std::min(next, r->deadline);
            }
        }
        if (next == std::chrono::steady_clock::time_point::max())
            m_changed.wait(locker);
        else
            m_changed.wait_until(locker, next);
    }
}

void TQMemberSearch::searchMember(int target)
{
    const TQSearchTarget &t = m_targets.at(target);
    TQSearchResultReader reader(t.folder, t.ip);
    int taken = 0;
    TQStreamingSearchCommand command(t.folder, m_text, [&](QByteArrayView bytes) {
        TQSearchHitList hits;
        for (const auto &item : reader.feed(bytes)) {
            if (taken == m_maxHits) {
                std::lock_guard locker(m_lock);
                m_slots[size_t(target)].truncated = true;
                break;
            }
            ++taken;
            hits << TQSearchHit{target, item, QFileInfo(item->fullPath()).path()};
        }
        if (!hits.isEmpty())
            deliver(target, std::move(hits));
    });
    Running running{&command, std::chrono::steady_clock::now() + std::chrono::milliseconds(m_limitMs)};
    command.setStopFlag(&running.stop);
    {
        std::lock_guard locker(m_lock);
        running.stop = m_cancel.load();
        m_running.push_back(&running);
    }
    m_changed.notify_all();
    // Converses here to the end (or until stopped).
    command.begin(t.ip, t.port ? t.port : quint32(TQConfig::sharingPort()));
    bool expired;
    {
        std::lock_guard locker(m_lock);
        std::erase(m_running, &running);
        expired = running.expired;
    }
    const int code = command.lastError();
    if (expired)
        endMember(target, End::TimedOut, code);
    else if (m_cancel)
        endMember(target, End::Cancelled, TQError::Cancelled);
    else if (command.errorReply() && code == TQError::NotFound && t.folder == QLatin1String("/"))
        // A member without a disk of its own (the client software) has no
        // top folder to search: it answered, and shares nothing.
        endMember(target, End::Done, 0);
    else if (command.errorReply())
        endMember(target, End::Failed, code ? code : int(TQError::Failed));
    else if (command.complete() && code == 0)
        endMember(target, reader.finish() ? End::Done : End::Failed, reader.finish() ? 0 : int(TQError::Failed));
    else
        endMember(target, End::Silent, code ? code : int(TQError::SendFailed));
}

// This computer's boxes, searched on the disk itself: the receive-only box
// and every box of the catalogue, one batch per box.
void TQMemberSearch::searchLocal(int target)
{
    const QString drive = zuvoDrivePath();
    QStringList folders;
    const QString recv = TQGlobalData::sharedManager()->recvBoxPath();
    if (!recv.isEmpty())
        folders << recv;
    for (const TQBoxInfo &box : TQBoxManager::sharedManager()->list()) {
        if (!TQFileSystemItem::isEntryName(box.name(), false))
            continue;
        const QString folder = drive + u'/' + box.name();
        if (!folders.contains(folder))
            folders << folder;
    }
    for (const QString &folder : std::as_const(folders)) {
        if (m_cancel)
            return endMember(target, End::Cancelled, TQError::Cancelled);
        if (!QFileInfo(folder).isDir())
            continue;
        TQSearchHitList hits;
        for (const auto &item : TQFileSearch::execSearch(m_text, folder))
            hits << TQSearchHit{target, item, driveFolderOf(item->fullPath(), drive)};
        if (!hits.isEmpty())
            deliver(target, std::move(hits));
    }
    endMember(target, End::Done, 0);
}

void TQMemberSearch::deliver(int target, TQSearchHitList hits)
{
    {
        std::lock_guard locker(m_lock);
        m_slots[size_t(target)].found += int(hits.size());
    }
    Q_EMIT hitsArrived(hits);
}

void TQMemberSearch::endMember(int target, End end, int code)
{
    {
        std::lock_guard locker(m_lock);
        m_slots[size_t(target)].end = end;
        m_slots[size_t(target)].code = code;
    }
    Q_EMIT memberEnded(target, end, code);
    bool last;
    {
        std::lock_guard locker(m_lock);
        last = --m_left == 0;
    }
    m_changed.notify_all();
    if (last)
        Q_EMIT finished();
}
