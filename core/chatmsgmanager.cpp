#include "core/chatmsgmanager.h"

#include "core/chatnotifier.h"
#include "core/notifierhome.h"

#include "core/exception.h"
#include "core/frontend.h"
#include "core/globaldata.h"
#include "core/log.h"
#include "core/mainthread.h"
#include "core/usersetting.h"
#include "core/chatwindowcontroller.h"
#include "core/memberinfo.h"

#include <QHash>
#include <QMutex>
#include <algorithm>

namespace {

const QString dataAccessError = QStringLiteral("data access error");

struct Manager
{
    QMutex storeLock;
    QMutex windowLock; // the maps below; normally only the main thread takes it
    QHash<QString, TQChatWindowController *> chatWindowDict;
    QHash<QString, int> unreadDict;
    int unreadSummary = 0;
    QHash<QString, TQChatMsg> latestUnread; // by chat key, as unreadDict
    QStringList unreadOrder;                // the keys of unreadDict, latest arrival first
};

QMutex classLock;
Manager *shared = nullptr;

Manager &manager()
{
    TQChatMsgManager::initialize();
    return *shared;
}

QStringList splitList(const QString &joined) { return joined.split(u';', Qt::SkipEmptyParts); }

std::shared_ptr<TQStore> store() { return TQGlobalData::sharedManager()->managedObjectContext(); }

QList<TQChatMsgObject> fetchRecords(const std::optional<QString> &ymd)
{
    QMutexLocker l(&manager().storeLock);
    auto s = store();
    QList<TQChatMsgObject> out;
    QString error;
    if (!s || !s->fetchChatMsgs(ymd, out, &error)) {
        TQLog::error(QStringLiteral("chat msg fetch failed: %1").arg(s ? error : QStringLiteral("no store")));
        throw TQException(dataAccessError, QStringLiteral("fail fetch 'chat msg'."));
    }
    return out;
}

// Window work runs on the main thread when the front end has real windows,
// queued: the thread that stored the message (the sharing server's) never
// waits for the windows.
void onWindowThread(std::function<void()> work)
{
    if (TQFrontEnd::instance()->needsMainThread())
        TQMainThread::post(std::move(work));
    else
        work();
}

TQChatMsg messageOf(const TQChatMsgObject &r)
{
    TQChatMsg msg;
    msg.fromPersonId = r.fromPersonId;
    msg.fromPersonName = r.fromPersonName;
    msg.toPersonIds = r.toPersonId;
    msg.toPersonNames = r.toPersonName;
    msg.text = r.text;
    msg.sendDate = r.sendDate;
    msg.recordId = r.id;
    return msg;
}

QList<std::shared_ptr<TQMemberInfo>> membersOf(const TQChatMsg &msg)
{
    const QString self = TQUserSetting::userId().value_or(QString());
    const QStringList ids = msg.toPersonIds.split(u';');
    const QStringList ips = msg.toPersonIps.split(u';');
    const QStringList names = msg.toPersonNames.split(u';');
    QList<std::shared_ptr<TQMemberInfo>> members;
    const auto make = [](const QString &id, const QString &ip, const QString &name) {
        auto m = std::make_shared<TQMemberInfo>();
        m->setMemberId(id);
        m->setMemberIp(ip);
        m->setMemberName(name);
        return m;
    };
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (ids[i].isEmpty() || ids[i] == self)
            continue;
        members << make(ids[i], ips.value(i), names.value(i));
    }
    members << make(msg.fromPersonId, msg.fromPersonIp, msg.fromPersonName);
    return members;
}

} // namespace

void TQChatMsgManager::initialize()
{
    QMutexLocker l(&classLock);
    if (!shared)
        shared = new Manager;
}

QString TQChatMsgManager::makeChatKey(const QStringList &ids)
{
    QStringList sorted = ids;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseSensitive) < 0; });
    return sorted.join(u';');
}

QString TQChatMsgManager::chatKeyOf(const TQChatMsg &msg)
{
    return makeChatKey(QStringList{msg.fromPersonId} + splitList(msg.toPersonIds));
}

QString TQChatMsgManager::dayKey(const QDate &date) { return date.toString(QStringLiteral("yyyyMMdd")); }

QString TQChatMsgManager::dayKey(const QDateTime &moment) { return dayKey(moment.toLocalTime().date()); }

qint64 TQChatMsgManager::addMsg(const TQChatMsg &msg) { return add(msg, dayKey(QDate::currentDate())); }

