/*
 * Sends a set of files to several members in parallel and follows each copy with a chat notice.
 * start() may first record the sending in the ledger, then marks the members and launches one
 * thread for each, plus one that polls the marks. Each member thread runs sendDataToMember(),
 * which stores its outcome under m_lock and clears the mark last, so a cleared mark means the
 * result is in place. The member threads read the sender and the option flags without the lock, so
 * these must be set before start().
 */
#include "members/multicastsender.h"
#include "core/text.h"

#include "boxes/fileoperationmanager.h"
#include "boxes/filesystemitem.h"
#include "core/alert.h"
#include "core/chatmsgmanager.h"
#include "core/config.h"
#include "core/exception.h"
#include "core/globaldata.h"
#include "core/log.h"
#include "core/mainthread.h"
#include "core/memberinfo.h"
#include "core/misc.h"
#include "core/usersetting.h"
#include "core/wait.h"
#include "members/copyjob.h"
#include "members/copyjobobserver.h"
#include "members/deliveryledger.h"
#include "protocol/commands/sendchatmsg.h"

#include "members/memberfileoperations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <chrono>

namespace {

// The receive-only box a member names for itself is one name at its top;
// anything else is not a box it could have.
bool isBoxName(const QString &name)
{
    // The name is later put behind a single '/' to form the target path, so a separator or ".." in
    // it would lead somewhere other than a top-level box. "Inbox" passes; "a/b", ".." and an empty
    // name do not.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u'/')
           && !name.contains(u'\\') && !name.contains(QChar(0));
}

} // namespace

TQMulticastSender::Check TQMulticastSender::check(const MemberList &members, const QStringList &files)
{
    // Members are checked first, so with both lists empty the answer is NoMember.
    if (members.isEmpty())
        return Check::NoMember;
    if (files.isEmpty())
        return Check::NoFile;
    return Check::Ok;
}

QString TQMulticastSender::checkMessage(Check check)
{
    switch (check) {
    case Check::NoMember: return QT_TRANSLATE_NOOP("core", "宛先を選択してください。");
    case Check::NoFile: return QT_TRANSLATE_NOOP("core", "一斉送信したいデータを指定エリアにドラッグしてください。");
    case Check::Ok: break;
    }
    return {};
}

bool TQMulticastSender::alertIfRefused(const MemberList &members, const QStringList &files)
{
    const Check c = check(members, files);
    if (c == Check::Ok)
        return false;
    TQAlert::information(QT_TRANSLATE_NOOP("core", "一斉送信"), checkMessage(c), QStringLiteral("OK"));
    return true;
}

TQMulticastSender::MemberList TQMulticastSender::selectable(const MemberList &members)
{
    MemberList out;
    // Null entries are skipped, and the order of the rest is kept.
    for (const auto &m : members)
        if (m && m->softType() == TQSoftType::Server)
            out << m;
    return out;
}

bool TQMulticastSender::acceptsDrop(const QStringList &dropped)
{
    // A path that does not exist is not a folder either, so it is accepted here; addDropped() is
    // what leaves it out.
    for (const QString &p : dropped)
        if (!QFileInfo(p).isDir())
            return true;
    return false;
}

QStringList TQMulticastSender::addDropped(const QStringList &files, const QStringList &dropped)
{
    QStringList out = files;
    for (const QString &p : dropped) {
        const QFileInfo info(p);
        // The test runs against the growing list, not just the old one, so a path dropped twice is
        // added once: [a] with [b, b, a] dropped gives [a, b].
        if (info.exists() && !info.isDir() && !out.contains(p))
            out << p;
    }
    return out;
}

QString TQMulticastSender::noticeText(const QString &userName)
{
    return TQText(QT_TRANSLATE_NOOP("core", "%1 からデータの一斉送信が行われました。受信専用ボックスを確認してください。")).arg(userName).source();
}

TQChatMsg TQMulticastSender::makeNotice(const TQMemberInfo &member, const QDateTime &now)
{
    TQChatMsg msg;
    // The time travels as decimal text of a Windows file time, the same form start() gives the
    // ledger.
    msg.sendDate = QString::number(TQMisc::toWinFileTime(now));
    msg.fromPersonId = TQUserSetting::userId().value_or(QString());
    msg.fromPersonName = TQUserSetting::userName();
    msg.fromPersonIp = TQGlobalData::sharedManager()->listenIp();
    msg.toPersonIds = member.memberId();
    msg.toPersonNames = member.memberName();
    msg.toPersonIps = member.memberIp();
    msg.text = noticeText(msg.fromPersonName);
    return msg;
}

