/*
 * Sends chat messages and multicasts to members and keeps a store row per recipient (and per
 * multicast file) saying what became of it. sendChat and recordMulticast insert the entry with its
 * waiting rows; retryAll later reads rows by state, groups them and hands them to tryChat or
 * tryMulticast. After the insert, each change of state is written by update(), and announce() then
 * tells listeners through the shared notifier. The first try of a chat message, the retry passes
 * and the expiry share passLock, so one of them runs at a time. Store failures leave through
 * check() as exceptions, and rows not yet updated keep the state they had.
 */
#include "members/deliveryledger.h"

#include "boxes/filesystemitem.h"
#include "core/chatmsgmanager.h"
#include "core/config.h"
#include "core/exception.h"
#include "core/globaldata.h"
#include "core/log.h"
#include "core/memberinfo.h"
#include "core/notifierhome.h"
#include "core/usersetting.h"
#include "members/copyjob.h"
#include "members/copyjobobserver.h"
#include "members/memberfileoperations.h"
#include "members/membermanager.h"
#include "protocol/commands/sendchatmsg.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

TQDeliveryNotifier::TQDeliveryNotifier(QObject *parent) : QObject(parent) {}

namespace {

const QString dataAccessError = QStringLiteral("data access error");

// One retry at a time: two passes over the same waiting delivery (the
// registry's notice and the backoff coming together) would send it twice.
QMutex &passLock()
{
    // QMutex is not recursive: code that runs while a pass holds the lock must not start another
    // pass or giveUpExpired on the same thread, or it waits for itself.
    static QMutex lock;
    return lock;
}

std::shared_ptr<TQStore> store()
{
    // Asked for on each call and not kept, so callers can use the result without a null test: a
    // missing store ends in the exception.
    auto s = TQGlobalData::sharedManager()->managedObjectContext();
    if (!s)
        throw TQException(dataAccessError, QStringLiteral("no store"));
    return s;
}

// `error` is a reference because callers pass the store call and the text it fills as arguments of
// one call; the text is read here, after the store call has run. The detail goes to the log, while
// the exception names just the operation.
void check(bool ok, const QString &error, const char *what)
{
    if (!ok) {
        TQLog::error(QStringLiteral("delivery ledger: %1 failed: %2").arg(QLatin1String(what), error));
        throw TQException(dataAccessError, QStringLiteral("fail %1 'delivery'.").arg(QLatin1String(what)));
    }
}

// UTC with milliseconds, the same format giveUpExpired uses to parse createdAt; changing one
// without the other would leave entries whose age can't be read.
QString nowText() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

// Writes state, reason and time together. Leaving out `error` clears an older reason, so a caller
// that wants to keep it has to pass d.error again. It changes the caller's copy and the store row;
// other copies of the same row go stale.
void update(TQDeliveryObject &d, const QString &state, const QString &error = {})
{
    d.state = state;
    d.error = error;
    d.changedAt = nowText();
    QString message;
    check(store()->updateDelivery(d, &message), message, "update");
}

// Called after the rows are written, so a listener that reads the store finds the new states.
// tryChat and giveUpExpired get here with passLock held, so a slot that runs directly on this
// thread must not start a retry.
void announce(const TQOutboxObject &o)
{
    Q_EMIT TQDeliveryLedger::notifier()->deliveriesChanged(o.id, o.chatMsgId);
}

// Where the member is now: the registry's address when it knows the
// member, else the one the delivery was last sent to.
QString addressOf(const TQDeliveryObject &d)
{
    if (auto m = TQMemberManager::findByMemberId(d.memberId); m && !m->memberIp().isEmpty())
        return m->memberIp();
    return d.memberIp;
}

// The message as it goes on the wire once more: the stored record with the
// addressees' current addresses.
TQChatMsg chatMessageOf(const TQOutboxObject &o, const TQChatMsgObject &r)
{
    TQChatMsg msg;
    msg.fromPersonId = r.fromPersonId;
    msg.fromPersonName = r.fromPersonName;
    // The sender's own address may have changed since the first try, so the current one is
    // preferred; the recorded one serves when there is no listening address.
    msg.fromPersonIp = TQGlobalData::sharedManager()->listenIp();
    if (msg.fromPersonIp.isEmpty())
        msg.fromPersonIp = o.fromPersonIp;
    msg.toPersonIds = r.toPersonId;
    msg.toPersonNames = r.toPersonName;
    msg.text = r.text;
    msg.sendDate = r.sendDate;
    // Ids and addresses are parallel lists joined with semicolons, matched by position. With ids
    // "a;b;c" and a recorded address list of one entry, two empty entries are added, so ips[2]
    // exists when the third member is looked up.
    const QStringList ids = r.toPersonId.split(u';');
    QStringList ips = o.toPersonIps.split(u';');
    while (ips.size() < ids.size())
        ips << QString();
    // A member the registry doesn't know, or knows without an address, keeps the recorded one, so
    // the positions still match the ids.
    for (qsizetype i = 0; i < ids.size(); ++i)
        if (auto m = TQMemberManager::findByMemberId(ids[i]); m && !m->memberIp().isEmpty())
            ips[i] = m->memberIp();
    msg.toPersonIps = ips.join(u';');
    return msg;
}

// The outcome of one chat command: delivered, refused (with the member's
// error) or away.
struct Try
{
    QString state;
    QString error;
};

// Runs one conversation to its end and sorts the result: code 0 is delivered, a refusal is failed
// with a text for the user, and anything else is waiting without a text. The command is local, so
// tryChat can run several of these calls side by side.
Try sendTo(const TQChatMsg &msg, const QString &ip, const QString &memberId)
{
    TQSendChatMsgCommand command;
    command.begin(ip, quint32(TQConfig::sharingPort()), msg.fromPersonId, msg.fromPersonName, msg.fromPersonIp,
                  msg.toPersonIds, msg.toPersonNames, msg.toPersonIps, msg.sendDate, msg.text, memberId);
    command.waitForEnd();
    if (command.lastError() == 0)
        return {TQDeliveryLedger::Delivered, {}};
    // Asked only after a nonzero code: the member did answer, so trying again by itself would get
    // the same kind of answer. The row becomes failed and waits for the user.
    if (command.refused())
        return {TQDeliveryLedger::Failed, TQMemberFileOperations::commandErrorMessage(command.lastError())};
    return {TQDeliveryLedger::Waiting, {}};
}

// One try of every delivery in `todo` of a chat entry, each member at once.
int tryChat(const TQOutboxObject &o, QList<TQDeliveryObject> todo)
{
    std::optional<TQChatMsgObject> record;
    QString error;
    // The text is read from the chat store on each try, as the outbox entry of a chat holds just
    // the addresses, the date and the record's id.
    check(store()->fetchChatMsg(o.chatMsgId, record, &error), error, "fetch");
    // Without the record the message can't be built again, so its rows are closed; left waiting,
    // they would come back on each pass until they expired.
    if (!record) {
        for (TQDeliveryObject &d : todo)
            update(d, TQDeliveryLedger::GivenUp, QStringLiteral("the message is no longer stored"));
        announce(o);
        return 0;
    }
    const TQChatMsg msg = chatMessageOf(o, *record);
    // Both lists get their full size before a thread starts. Each thread writes its own element
    // and nothing is appended, so the elements stay where they are and the threads need no lock.
    QList<Try> results(todo.size());
    QList<QString> addresses(todo.size());
    {
        // One thread per recipient, so a member that doesn't answer delays the end of the try but
        // not the sending to the others. The joins must stay inside this block: the threads hold
        // references to the locals of this function.
        std::vector<std::thread> threads;
        for (qsizetype i = 0; i < todo.size(); ++i) {
            addresses[i] = addressOf(todo[i]);
            // `i` is captured by value because the loop moves on while the thread runs; the rest
            // is captured by reference.
            threads.emplace_back([&, i] { results[i] = sendTo(msg, addresses[i], todo[i].memberId); });
        }
        for (std::thread &t : threads)
            t.join();
    }
    // From here on one thread works again: the results are complete after the joins, and the rows
    // are written one after the other.
    int delivered = 0;
    for (qsizetype i = 0; i < todo.size(); ++i) {
        TQDeliveryObject &d = todo[i];
        d.memberIp = addresses[i];
        // Counts each attempt, whatever its outcome.
        ++d.tries;
        if (results[i].state == TQDeliveryLedger::Delivered)
            ++delivered;
        else
            TQLog::info(QStringLiteral("chat message %1 to %2 (%3): %4")
                            .arg(QString::number(o.chatMsgId), d.memberName, d.memberIp, results[i].state));
        update(d, results[i].state, results[i].error);
    }
    // One signal for the whole entry, after its last row is written.
    announce(o);
    return delivered;
}

// A copy job's view that tells which files arrived and what stopped it;
// everything else goes to the view it wraps, when there is one.
class LedgerObserver : public TQCopyJobObserver
{
public:
    // `inner` may be null and is not owned; it has to live as long as this observer.
    explicit LedgerObserver(TQCopyJobObserver *inner) : m_inner(inner) {}

