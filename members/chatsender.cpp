/*
 * Brings one chat message to several members and tells which of them did not get it. send() brings
 * the members up to date, refuses blank text, builds the message and hands it to the delivery
 * ledger, whose states decide between Sent and Queued. deliverAll() is a second route for a
 * message already built: it repeats deliver() for the members still missing and asks the front end
 * before each new round. deliver() runs one thread per member and polls them against a single time
 * budget.
 */
#include "members/chatsender.h"

#include "core/alert.h"
#include "core/chatmsgmanager.h"
#include "core/config.h"
#include "core/frontendcall.h"
#include "core/globaldata.h"
#include "core/log.h"
#include "core/memberinfo.h"
#include "core/misc.h"
#include "core/usersetting.h"
#include "core/wait.h"
#include "members/deliveryledger.h"
#include "members/membermanager.h"
#include "protocol/commands/sendchatmsg.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

bool isBlankChar(QChar c) { return c == u' ' || c == u'\t' || c == QChar(0x3000); }

// One member's copy of the message. The command's connect runs on the
// delivery's own thread too, so that one member whose address leads
// nowhere does not hold the others' copies back for its connect limit.
struct Delivery
{
    std::shared_ptr<TQMemberInfo> member;
    TQSendChatMsgCommand command;
    std::thread thread;
    // Set by the delivery's thread as its last act and polled by deliver(), so the command's
    // result is read only after the command has ended.
    std::atomic<bool> done{false};

    // Destroying a std::thread that is still joinable ends the program, so the join is needed. It
    // also keeps the command and member alive until the thread has stopped using them.
    ~Delivery()
    {
        if (thread.joinable())
            thread.join();
    }
};

void start(Delivery &d, const TQChatMsg &msg)
{
    // The message is copied into the thread, but the Delivery is held by reference: it must keep
    // its address until the join.
    d.thread = std::thread([&d, msg] {
        d.command.begin(d.member->memberIp(), quint32(TQConfig::sharingPort()), msg.fromPersonId,
                        msg.fromPersonName, msg.fromPersonIp, msg.toPersonIds, msg.toPersonNames, msg.toPersonIps,
                        msg.sendDate, msg.text, d.member->memberId());
        d.command.waitForEnd();
        d.done = true;
    });
}

} // namespace

int TQChatSender::waitMs() { return TQConfig::protocolTimeoutMs(WaitMs); }

bool TQChatSender::isBlank(const QString &text)
{
    // Cuts by moving two indexes inward. For two spaces, from reaches 2 and meets to, so the text
    // is blank. A line break is not a blank here, so a text of one line break counts as content.
    qsizetype from = 0, to = text.size();
    while (from < to && isBlankChar(text[from]))
        ++from;
    while (to > from && isBlankChar(text[to - 1]))
        --to;
    return from == to;
}

std::optional<TQChatSender::MemberList> TQChatSender::refreshMembers(const MemberList &members, qsizetype *unknownAt)
{
    MemberList out;
    // Stops at the first member that can't be reached; unknownAt is written only in that case.
    for (qsizetype i = 0; i < members.size(); ++i) {
        const auto &m = members[i];
        if (auto current = TQMemberManager::findByMemberId(m->memberId())) {
            out << current;
        } else if (!m->memberIp().isEmpty()) {
            out << m;
        } else {
            if (unknownAt)
                *unknownAt = i;
            return std::nullopt;
        }
    }
    return out;
}

TQChatMsg TQChatSender::makeMessage(const QString &text, const MemberList &members, const QDateTime &now)
{
    TQChatMsg msg;
    msg.text = text;
    msg.sendDate = QString::number(TQMisc::toWinFileTime(now));
    msg.fromPersonId = TQUserSetting::userId().value_or(QString());
    msg.fromPersonName = TQUserSetting::userName();
    msg.fromPersonIp = TQGlobalData::sharedManager()->listenIp();
    // The three lists are filled in the same order, so position n in each names the same member. A
    // member without an address still takes its place as an empty piece.
    QStringList ids, ips, names;
    for (const auto &m : members) {
        ids << m->memberId();
        ips << m->memberIp();
        names << m->memberName();
    }
    msg.toPersonIds = ids.join(u';');
    msg.toPersonIps = ips.join(u';');
    msg.toPersonNames = names.join(u';');
    return msg;
}

