/*
 * Prints what the store holds: the list of past conversations, the messages of one of them, or the
 * deliveries still waiting. The command messages checks the options, opens the store and then
 * picks one of the three listing functions, which share the global object context and so must not
 * run before it is set. Each prints tab-separated lines or, with --json, one object per entry.
 * Errors thrown while reading are caught in one place, in messages.
 */
#include "tools/cli/clicommands.h"

#include "core/chatmsgmanager.h"
#include "core/config.h"
#include "core/exception.h"
#include "core/globaldata.h"
#include "core/misc.h"
#include "core/printable.h"
#include "core/store.h"
#include "members/deliveryledger.h"
#include "tools/cli/cli.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <algorithm>
#include <QCoreApplication>

namespace {

using TQCli::err;
using TQCli::out;

// sendDate is a Windows file time in decimal. Text that is not a number gives "-", so a damaged
// entry still gets its line.
QString timeText(const QString &sendDate, const QString &format)
{
    bool ok = false;
    const quint64 wire = sendDate.toULongLong(&ok);
    return ok ? TQMisc::fromWinFileTime(wire).toLocalTime().toString(format) : QStringLiteral("-");
}

// Digits and length alone would let 20240230 through; the conversion to a date refuses it, as
// February has no 30th.
bool isDayKey(const QString &day)
{
    return day.size() == 8 && std::all_of(day.begin(), day.end(), [](QChar c) { return c.isDigit(); })
           && QDate::fromString(day, QStringLiteral("yyyyMMdd")).isValid();
}

// The past conversations, latest first.
int listConversations(bool json)
{
    QList<TQChatHistory> history = TQChatMsgManager::findHistory();
    // The dates are compared as text, which follows the order of time as long as they have the
    // same number of digits. The stable sort keeps entries with equal times in the order
    // findHistory gave.
    std::stable_sort(history.begin(), history.end(), [](const TQChatHistory &a, const TQChatHistory &b) {
        return a.sendDate.compare(b.sendDate, Qt::CaseSensitive) > 0;
    });
    for (const TQChatHistory &h : history)
        if (json)
            TQCli::json({{QStringLiteral("key"), h.chatKey}, {QStringLiteral("time"), h.sendDateText()},
                         {QStringLiteral("members"), h.toNames}});
        else
            out(QStringLiteral("%1\t%2\t%3").arg(tqPrintableLine(h.chatKey), h.sendDateText(), tqPrintableLine(h.toNames)));
    return TQCli::Ok;
}

// One conversation's messages, day by day (one day with `only`).
int listMessages(const QString &chatKey, const QString &only, bool json)
{
    // Keys are yyyyMMdd, so the map's own order is the order of the days, oldest first.
    QMap<QString, QList<TQChatMsg>> byDay;
    const QString suffix = u'-' + chatKey;
    if (!only.isEmpty()) {
        byDay[only] = TQChatMsgManager::findByDate(QDate::fromString(only, QStringLiteral("yyyyMMdd")), chatKey);
    } else {
        // ymd holds the day, a "-" and the conversation's key, 9 characters plus the key. For key
        // "b", "20240305-b" fits with 10 characters, while "20240305-a-b" has the same ending but
        // 12 and belongs to another conversation.
        for (const TQChatMsgObject &r : TQChatMsgManager::fetchAll())
            if (r.ymd.size() == 9 + chatKey.size() && r.ymd.endsWith(suffix))
                byDay[r.ymd.left(8)];
        for (auto it = byDay.begin(); it != byDay.end(); ++it)
            it.value() = TQChatMsgManager::findByDate(QDate::fromString(it.key(), QStringLiteral("yyyyMMdd")), chatKey);
    }
    for (auto it = byDay.begin(); it != byDay.end(); ++it) {
        QList<TQChatMsg> messages = it.value();
        // A day without messages gets no heading. Asking with --day for such a day prints nothing
        // and still returns Ok.
        if (messages.isEmpty())
            continue;
        TQChatMsgManager::sortMessages(messages);
        const QDate day = QDate::fromString(it.key(), QStringLiteral("yyyyMMdd"));
        if (json) {
            // Each object repeats the day, which the text output gives once in its "==" heading,
            // so every JSON line can be read alone.
            for (const TQChatMsg &m : messages)
                TQCli::json({{QStringLiteral("day"), day.toString(Qt::ISODate)},
                             {QStringLiteral("time"), timeText(m.sendDate, QStringLiteral("yyyy-MM-ddTHH:mm:ss"))},
                             {QStringLiteral("sender_id"), m.fromPersonId},
                             {QStringLiteral("sender_name"), m.fromPersonName},
                             {QStringLiteral("text"), m.text}});
            continue;
        }
        out(QStringLiteral("== %1").arg(day.toString(QStringLiteral("yyyy/MM/dd"))));
        for (const TQChatMsg &m : messages)
            out(QStringLiteral("%1\t%2\t%3\t%4")
                    .arg(timeText(m.sendDate, QStringLiteral("yyyy/MM/dd HH:mm:ss")), tqPrintableLine(m.fromPersonId),
                         tqPrintableLine(m.fromPersonName), tqPrintableLine(m.text)));
    }
    return TQCli::Ok;
}

// What waits for a member, oldest first.
int listPending(bool json)
{
    // Keyed by the outbox entry, because one message can wait for several members and its text
    // need be fetched only once.
    QHash<qint64, QString> what; // chat entries: the message's text
    for (const TQDeliveryObject &d : TQDeliveryLedger::pending()) {
        // A delivery whose outbox entry is gone has no kind or time to show and is passed over.
        const std::optional<TQOutboxObject> o = TQDeliveryLedger::outbox(d.outboxId);
        if (!o)
            continue;
        QString item;
        if (o->kind == QLatin1String("chat")) {
            // Tested with contains and not by looking for an empty text: a message whose record no
            // longer exists is kept as an empty string and is not looked up again.
            if (!what.contains(o->id)) {
                std::optional<TQChatMsgObject> record;
                TQGlobalData::sharedManager()->managedObjectContext()->fetchChatMsg(o->chatMsgId, record);
                what.insert(o->id, record ? record->text : QString());
            }
            item = what.value(o->id);
        } else {
            // Entries of other kinds show the delivery's own item, or the word notice if it has
            // none.
            item = d.item.isEmpty() ? QStringLiteral("notice") : d.item;
        }
        const QDateTime since = QDateTime::fromString(o->createdAt, Qt::ISODateWithMs).toLocalTime();
        if (json) {
            TQCli::json({{QStringLiteral("since"), since.toString(Qt::ISODate)},
                         {QStringLiteral("member_id"), d.memberId},
                         {QStringLiteral("member_name"), d.memberName},
                         {QStringLiteral("item"), item},
                         {QStringLiteral("state"), d.state},
                         {QStringLiteral("error"), d.error}});
            continue;
        }
        out(since.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) + u'\t' + tqPrintableLine(d.memberId) + u'\t'
            + tqPrintableLine(d.memberName) + u'\t' + tqPrintableLine(item) + u'\t' + d.state + u'\t'
            + tqPrintableLine(d.error));
    }
    return TQCli::Ok;
}

} // namespace