    void progress(const TQCopyProgress &p) override
    {
        if (m_inner)
            m_inner->progress(p);
    }
    // Collects source paths, not targets, because settleMulticast looks for a row's recorded item
    // among them.
    void itemDone(const TQFileSystemItemPtr &item, const QString &target) override
    {
        if (item)
            done << item->fullPath();
        if (m_inner)
            m_inner->itemDone(item, target);
    }
    TQCopyClashAnswer askClash(TQCopyClash kind, const TQFileSystemItemPtr &item) override
    {
        if (m_inner)
            return m_inner->askClash(kind, item);
        // Sent again without anyone to ask: what is in the receive-only box
        // stays, the new copy gets a free name beside it.
        return {TQCopyClashAnswer::No, true};
    }
    // A later error replaces an earlier one, so `error` ends up with the last text shown.
    // tryMulticast stores it as the reason of the rows that failed.
    void showError(const TQText &message) override
    {
        error = message.shown();
        if (m_inner)
            m_inner->showError(message);
        else
            TQLog::error(QStringLiteral("multicast: %1").arg(message.source()));
    }
    void finished(int exitCode) override
    {
        if (m_inner)
            m_inner->finished(exitCode);
    }

    QStringList done;
    QString error;

private:
    TQCopyJobObserver *m_inner;
};

// Accepts a single path component, because tryMulticast puts the name behind a "/" to form the
// destination. "inbox" passes; "", "..", "a/b" and "a\b" do not, so the copy can't be pointed at
// another folder by the name.
bool isBoxName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u'/')
           && !name.contains(u'\\') && !name.contains(QChar(0));
}