TQMulticastSender::TQMulticastSender(QStringList files, MemberList members, ObserverFactory observers,
                                     TQCopyEndpointFactory endpoints)
    : m_files(std::move(files)), m_members(std::move(members)), m_observers(std::move(observers)),
      m_endpoints(std::move(endpoints))
{
    // m_results and m_noticeErrors run parallel to m_members by index. Both get their full length
    // here, so the threads only overwrite existing entries.
    for (qsizetype i = 0; i < m_members.size(); ++i)
        m_results << MemberResult::Pending;
    m_noticeErrors = QList<int>(m_members.size(), 0);
}

TQMulticastSender::~TQMulticastSender() { wait(); }

namespace {

// The view of one member's copy as the caller made it, telling the ledger
// which files arrived and what stopped the job.
class RecordingObserver : public TQCopyJobObserver
{
public:
    explicit RecordingObserver(std::unique_ptr<TQCopyJobObserver> inner) : m_inner(std::move(inner)) {}
    void progress(const TQCopyProgress &p) override { m_inner->progress(p); }
    void itemDone(const TQFileSystemItemPtr &item, const QString &target) override
    {
        // The path is noted before the view is told. This list is what counts as arrived when the
        // copy as a whole fails.
        if (item)
            done << item->fullPath();
        m_inner->itemDone(item, target);
    }
    TQCopyClashAnswer askClash(TQCopyClash kind, const TQFileSystemItemPtr &item) override
    {
        return m_inner->askClash(kind, item);
    }
    void showError(const TQText &message) override
    {
        // A later error replaces an earlier one, so the ledger gets the last message shown.
        error = message.shown();
        m_inner->showError(message);
    }
    void finished(int exitCode) override { m_inner->finished(exitCode); }

    QStringList done;
    QString error;

private:
    std::unique_ptr<TQCopyJobObserver> m_inner;
};

} // namespace

void TQMulticastSender::start(std::function<void()> done)
{
    // A ledger failure does not stop the sending: m_outboxId stays 0, and the member threads then
    // skip the ledger.
    if (m_useLedger && TQGlobalData::sharedManager()->managedObjectContext()) {
        const QString name = m_sender ? (*m_sender)[1] : TQUserSetting::userName();
        try {
            m_outboxId = TQDeliveryLedger::recordMulticast(m_files, m_members, noticeText(name),
                                                           QString::number(TQMisc::toWinFileTime(QDateTime::currentDateTime())));
        } catch (const TQException &e) {
            TQLog::error(QStringLiteral("multicast not kept in the ledger: %1").arg(e.reason()));
        }
    }
    // Every mark is set before any thread starts. Set later, a mark could come after its thread
    // had cleared it, and the waiting thread would never end; a waiter started before the marks
    // could report the end too early.
    for (const auto &m : std::as_const(m_members))
        m->setChecked(true);
    for (const auto &m : std::as_const(m_members))
        m_threads.emplace_back([this, m] { sendDataToMember(m); });
    m_waiter = std::thread([this, done = std::move(done)] { waitUntilDone(done); });
}

void TQMulticastSender::setSender(const QString &id, const QString &name, const QString &ip)
{
    m_sender = std::array<QString, 3>{id, name, ip};
}

void TQMulticastSender::wait()
{
    // The waiting thread ends only after the member threads have cleared their marks, so it is
    // joined last. As it also runs the done callback, wait() returns after that callback has.
    for (std::thread &t : m_threads)
        TQMainThread::join(t);
    TQMainThread::join(m_waiter);
}

QList<TQMulticastSender::MemberResult> TQMulticastSender::results() const
{
    std::lock_guard l(m_lock);
    return m_results;
}

QList<int> TQMulticastSender::noticeErrors() const
{
    std::lock_guard l(m_lock);
    return m_noticeErrors;
}

