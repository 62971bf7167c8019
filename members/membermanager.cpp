/*
 * Keeps the shared list of known members and fills it by asking addresses on the device's network.
 * Adding or emptying publishes a whole new list, while an update writes into the existing record;
 * the notifier then hears of it. Discovery empties the registry, sets a route for each address,
 * probes them all in parallel and passes good answers to add(), whereas asking a single member
 * goes through replace(). A separate set of addresses, with its own lock, remembers which silent
 * members were already reported.
 */
#include "members/membermanager.h"

#include "members/membernotifier.h"
#include "core/notifierhome.h"

#include "core/config.h"
#include "core/globaldata.h"
#include "core/serverproxy.h"
#include "core/usersetting.h"
#include "device/netapi.h"
#include "core/memberdirectory.h"
#include "core/memberinfo.h"
#include "protocol/commands/getmemberinfo.h"

#include "core/alert.h"
#include "core/translation.h"

#include <QMutex>
#include <QSet>
#include <QRecursiveMutex>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// Routes go through the data-sharing service, which owns the routing table.
class TQServiceRoutes : public TQMemberRouteService
{
public:
    int deleteRouteItem(const QString &ipAddress) override
    {
        return TQServerProxy::sharedManager()->deleteRouteItem(ipAddress);
    }
    int addRouteItem(const QString &ipAddress, const QString &gateway) override
    {
        return TQServerProxy::sharedManager()->addRouteItem(ipAddress, gateway);
    }
};

using MemberList = TQMemberManager::MemberList;

struct Registry
{
    // Held by a change from its first lookup until its signal is out. It has to be recursive:
    // add(), replace() and removeAll() call instance() while holding it, and the first such call
    // locks it again.
    QRecursiveMutex classLock;
    // Guards only the hand-over of the published list, never a walk of it.
    QMutex publishLock;
    // Starts as an empty list, not a null pointer, so the result of published() can be
    // dereferenced without a check.
    std::shared_ptr<const MemberList> members = std::make_shared<const MemberList>();
    std::atomic<TQMemberRouteService *> routes{nullptr};
};

Registry &registry()
{
    // Allocated once and not deleted, so the locks and the list stay usable for threads or static
    // destructors that run late at exit.
    static Registry *r = new Registry;
    return *r;
}

// Copies only the pointer under the lock. The caller's copy keeps that list alive even if
// publish() swaps in another one meanwhile, so it has to be held for as long as the list is
// walked.
std::shared_ptr<const MemberList> published()
{
    Registry &r = registry();
    QMutexLocker locker(&r.publishLock);
    return r.members;
}

void publish(MemberList list)
{
    Registry &r = registry();
    // The new list is built before the lock is taken, so readers wait only for the pointer swap.
    auto next = std::make_shared<const MemberList>(std::move(list));
    QMutexLocker locker(&r.publishLock);
    r.members = std::move(next);
}

TQMemberSnapshot snapshotOf(const TQMemberInfo &member) { return std::make_shared<const TQMemberInfo>(member); }

// The fields replace() takes over, compared as replace() sets them.
bool sameValues(const TQMemberInfo &a, const TQMemberInfo &b)
{
    return a.memberIp() == b.memberIp() && a.memberName() == b.memberName() && a.tabColor() == b.tabColor()
           && a.online() == b.online() && a.softType() == b.softType() && a.diskTotalSize() == b.diskTotalSize()
           && a.diskFreeSize() == b.diskFreeSize() && a.signalScale() == b.signalScale();
}

// With no user id set, or an empty one, nobody counts as the own user and add() refuses no one on
// this ground.
bool isOwnUser(const QString &memberId)
{
    const auto me = TQUserSetting::userId();
    return me && !me->isEmpty() && *me == memberId;
}

constexpr int PollIntervalMs = 10;
// 10,000 checks with 10 ms of sleep between them give a member at least 100 seconds after begin()
// has returned.
constexpr int SingleMemberChecks = 10000;

// One address being asked during discovery. begin() connects before it
// returns (up to the connect limit), so each is started on a thread of its
// own: addresses that do not answer then cost one connect limit in all,
// not one each.
struct Probe
{
    std::unique_ptr<TQGetMemberInfoCommand> command = std::make_unique<TQGetMemberInfoCommand>();
    std::thread starter;
    bool collected = false;

    Probe() = default;
    ~Probe()
    {
        // Destroying a joinable std::thread ends the program, and the thread still uses command.
        // The join in the destructor body runs before either member is destroyed.
        if (starter.joinable())
            starter.join();
    }
};

} // namespace