// One try of a member's waiting deliveries of a multicast: the files not
// delivered yet, then the notice once every file is there.
int tryMulticast(const TQOutboxObject &o, const QList<TQDeliveryObject> &todo, const TQCopyEndpointFactory &endpoints)
{
    if (todo.isEmpty())
        return 0;
    // retryAll groups the rows by member, so the first row's member, address and name hold for the
    // whole list.
    const QString memberId = todo.first().memberId;
    auto member = TQMemberManager::findByMemberId(memberId);
    const QString ip = addressOf(todo.first());
    QStringList files;
    bool noticeWaits = false;
    // A row with an empty item stands for the notice; any other item is the path of a file still
    // to be sent.
    for (const TQDeliveryObject &d : todo) {
        if (d.item.isEmpty())
            noticeWaits = true;
        else
            files << d.item;
    }
    QStringList delivered;
    // When only the notice is open, the copy is skipped and no receive-only box is needed.
    if (!files.isEmpty()) {
        if (!member || !isBoxName(member->dataRecvPath())) {
            // Not known as server software with a receive-only box now:
            // nothing can be sent yet.
            TQLog::info(QStringLiteral("multicast %1: %2 is not seen with a receive-only box; waiting")
                            .arg(QString::number(o.id), memberId));
            // Leaves before settleMulticast: the rows stay waiting and their tries are not
            // counted, since nothing was sent.
            return 0;
        }
        TQFileSystemItemList items;
        for (const QString &path : std::as_const(files))
            items << TQFileSystemItem::create(path);
        LedgerObserver observer(nullptr);
        // Runs with no view behind the observer, so clashes are answered without asking and errors
        // go to the log.
        const bool copied = TQCopyJob::copyFilesFromPathList(items, QString(), u'/' + member->dataRecvPath(), ip,
                                                             false, &observer, endpoints);
        // A job that succeeded as a whole counts for all its files; one that stopped counts for
        // those it reported. With three files and a stop at the third, `delivered` holds two, and
        // the third file and the notice stay open.
        delivered = copied ? files : observer.done;
        if (!copied) {
            // Asked only after a failed copy, to choose between waiting (no connection to the
            // member) and failed (it can be reached, so the copy's error is the reason).
            const bool away = TQDeliveryLedger::memberAway(ip);
            TQDeliveryLedger::settleMulticast(o.id, memberId, delivered, false, away, observer.error);
            return int(delivered.size());
        }
    }
    bool noticeDelivered = false;
    QString noticeError;
    bool away = false;
    if (noticeWaits || !files.isEmpty()) {
        TQChatMsg notice;
        // The entry's own date, so a notice that arrives late still carries the time of the
        // multicast.
        notice.sendDate = o.sendDate;
        notice.fromPersonId = TQUserSetting::userId().value_or(QString());
        notice.fromPersonName = TQUserSetting::userName();
        notice.fromPersonIp = TQGlobalData::sharedManager()->listenIp();
        notice.toPersonIds = memberId;
        notice.toPersonNames = todo.first().memberName;
        notice.toPersonIps = ip;
        notice.text = o.text;
        const Try t = sendTo(notice, ip, memberId);
        noticeDelivered = t.state == TQDeliveryLedger::Delivered;
        away = t.state == TQDeliveryLedger::Waiting;
        noticeError = t.error;
        if (noticeDelivered) {
            // The member already has the notice at this point. An exception let through here would
            // skip settleMulticast, the rows would stay waiting, and the next pass would send
            // files and notice again.
            try {
                TQChatMsgManager::addMsg(notice);
            } catch (const TQException &e) {
                TQLog::error(QStringLiteral("multicast notice not stored: %1").arg(e.reason()));
            }
        }
    }
    // Files and notice are settled together. If two files arrived but the notice got no answer,
    // the file rows become delivered and the notice waits; the call answers 2, and the next pass
    // sends the notice alone.
    TQDeliveryLedger::settleMulticast(o.id, memberId, delivered, noticeDelivered, away, noticeError);
    return int(delivered.size()) + (noticeDelivered ? 1 : 0);
}