bool TQChatMsgManager::isStored(const TQChatMsg &msg)
{
    Manager &m = manager();
    QMutexLocker l(&m.storeLock);
    auto s = store();
    QList<TQChatMsgObject> found;
    QString error;
    if (!s || !s->fetchChatMsgsSent(msg.fromPersonId, msg.sendDate, found, &error)) {
        TQLog::error(QStringLiteral("chat msg fetch failed: %1").arg(s ? error : QStringLiteral("no store")));
        throw TQException(dataAccessError, QStringLiteral("fail fetch 'chat msg'."));
    }
    const QString suffix = u'-' + chatKeyOf(msg);
    for (const TQChatMsgObject &r : found)
        if (r.text == msg.text && r.ymd.endsWith(suffix) && r.ymd.size() == 8 + suffix.size())
            return true;
    return false;
}

qint64 TQChatMsgManager::add(const TQChatMsg &msg, const QString &dayKey)
{
    Manager &m = manager();
    QMutexLocker l(&m.storeLock);
    TQChatMsgObject record{0, dayKey + u'-' + chatKeyOf(msg), msg.fromPersonId, msg.fromPersonName,
                           msg.toPersonIds, msg.toPersonNames, msg.text, msg.sendDate};
    auto s = store();
    QString error;
    if (!s || !s->insertChatMsg(record, &error)) {
        TQLog::error(QStringLiteral("chat msg insert failed: %1").arg(s ? error : QStringLiteral("no store")));
        throw TQException(dataAccessError, QStringLiteral("fail insert 'chat msg'."));
    }
    // Outside the store lock: a receiver on this thread may read the store.
    l.unlock();
    TQChatMsg stored = msg;
    stored.recordId = record.id;
    Q_EMIT notifier()->messageStored(chatKeyOf(msg), dayKey, stored);
    return record.id;
}

QList<TQChatMsgObject> TQChatMsgManager::fetch(const QString &ymd) { return fetchRecords(ymd); }

QList<TQChatMsgObject> TQChatMsgManager::fetchAll() { return fetchRecords(std::nullopt); }

QList<TQChatMsg> TQChatMsgManager::findByDate(const QDate &date, const QString &chatKey)
{
    QList<TQChatMsg> out;
    for (const TQChatMsgObject &r : fetch(dayKey(date) + u'-' + chatKey))
        out << messageOf(r);
    return out;
}

QList<TQChatHistory> TQChatMsgManager::findHistory()
{
    QStringList order;
    QHash<QString, TQChatMsgObject> latest;
    for (const TQChatMsgObject &r : fetchAll()) {
        if (r.ymd.size() <= 9)
            continue;
        const QString key = r.ymd.mid(9);
        auto it = latest.find(key);
        if (it == latest.end()) {
            order << key;
            latest.insert(key, r);
        } else if (r.sendDate.compare(it->sendDate, Qt::CaseSensitive) > 0) {
            *it = r;
        }
    }
    const QString self = TQUserSetting::userId().value_or(QString());
    QList<TQChatHistory> out;
    for (const QString &key : order) {
        const TQChatMsgObject &r = latest[key];
        const QStringList ids = QStringList{r.fromPersonId} + r.toPersonId.split(u';');
        const QStringList names = QStringList{r.fromPersonName} + r.toPersonName.split(u';');
        QStringList toIds, toNames;
        for (qsizetype i = 0; i < ids.size(); ++i) {
            if (ids[i] == self || ids[i].isEmpty())
                continue;
            toIds << ids[i];
            toNames << names.value(i);
        }
        out << TQChatHistory{r.sendDate, key, toIds.join(u';'), toNames.join(u';')};
    }
    return out;
}

QList<TQChatMsg> TQChatMsgManager::findConversation(const QString &chatKey, const std::optional<QDateTime> &first,
                                                   const QDateTime &now)
{
    const QDate last = now.addSecs(86400).toLocalTime().date();
    const QDate from = (first ? *first : now).toLocalTime().date();
    QList<TQChatMsg> out;
    if (!from.isValid() || !last.isValid() || from > last)
        return out;
    // The first day comes from a sending time that another member wrote;
    // one from centuries ago must not cost a store query per day.
    if (from.daysTo(last) > MaxDaysQueried) {
        const QString suffix = u'-' + chatKey, low = dayKey(from), high = dayKey(last);
        for (const TQChatMsgObject &r : fetchAll()) {
            const QString day = r.ymd.left(8);
            if (r.ymd.size() == 9 + chatKey.size() && r.ymd.endsWith(suffix) && day >= low && day <= high)
                out << messageOf(r);
        }
    } else {
        for (QDate day = from; day <= last; day = day.addDays(1))
            out += findByDate(day, chatKey);
    }
    sortMessages(out);
    return out;
}

void TQChatMsgManager::sortMessages(QList<TQChatMsg> &messages)
{
    std::stable_sort(messages.begin(), messages.end(), [](const TQChatMsg &a, const TQChatMsg &b) {
        const int byTime = a.sendDate.compare(b.sendDate, Qt::CaseSensitive);
        if (byTime != 0)
            return byTime < 0;
        return a.fromPersonId.compare(b.fromPersonId, Qt::CaseSensitive) < 0;
    });
}