// The object carries no state; the call matters for its side effect. The first one installs the
// reader through which the member directory gets its data, and that reader hands out copies, so
// changes made there do not reach the registry's records.
TQMemberManager *TQMemberManager::instance()
{
    static TQMemberManager *shared = [] {
        QMutexLocker locker(&registry().classLock);
        // Whoever enters the registry enters through here first.
        TQMemberDirectory::install([] {
            QList<TQMemberDirectory::Member> copies;
            for (const auto &member : *published())
                copies << std::make_shared<const TQMemberInfo>(*member);
            return copies;
        });
        return new TQMemberManager;
    }();
    return shared;
}

void TQMemberManager::add(const TQMemberInfo &member)
{
    const QString id = member.memberId();
    if (id.isEmpty())
        return;
    QMutexLocker locker(&registry().classLock);
    instance();
    if (findByMemberId(id) || isOwnUser(id))
        return;
    // The copied list shares its records with the published one; only the new entry is a new
    // object. Pointers obtained earlier therefore still refer to registered members.
    MemberList list = *published();
    list << std::make_shared<TQMemberInfo>(member);
    publish(std::move(list));
    // Under the class lock, so receivers hear the changes in their order.
    Q_EMIT notifier()->memberAdded(snapshotOf(member));
}

void TQMemberManager::replace(const TQMemberInfo &member)
{
    const QString id = member.memberId();
    if (id.isEmpty())
        return;
    QMutexLocker locker(&registry().classLock);
    instance();
    if (const auto known = findByMemberId(id)) {
        // Must be computed before the setters run, since they overwrite the values being compared.
        // The record is changed in place and no list is published, so whoever already holds this
        // record sees the new values too.
        const bool changed = !sameValues(*known, member);
        known->setMemberId(id);
        known->setMemberIp(member.memberIp());
        known->setMemberName(member.memberName());
        known->setTabColor(member.tabColor());
        known->setOnline(member.online());
        known->setSoftType(member.softType());
        known->setDiskTotalSize(member.diskTotalSize());
        known->setDiskFreeSize(member.diskFreeSize());
        known->setSignalScale(member.signalScale());
        // The monitor asks every few seconds; only a real change is told.
        if (changed)
            Q_EMIT notifier()->memberChanged(snapshotOf(*known));
        return;
    }
    MemberList list = *published();
    list << std::make_shared<TQMemberInfo>(member);
    publish(std::move(list));
    Q_EMIT notifier()->memberAdded(snapshotOf(member));
}

namespace {
QMutex toldLock;
QSet<QString> &toldNotAnswering()
{
    static QSet<QString> told;
    return told;
}
} // namespace

void TQMemberManager::removeAll()
{
    {
        // A fresh registry: a member found quiet again is told again.
        QMutexLocker l(&toldLock);
        toldNotAnswering().clear();
    }
    QMutexLocker locker(&registry().classLock);
    instance();
    // Keeps the old list reachable after the empty one is published, because the ids for the
    // signal are read from it.
    const auto before = published();
    publish({});
    if (before->isEmpty())
        return;
    QStringList ids;
    for (const auto &member : *before)
        ids << member->memberId();
    Q_EMIT notifier()->membersRemoved(ids);
}

// Returns the registry's own record, not a copy; replace() relies on this to update a member by
// writing to the result.
std::shared_ptr<TQMemberInfo> TQMemberManager::findByMemberId(const QString &memberId)
{
    const auto list = published();
    for (const auto &member : *list)
        if (tqEqualText(member->memberId(), memberId))
            return member;
    return nullptr;
}


bool TQMemberManager::tellNotAnswering(const QString &ipAddress, const QString &name)
{
    {
        QMutexLocker l(&toldLock);
        if (toldNotAnswering().contains(ipAddress))
            return false;
        // Entered before the alert is shown, so a second check that finds the same address quiet
        // meanwhile returns false. The lock is released first and is not held while the alert is
        // up.
        toldNotAnswering().insert(ipAddress);
    }
    QString who = name;
    if (who.isEmpty())
        for (const auto &member : *published())
            if (member->memberIp() == ipAddress && !member->memberName().isEmpty())
                who = member->memberName();
    if (who.isEmpty())
        who = ipAddress;
    // Translated before the name goes in: the name is no text of the catalogue.
    TQAlert::error(QT_TRANSLATE_NOOP("core", "エラー"),
                   QT_TRANSLATE_NOOP("core", "通信エラーが発生しました。\nメンバーと応答が取れなくなっている可能性があります。"),
                   QStringLiteral("OK"), {}, {}, TQText(QT_TRANSLATE_NOOP("core", "応答しないメンバー：%1")).arg(who));
    return true;
}

void TQMemberManager::answeredAgain(const QString &ipAddress)
{
    QMutexLocker l(&toldLock);
    toldNotAnswering().remove(ipAddress);
}