// Every delivery of `state`, grouped by entry and, for a multicast, member.
int retryAll(const QString &state, const std::optional<QString> &memberId, std::optional<qint64> outboxId,
             const TQCopyEndpointFactory &endpoints)
{
    // Held during the network work too, so that a second pass reads the rows after this one has
    // written its outcomes and finds only what is still open.
    QMutexLocker pass(&passLock());
    QList<TQDeliveryObject> found;
    QString error;
    check(store()->fetchDeliveries(state, outboxId, found, &error), error, "fetch");
    // A sorted map, so entries with lower ids are tried first.
    QMap<qint64, QList<TQDeliveryObject>> byEntry;
    for (const TQDeliveryObject &d : std::as_const(found))
        if (!memberId || d.memberId == *memberId)
            byEntry[d.outboxId] << d;
    int delivered = 0;
    for (auto it = byEntry.begin(); it != byEntry.end(); ++it) {
        std::optional<TQOutboxObject> o;
        check(store()->fetchOutbox(it.key(), o, &error), error, "fetch");
        if (!o)
            continue;
        // Failed rows go back to waiting, without their old reason, before anything is sent. If
        // the pass ends early, or the member has no receive-only box now, they are picked up by
        // later waiting passes.
        if (state != TQDeliveryLedger::Waiting)
            for (TQDeliveryObject &d : it.value())
                update(d, TQDeliveryLedger::Waiting);
        if (o->kind == QLatin1String("chat")) {
            delivered += tryChat(*o, it.value());
            continue;
        }
        // A multicast is tried member by member, one after the other, because a member's notice
        // depends on that member's own files.
        QMap<QString, QList<TQDeliveryObject>> byMember;
        for (const TQDeliveryObject &d : std::as_const(it.value()))
            byMember[d.memberId] << d;
        for (const auto &list : std::as_const(byMember))
            delivered += tryMulticast(*o, list, endpoints);
    }
    return delivered;
}