// Without arguments it lists conversations, with a key that conversation's messages, with
// --pending what waits. The combinations that make no sense are refused before the store is
// touched.
int TQCliCommands::messages(const TQCliArgs &args)
{
    if (args.positional.size() > 1) {
        err(QCoreApplication::translate("velmora-cli", "velmora-cli messages: 会話のキーはひとつまでです（--help を見てください）"));
        return TQCli::Usage;
    }
    const QString day = args.value(QStringLiteral("--day"));
    // Asks whether the option was given, not whether day is filled, so that --day with an empty
    // value is refused as well: isDayKey wants eight digits.
    if (args.values.contains(QStringLiteral("--day")) && (!isDayKey(day) || args.positional.isEmpty())) {
        err(QCoreApplication::translate("velmora-cli", "velmora-cli messages: --day には YYYYMMDD と会話のキーが要ります"));
        return TQCli::Usage;
    }
    if (args.has(QStringLiteral("--pending")) && (!args.positional.isEmpty() || args.values.contains(QStringLiteral("--day")))) {
        err(QCoreApplication::translate("velmora-cli", "velmora-cli messages: --pending には会話のキーを付けません"));
        return TQCli::Usage;
    }
    // Must come before the store's path is worked out below, so that the check for the file and
    // the opening both look in the directory given.
    if (args.values.contains(QStringLiteral("--data")))
        TQConfig::set(TQConfig::DataDir, args.value(QStringLiteral("--data")));
    // Reading must not leave an empty store behind where there was none.
    const QString file = QDir(TQStore::applicationFilesDirectory()).filePath(QString::fromLatin1(TQStore::FileName));
    if (!QFileInfo(file).isFile()) {
        err(QCoreApplication::translate("velmora-cli", "velmora-cli messages: %1 に保存データがありません").arg(file));
        return TQCli::Failed;
    }
    TQGlobalData::sharedManager()->setManagedObjectContext(TQStore::managedObjectContext());
    if (!TQGlobalData::sharedManager()->managedObjectContext()) {
        err(QCoreApplication::translate("velmora-cli", "velmora-cli messages: %1 の保存データを開けません").arg(file));
        return TQCli::Failed;
    }
    // The listing functions leave TQException to this handler. Lines printed before the error stay
    // on the output, so a script has to look at the exit status too.
    try {
        const bool json = args.has(QStringLiteral("--json"));
        if (args.has(QStringLiteral("--pending")))
            return listPending(json);
        // Without --day, day is empty, which listMessages takes as all days.
        return args.positional.isEmpty() ? listConversations(json) : listMessages(args.positional.first(), day, json);
    } catch (const TQException &e) {
        err(QStringLiteral("velmora-cli messages: %1").arg(e.reason()));
        return TQCli::Failed;
    }
}