TQMemberManager::MemberList TQMemberManager::findAll()
{
    // Sorting works on this copy of the list, so the published order stays as it was. The records
    // are shared, however, and clearing a mark here clears it for every holder.
    MemberList list = *published();
    for (const auto &member : list)
        member->setChecked(false);
    // Members that compare as equal keep their registry order, since the sort is stable.
    std::stable_sort(list.begin(), list.end(),
                     [](const auto &a, const auto &b) { return a->compare(b.get()) < 0; });
    return list;
}

TQMemberManager::MemberList TQMemberManager::findOnlineMember()
{
    MemberList online;
    // Keep the list alive for the whole walk: a range-for over *published()
    // would drop the last reference before the loop starts.
    const auto list = published();
    for (const auto &member : *list) {
        if (!member->online())
            continue;
        member->setChecked(false);
        online << member;
    }
    return online;
}

void TQMemberManager::getAllZuvoMembers()
{
    // Comes before the early returns below, so a missing gateway or a failed address listing
    // leaves the registry empty, not filled with old members.
    removeAll();
    // Told however the discovery ends, also when there was nothing to ask.
    struct Finished
    {
        ~Finished() { Q_EMIT notifier()->discoveryFinished(int(published()->size())); }
    } finished;
    // The object above is declared before the probes and thus destroyed after them: the finished
    // signal goes out once all starter threads are joined, and also when an exception leaves the
    // function.
    TQGlobalData *global = TQGlobalData::sharedManager();
    const QString gateway = global->gatewayIp();
    if (gateway.isEmpty())
        return;
    QStringList addresses;
    const std::atomic<bool> cancel{false};
    if (!TQNetApi().getAllIPsInVelmoraNet(global->softType(), gateway, addresses, &cancel))
        return;
    // This computer's own address is neither routed nor asked.
    addresses.removeAll(global->listenIp());
    TQMemberRouteService *routes = routeService();
    for (const QString &ip : std::as_const(addresses)) {
        // Any earlier route for the address is removed before the one through the current gateway
        // is added. Both result codes are ignored, so an address is probed even if its route could
        // not be set. All routes are in place before the first probe connects.
        routes->deleteRouteItem(ip);
        routes->addRouteItem(ip, gateway);
    }

    const quint32 port = quint32(TQConfig::sharingPort());
    std::vector<Probe> probes(size_t(addresses.size()));
    for (size_t i = 0; i < probes.size(); ++i) {
        TQGetMemberInfoCommand *command = probes[i].command.get();
        // The thread gets its own copy of the address and a plain pointer to the command, which
        // the probe owns until the thread is joined.
        probes[i].starter = std::thread([command, ip = addresses[qsizetype(i)], port] { command->begin(ip, port); });
    }
    // Each sweep collects the probes that have ended since the last one, and the flag keeps a
    // probe from being counted twice. With 5 addresses and 2 ended, pending drops to 3 and the
    // loop sleeps 10 ms before looking again. Failed probes count as collected too, otherwise the
    // loop would not end.
    for (size_t pending = probes.size(); pending > 0;) {
        for (Probe &probe : probes) {
            if (probe.collected || !probe.command->isEnd())
                continue;
            probe.collected = true;
            --pending;
            const auto member = probe.command->memberInfo();
            if (probe.command->lastError() == 0 && member)
                add(*member);
        }
        if (pending > 0)
            QThread::msleep(PollIntervalMs);
    }
}

std::shared_ptr<TQMemberInfo> TQMemberManager::getZuvoMember(const QString &ipAddress)
{
    TQGetMemberInfoCommand command;
    command.begin(ipAddress, quint32(TQConfig::sharingPort()));
    for (int check = 0; !command.isEnd(); ++check) {
        if (check >= SingleMemberChecks)
            return nullptr; // the command is cancelled as it goes
        QThread::msleep(PollIntervalMs);
    }
    const auto member = command.memberInfo();
    if (command.lastError() != 0 || !member)
        return nullptr;
    // The registry takes a copy, so the record returned to the caller is the command's answer;
    // setting a mark on it does not touch the registry.
    replace(*member);
    return member;
}

TQMemberRegistryNotifier *TQMemberManager::notifier()
{
    static TQMemberRegistryNotifier *shared = tqMakeNotifier<TQMemberRegistryNotifier>();
    return shared;
}

// The pointer is stored as it is, so the service must outlive its use here or be replaced with
// nullptr first.
void TQMemberManager::setRouteService(TQMemberRouteService *service) { registry().routes = service; }

TQMemberRouteService *TQMemberManager::routeService()
{
    static TQServiceRoutes viaService;
    // Read once into a local, so the null test and the returned value agree even if another thread
    // sets a service in between.
    TQMemberRouteService *service = registry().routes;
    return service ? service : &viaService;
}