// A delivery to a member that has not been tried yet.
TQDeliveryObject waitingFor(const TQMemberInfo &m, const QString &since)
{
    // The item stays empty, which in a multicast marks the notice row; recordMulticast fills it in
    // for the file rows.
    TQDeliveryObject d;
    d.memberId = m.memberId();
    d.memberName = m.memberName();
    d.memberIp = m.memberIp();
    d.state = TQDeliveryLedger::Waiting;
    d.changedAt = since;
    return d;
}

} // namespace

TQDeliveryLedger::ChatSent TQDeliveryLedger::sendChat(const TQChatMsg &msg, const MemberList &members)
{
    ChatSent sent;
    // Stored first because the outbox entry needs the record's id: tryChat uses it to read the
    // message back.
    sent.chatMsgId = TQChatMsgManager::addMsg(msg);
    TQOutboxObject o;
    o.kind = QStringLiteral("chat");
    o.chatMsgId = sent.chatMsgId;
    o.fromPersonIp = msg.fromPersonIp;
    o.toPersonIps = msg.toPersonIps;
    o.sendDate = msg.sendDate;
    o.createdAt = nowText();
    QList<TQDeliveryObject> rows;
    for (const auto &m : members)
        rows << waitingFor(*m, o.createdAt);
    QString error;
    // The rows are in the store before anything is sent, so a try that is cut short leaves waiting
    // rows for a later pass. o.id is used below and is expected to be filled in by this call.
    check(store()->insertOutbox(o, rows, &error), error, "insert");
    sent.outboxId = o.id;
    {
        QMutexLocker pass(&passLock());
        tryChat(o, rows);
    }
    // Read back from the store because tryChat works on its own copy of the rows; `rows` still
    // shows them as untried.
    sent.deliveries = deliveries(o.id);
    return sent;
}

// Only records; nothing is sent. Two files to three members give nine rows: six for files and
// three for notices. The caller needs the returned id to settle them later.
qint64 TQDeliveryLedger::recordMulticast(const QStringList &files, const MemberList &members,
                                         const QString &noticeText, const QString &sendDate)
{
    TQOutboxObject o;
    o.kind = QStringLiteral("multicast");
    o.fromPersonIp = TQGlobalData::sharedManager()->listenIp();
    o.files = files.join(u'\n');
    o.text = noticeText;
    o.sendDate = sendDate;
    o.createdAt = nowText();
    QList<TQDeliveryObject> rows;
    for (const auto &m : members) {
        // One object serves for all rows of a member: the item is set for each file in turn, then
        // cleared for the notice. With no files the member still gets its notice row.
        TQDeliveryObject d = waitingFor(*m, o.createdAt);
        for (const QString &f : files) {
            d.item = f;
            rows << d;
        }
        d.item.clear();
        rows << d;
    }
    QString error;
    check(store()->insertOutbox(o, rows, &error), error, "insert");
    announce(o);
    return o.id;
}

// Takes no passLock itself: tryMulticast calls it while retryAll holds that lock, and locking
// again on the same thread would block for good.
void TQDeliveryLedger::settleMulticast(qint64 outboxId, const QString &memberId, const QStringList &delivered,
                                       bool noticeDelivered, bool away, const QString &error)
{
    std::optional<TQOutboxObject> o = outbox(outboxId);
    if (!o)
        return;
    const QSet<QString> arrived(delivered.begin(), delivered.end());
    for (TQDeliveryObject d : deliveries(outboxId)) {
        // Delivered and given up are final here, so a result that comes late can't reopen such a
        // row. The member's other rows in the entry, waiting or failed, are all settled.
        if (d.memberId != memberId || d.state == Delivered || d.state == GivenUp)
            continue;
        ++d.tries;
        // Paths are compared as plain text, so `delivered` must hold them exactly as
        // recordMulticast got them. With "/a" delivered, no notice and away false, "/a" becomes
        // delivered while "/b" and the notice become failed with `error`.
        const bool done = d.item.isEmpty() ? noticeDelivered : arrived.contains(d.item);
        if (done)
            update(d, Delivered);
        else
            update(d, away ? Waiting : Failed, away ? QString() : error);
    }
    announce(*o);
}