// Checks the box, copies the files, sends the notice and stores it, stopping at the first of the
// first three steps that fails. Each return goes through settle(), because a mark left set would
// keep waitUntilDone() polling.
TQMulticastSender::MemberResult TQMulticastSender::sendDataToMember(const std::shared_ptr<TQMemberInfo> &member)
{
    QStringList arrived;
    QString failure;
    bool away = false;
    // Collects what the steps left in arrived, failure and away, and reports it in a fixed order:
    // ledger, result, mark. A ledger error is only logged, so the result is still stored and the
    // mark still cleared.
    const auto settle = [&](MemberResult r) {
        if (m_outboxId) {
            try {
                TQDeliveryLedger::settleMulticast(m_outboxId, member->memberId(), arrived,
                                                  r == MemberResult::Delivered, away, failure);
            } catch (const TQException &e) {
                TQLog::error(QStringLiteral("multicast ledger: %1").arg(e.reason()));
            }
        }
        {
            std::lock_guard l(m_lock);
            // A member that is not in the list has no entry here; its result is only returned.
            const qsizetype at = m_members.indexOf(member);
            if (at >= 0)
                m_results[at] = r;
        }
        // Cleared last, since the waiting thread may call done as soon as it sees no mark.
        member->setChecked(false);
        return r;
    };
    const QString box = member->dataRecvPath();
    // The constructor takes any list, not just one from selectable(), so the software type is
    // checked again before anything is sent.
    if (member->softType() != TQSoftType::Server || !isBoxName(box)) {
        TQLog::error(QStringLiteral("multicast: %1 has no receive-only box to send to").arg(member->memberIp()));
        failure = QCoreApplication::translate("TQMulticastSender", "受信専用ボックスがありません");
        return settle(MemberResult::Refused);
    }
    TQFileSystemItemList items;
    // Every member's thread reads the list: through const access only, so
    // that none of them detaches the shared copy under the others.
    for (const QString &path : std::as_const(m_files))
        items << TQFileSystemItem::create(path);

    RecordingObserver observer(m_observers ? m_observers(*member) : std::make_unique<TQCopyJobObserver>());
    // The box name becomes a path from the member's top: "Inbox" is sent as "/Inbox".
    const bool copied = TQCopyJob::copyFilesFromPathList(items, QString(), u'/' + box, member->memberIp(), false,
                                                         &observer, m_endpoints);
    // A successful copy counts the whole list as arrived. After a failure only the files the
    // observer was told of count, say two of three.
    arrived = copied ? m_files : observer.done;
    if (!copied) {
        // Only the ledger uses this answer, so the member is not asked about without an entry.
        away = m_outboxId && TQDeliveryLedger::memberAway(member->memberIp());
        failure = observer.error;
        return settle(MemberResult::CopyFailed);
    }

    TQChatMsg notice = makeNotice(*member, QDateTime::currentDateTime());
    // makeNotice() filled in this user's settings, and the text contains the name too, so it is
    // rebuilt along with the three sender fields.
    if (m_sender) {
        notice.fromPersonId = (*m_sender)[0];
        notice.fromPersonName = (*m_sender)[1];
        notice.fromPersonIp = (*m_sender)[2];
        notice.text = noticeText(notice.fromPersonName);
    }
    TQSendChatMsgCommand command;
    command.begin(member->memberIp(), quint32(TQConfig::sharingPort()), notice.fromPersonId, notice.fromPersonName,
                  notice.fromPersonIp, notice.toPersonIds, notice.toPersonNames, notice.toPersonIps, notice.sendDate,
                  notice.text, member->memberId());
    command.waitForEnd();
    if (command.lastError() != 0) {
        {
            // Stored before settle() clears the mark, so the code is there by the time done runs.
            std::lock_guard l(m_lock);
            const qsizetype at = m_members.indexOf(member);
            if (at >= 0)
                m_noticeErrors[at] = command.lastError();
        }
        TQLog::info(QStringLiteral("multicast notice to %1 not delivered (%2)")
                        .arg(member->memberIp(), QString::number(command.lastError())));
        // A member that refused the notice did answer, so it is not counted as away. The files
        // remain in arrived, so the ledger learns that the copy went through and only the notice
        // is open.
        away = !command.refused();
        failure = TQMemberFileOperations::commandErrorMessage(command.lastError());
        return settle(MemberResult::NoticeFailed);
    }
    if (!m_storeNotices)
        return settle(MemberResult::Delivered);
    try {
        // The member already has the files and the notice, so a failure to store this side's copy
        // is logged and shown but the result stays Delivered.
        TQChatMsgManager::addMsg(notice);
    } catch (const TQException &e) {
        TQLog::error(QStringLiteral("multicast notice to %1 not stored: %2").arg(member->memberIp(), e.reason()));
        TQAlert::error(QT_TRANSLATE_NOOP("core", "エラー"), e.reasonText(), QStringLiteral("OK"));
    }
    return settle(MemberResult::Delivered);
}

void TQMulticastSender::waitUntilDone(std::function<void()> done)
{
    // Polls every 100 ms, so done may run up to about that long after the last mark is cleared.
    // With no members the loop ends at once.
    for (;;) {
        bool marked = false;
        for (const auto &m : std::as_const(m_members))
            marked = marked || m->checked();
        if (!marked)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Set before the callback, so finished() is already true inside it. The callback runs on the
    // thread wait() joins, so it must not call wait() itself.
    m_finished = true;
    if (done)
        done();
}