namespace {
void countUnread(const QString &key, const TQChatMsg &msg)
{
    Manager &m = manager();
    int count = 0, total = 0;
    {
        QMutexLocker l(&m.windowLock);
        total = ++m.unreadSummary;
        count = ++m.unreadDict[key];
        m.latestUnread.insert(key, msg);
        m.unreadOrder.removeOne(key);
        m.unreadOrder.prepend(key);
    }
    Q_EMIT TQChatMsgManager::notifier()->unreadChanged(key, count, total);
    TQChatMsgManager::displayBadge();
}
} // namespace

void TQChatMsgManager::messageArrivalNotification(const TQChatMsg &msg)
{
    if (isStored(msg)) {
        TQLog::info(QStringLiteral("chat message from %1 of %2 arrived again; kept once")
                        .arg(msg.fromPersonId, msg.sendDate));
        return;
    }
    addMsg(msg);
    const QString key = chatKeyOf(msg);
    Q_EMIT notifier()->messageArrived(key, msg);
    onWindowThread([msg, key] {
        if (TQChatWindowController *window = findWindorController(key)) {
            window->onMessage(msg);
            if (window->isMiniaturized())
                countUnread(key, msg);
            return;
        }
        if (openedWindow().size() >= MaxArrivalWindows) {
            countUnread(key, msg);
            return;
        }
        TQChatWindowController *window = TQFrontEnd::instance()->newChatWindow(membersOf(msg), key);
        if (!window)
            return;
        startChatNotification(window, key);
        window->showWindow();
    });
}

void TQChatMsgManager::startChatNotification(TQChatWindowController *controller, const QString &key)
{
    Manager &m = manager();
    QMutexLocker l(&m.windowLock);
    m.chatWindowDict.insert(key, controller);
}

void TQChatMsgManager::endChatNotification(TQChatWindowController *controller, const QString &key)
{
    Manager &m = manager();
    QMutexLocker l(&m.windowLock);
    m.chatWindowDict.remove(key);
}

void TQChatMsgManager::chatWindowActivateNotification(TQChatWindowController *controller, const QString &key)
{
    Manager &m = manager();
    int total = 0;
    {
        QMutexLocker l(&m.windowLock);
        auto it = m.unreadDict.find(key);
        if (it == m.unreadDict.end())
            return;
        m.unreadSummary -= *it;
        m.unreadDict.erase(it);
        m.latestUnread.remove(key);
        m.unreadOrder.removeOne(key);
        total = qMax(0, m.unreadSummary);
    }
    Q_EMIT notifier()->unreadChanged(key, 0, total);
    displayBadge();
}

TQChatWindowController *TQChatMsgManager::findWindorController(const QString &key)
{
    Manager &m = manager();
    QMutexLocker l(&m.windowLock);
    return m.chatWindowDict.value(key, nullptr);
}

QList<TQChatWindowController *> TQChatMsgManager::openedWindow()
{
    Manager &m = manager();
    QMutexLocker l(&m.windowLock);
    return m.chatWindowDict.values();
}

int TQChatMsgManager::unreadSummary()
{
    Manager &m = manager();
    QMutexLocker l(&m.windowLock);
    return m.unreadSummary;
}

int TQChatMsgManager::unreadCount(const QString &key)
{
    Manager &m = manager();
    QMutexLocker l(&m.windowLock);
    return m.unreadDict.value(key, 0);
}

QList<TQUnreadConversation> TQChatMsgManager::unreadConversations()
{
    Manager &m = manager();
    QMutexLocker l(&m.windowLock);
    QList<TQUnreadConversation> out;
    for (const QString &key : m.unreadOrder)
        out << TQUnreadConversation{key, m.unreadDict.value(key), m.latestUnread.value(key)};
    return out;
}

void TQChatMsgManager::displayBadge()
{
    Manager &m = manager();
    QString text;
    {
        QMutexLocker l(&m.windowLock);
        if (m.unreadSummary < 1)
            m.unreadSummary = 0;
        else
            text = QString::number(m.unreadSummary);
    }
    onWindowThread([text] { TQFrontEnd::instance()->setBadgeText(text); });
}

TQChatNotifier *TQChatMsgManager::notifier()
{
    static TQChatNotifier *shared = tqMakeNotifier<TQChatNotifier>();
    return shared;
}

void TQChatMsgManager::resetForTesting()
{
    Manager &m = manager();
    QMutexLocker l(&m.windowLock);
    m.chatWindowDict.clear();
    m.unreadDict.clear();
    m.unreadSummary = 0;
    m.latestUnread.clear();
    m.unreadOrder.clear();
}