int TQDeliveryLedger::retryWaiting(const std::optional<QString> &memberId, const TQCopyEndpointFactory &endpoints)
{
    return retryAll(Waiting, memberId, std::nullopt, endpoints);
}

int TQDeliveryLedger::retryFailed(std::optional<qint64> outboxId, const TQCopyEndpointFactory &endpoints)
{
    return retryAll(Failed, std::nullopt, outboxId, endpoints);
}

QStringList TQDeliveryLedger::giveUpExpired(const QDateTime &now)
{
    // Keeps a row from being given up while a pass is still trying it.
    QMutexLocker pass(&passLock());
    // 2 days give 172,800,000 ms. The 64-bit type matters for longer settings: 25 days are
    // 2,160,000,000 ms, more than a 32-bit int holds.
    const qint64 limitMs = qint64(TQConfig::deliveryWaitDays() * 86400.0 * 1000.0);
    QStringList lines;
    QSet<qint64> touched;
    // pending() includes failed rows, so a refusal nobody retried expires as well.
    for (TQDeliveryObject d : pending()) {
        std::optional<TQOutboxObject> o = outbox(d.outboxId);
        if (!o)
            continue;
        // Age counts from the creation of the entry, not from the row's last change, so retries
        // don't extend it. An age equal to the limit is enough; an entry whose date can't be read
        // is left alone.
        const QDateTime created = QDateTime::fromString(o->createdAt, Qt::ISODateWithMs);
        if (!created.isValid() || created.msecsTo(now) < limitMs)
            continue;
        // Passes the old reason on, because update() would otherwise clear it.
        update(d, GivenUp, d.error);
        // A set, so an entry with several expired rows is announced once.
        touched.insert(o->id);
        // A file is named by the last part of its path: "/docs/plan.txt" becomes "plan.txt".
        const QString what = o->kind == QLatin1String("chat")
                                 ? QCoreApplication::translate("TQDeliveryLedger", "メッセージ")
                                 : (d.item.isEmpty() ? QCoreApplication::translate("TQDeliveryLedger", "一斉送信の通知")
                                                     : d.item.section(u'/', -1));
        lines << d.memberName + QStringLiteral(": ") + what;
    }
    for (qint64 id : std::as_const(touched))
        if (auto o = outbox(id))
            announce(*o);
    if (!lines.isEmpty()) {
        TQLog::info(QStringLiteral("deliveries given up: %1").arg(lines.join(QStringLiteral(", "))));
        Q_EMIT notifier()->givenUp(lines);
    }
    return lines;
}

QList<TQDeliveryObject> TQDeliveryLedger::deliveries(qint64 outboxId)
{
    QList<TQDeliveryObject> out;
    QString error;
    check(store()->fetchDeliveries(std::nullopt, outboxId, out, &error), error, "fetch");
    return out;
}

QList<TQDeliveryObject> TQDeliveryLedger::deliveriesOfChatMsg(qint64 chatMsgId)
{
    QList<TQDeliveryObject> out;
    QString error;
    check(store()->fetchDeliveriesOfChatMsg(chatMsgId, out, &error), error, "fetch");
    return out;
}

QList<TQDeliveryObject> TQDeliveryLedger::pending()
{
    QList<TQDeliveryObject> waiting, failed;
    QString error;
    check(store()->fetchDeliveries(Waiting, std::nullopt, waiting, &error), error, "fetch");
    check(store()->fetchDeliveries(Failed, std::nullopt, failed, &error), error, "fetch");
    waiting += failed;
    // The two lists come from separate queries; sorting by id puts waiting and failed rows back
    // into one sequence.
    std::sort(waiting.begin(), waiting.end(),
              [](const TQDeliveryObject &a, const TQDeliveryObject &b) { return a.id < b.id; });
    return waiting;
}