QList<qsizetype> TQChatSender::deliver(const TQChatMsg &msg, const MemberList &members)
{
    // Held by pointer because the threads keep references to the deliveries, which must not move
    // when the vector grows.
    std::vector<std::unique_ptr<Delivery>> deliveries;
    for (const auto &m : members) {
        deliveries.push_back(std::make_unique<Delivery>());
        deliveries.back()->member = m;
    }
    for (auto &d : deliveries)
        start(*d, msg);

    // The pauses count, not the clock: a round ends after waitMs() of them.
    const int limit = waitMs();
    // One budget for the whole round, not one per member: with a limit of 60000, a first member
    // that takes 20000 leaves 40000 for all the others.
    int paused = 0;
    for (auto &d : deliveries) {
        while (!d->done && paused < limit && !TQWait::finished()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            paused += 10;
        }
    }
    QList<qsizetype> failed;
    for (size_t i = 0; i < deliveries.size(); ++i) {
        Delivery &d = *deliveries[i];
        // A command still talking when the wait is over has not been
        // confirmed: its member counts among those that did not get it.
        const bool confirmed = d.done && d.command.lastError() == 0;
        // Asked to stop now, because the vector's end joins this thread and would otherwise wait
        // for the command to run its course.
        if (!d.done)
            d.command.setCancel(true);
        if (!confirmed)
            failed << qsizetype(i);
    }
    return failed; // the deliveries join their threads as they go
}

TQChatSender::Outcome TQChatSender::send(const MemberList &members, const QString &text)
{
    Outcome outcome;
    const auto refreshed = refreshMembers(members);
    if (!refreshed) {
        TQAlert::error(QT_TRANSLATE_NOOP("core", "エラー"),
                       QT_TRANSLATE_NOOP("core", "通信エラーが発生しました。\nメンバーと応答が取れなくなっている可能性があります。"),
                       QStringLiteral("OK"));
        outcome.result = Result::Unknown;
        return outcome;
    }
    outcome.members = *refreshed;
    if (isBlank(text)) {
        outcome.result = Result::Blank;
        return outcome;
    }
    outcome.message = makeMessage(text, outcome.members, QDateTime::currentDateTime());

    // Comes after the checks for unknown members and blank text, so neither of those outcomes
    // stores anything.
    const TQDeliveryLedger::ChatSent sent = TQDeliveryLedger::sendChat(outcome.message, outcome.members);
    outcome.message.recordId = sent.chatMsgId;
    outcome.deliveries = sent.deliveries;
    // Every state other than Delivered puts the name on the list, and a single name is enough to
    // make the result Queued.
    for (const TQDeliveryObject &d : sent.deliveries)
        if (d.state != TQDeliveryLedger::Delivered)
            outcome.failedNames << d.memberName;
    outcome.result = outcome.failedNames.isEmpty() ? Result::Sent : Result::Queued;
    return outcome;
}

QStringList TQChatSender::deliverAll(const TQChatMsg &msg, const MemberList &members)
{
    MemberList pending = members;
    while (!pending.isEmpty()) {
        const QList<qsizetype> failed = deliver(msg, pending);
        MemberList again;
        QStringList names;
        // The indexes count within this round's pending list, not the original members. If only
        // index 1 of three fails, that member is index 0 in the next round.
        for (qsizetype i : failed) {
            again << pending[i];
            names << pending[i]->memberName();
        }
        pending = again;
        if (pending.isEmpty())
            break;
        TQLog::info(QStringLiteral("chat message not confirmed by %1").arg(names.join(QStringLiteral(", "))));
        // Once the wait is finished the question is not asked, and the names still missing are
        // returned as they are.
        if (TQWait::finished() || onFrontEnd([names](TQFrontEnd *f) { return f->chatResendQuestion(names); }) != TQAlertAnswer::Default)
            return names;
    }
    return {};
}