// An empty result means there is no such entry; a store failure raises the exception instead, so
// callers can treat the two differently.
std::optional<TQOutboxObject> TQDeliveryLedger::outbox(qint64 outboxId)
{
    std::optional<TQOutboxObject> o;
    QString error;
    check(store()->fetchOutbox(outboxId, o, &error), error, "fetch");
    return o;
}

QString TQDeliveryLedger::summary(const QList<TQDeliveryObject> &list)
{
    // One state a member: a multicast has a delivery per file and one for
    // the notice, and the member has it once every one is delivered.
    QStringList order;
    QHash<QString, QString> stateOf, nameOf;
    // A higher rank wins: a member with rows delivered, waiting and delivered counts as waiting,
    // and one more failed row would make it failed.
    const auto rank = [](const QString &state) {
        return state == Failed ? 3 : state == Waiting ? 2 : state == GivenUp ? 1 : 0;
    };
    // The names are listed in the order in which members first appear in the rows.
    for (const TQDeliveryObject &d : list) {
        if (!stateOf.contains(d.memberId)) {
            order << d.memberId;
            stateOf.insert(d.memberId, d.state);
            nameOf.insert(d.memberId, d.memberName);
        } else if (rank(d.state) > rank(stateOf.value(d.memberId))) {
            stateOf[d.memberId] = d.state;
        }
    }
    int delivered = 0;
    QStringList waiting, failed, givenUp;
    for (const QString &id : std::as_const(order)) {
        const QString &state = stateOf[id];
        if (state == Delivered)
            ++delivered;
        else if (state == Waiting)
            waiting << nameOf[id];
        else if (state == Failed)
            failed << nameOf[id];
        else
            givenUp << nameOf[id];
    }
    // Also true for an empty list (0 of 0), which therefore gives an empty line.
    if (delivered == order.size())
        return {};
    const auto tr = [](const char *text) { return QCoreApplication::translate("TQDeliveryLedger", text); };
    QStringList parts;
    // With A delivered, B waiting and C failed, the line starts with "1 / 3", then names B as
    // waited for and C as not reached; groups without names are left out.
    parts << tr("%1 / %2 人に配信済み").arg(QString::number(delivered), QString::number(order.size()));
    const QString comma = tr("、");
    if (!waiting.isEmpty())
        parts << tr("%1 を待っています").arg(waiting.join(comma));
    if (!failed.isEmpty())
        parts << tr("%1 に届けられませんでした").arg(failed.join(comma));
    if (!givenUp.isEmpty())
        parts << tr("%1 への配信を中止しました").arg(givenUp.join(comma));
    return parts.join(tr("；"));
}

bool TQDeliveryLedger::memberAway(const QString &ip)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(TQConfig::sharingPort()));
    // Takes a numeric IPv4 address only. An empty or other text counts as away, which makes the
    // caller leave the rows waiting instead of failed.
    if (::inet_pton(AF_INET, ip.toLatin1().constData(), &addr.sin_addr) != 1)
        return true;
    // Non-blocking, so that the wait for an answer is limited by the poll below and not by the
    // system's own connect timeout.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true;
    bool reached = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    if (!reached && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        // A timeout (0) or an error (-1) leaves `reached` false, so a member that is silent counts
        // as away.
        if (::poll(&p, 1, TQConfig::protocolTimeoutMs(5000)) == 1) {
            int err = 0;
            socklen_t len = sizeof err;
            // poll also wakes when the connection was refused, so the socket's error decides: 0
            // means connected, while ECONNREFUSED means nothing listens on the port and counts as
            // away.
            reached = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
        }
    }
    ::close(fd);
    return !reached;
}

TQDeliveryNotifier *TQDeliveryLedger::notifier()
{
    // Created on first use and then shared by all callers, so connections made to it stay valid
    // for later signals.
    static TQDeliveryNotifier *shared = tqMakeNotifier<TQDeliveryNotifier>();
    return shared;
}
