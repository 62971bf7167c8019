#include "members/membermanager.h"

#include "core/config.h"
#include "core/globaldata.h"
#include "core/log.h"
#include "core/serverproxy.h"
#include "core/usersetting.h"
#include "device/netapi.h"
#include "members/memberinfo.h"
#include "protocol/commands/getmemberinfo.h"

#include <algorithm>
#include <list>
#include <atomic>
#include <chrono>
#include <thread>

namespace {
QRecursiveMutex registryLock;
QList<std::shared_ptr<TQMemberInfo>> members;
std::atomic<int> singleMemberChecks{10000};

QList<std::shared_ptr<TQMemberInfo>> snapshot()
{
    QMutexLocker l(&registryLock);
    return members;
}

std::shared_ptr<TQMemberInfo> findLocked(const QString &memberId)
{
    for (const auto &m : members)
        if (m->memberId() == memberId)
            return m;
    return nullptr;
}
} // namespace

void TQMemberManager::add(const TQMemberInfo &member)
{
    QMutexLocker l(&registryLock);
    if (findLocked(member.memberId()))
        return;
    const auto own = TQUserSetting::userId();
    if (own && member.memberId() == *own)
        return;
    members.append(std::make_shared<TQMemberInfo>(member));
}

void TQMemberManager::replace(const TQMemberInfo &member)
{
    QMutexLocker l(&registryLock);
    if (const auto known = findLocked(member.memberId())) {
        known->setMemberId(member.memberId());
        known->setMemberIp(member.memberIp());
        known->setMemberName(member.memberName());
        known->setTabColor(member.tabColor());
        known->setOnline(member.online());
        known->setSoftType(member.softType());
        known->setDiskTotalSize(member.diskTotalSize());
        known->setDiskFreeSize(member.diskFreeSize());
        known->setSignalScale(member.signalScale());
        return;
    }
    members.append(std::make_shared<TQMemberInfo>(member));
}

void TQMemberManager::removeAll()
{
    QMutexLocker l(&registryLock);
    members.clear();
}

std::shared_ptr<TQMemberInfo> TQMemberManager::findByMemberId(const QString &memberId)
{
    for (const auto &m : snapshot())
        if (m->memberId() == memberId)
            return m;
    return nullptr;
}

QList<std::shared_ptr<TQMemberInfo>> TQMemberManager::findAll()
{
    auto list = snapshot();
    for (const auto &m : list)
        m->setChecked(false);
    std::stable_sort(list.begin(), list.end(),
                     [](const auto &a, const auto &b) { return a->compare(b.get()) < 0; });
    return list;
}

QList<std::shared_ptr<TQMemberInfo>> TQMemberManager::findOnlineMember()
{
    QList<std::shared_ptr<TQMemberInfo>> online;
    for (const auto &m : snapshot()) {
        if (!m->online())
            continue;
        m->setChecked(false);
        online.append(m);
    }
    return online;
}

void TQMemberManager::getAllZuvoMembers()
{
    removeAll();
    TQGlobalData *g = TQGlobalData::sharedManager();
    const QString gatewayIp = g->gatewayIp();
    if (gatewayIp.isEmpty())
        return;
    QStringList addresses;
    const std::atomic<bool> cancel{false};
    if (!TQNetApi().getAllIPsInVelmoraNet(g->softType(), gatewayIp, addresses, &cancel))
        return;
    const QString listenIp = g->listenIp();
    addresses.removeAll(listenIp);
    TQServerProxy *proxy = TQServerProxy::sharedManager();
    for (const QString &address : addresses) {
        proxy->deleteRouteItem(address);
        proxy->addRouteItem(address, gatewayIp);
    }
    const quint32 port = quint32(TQConfig::sharingPort());
    std::list<std::unique_ptr<TQGetMemberInfoCommand>> pending;
    for (const QString &address : addresses) {
        auto command = std::make_unique<TQGetMemberInfoCommand>();
        command->begin(address, port);
        pending.push_back(std::move(command));
    }
    while (!pending.empty()) {
        for (auto it = pending.begin(); it != pending.end();) {
            if (!(*it)->isEnd()) {
                ++it;
                continue;
            }
            if ((*it)->lastError() == 0 && (*it)->memberInfo())
                add(*(*it)->memberInfo());
            it = pending.erase(it);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    TQLog::info(QStringLiteral("members found: %1 of %2 addresses").arg(snapshot().size()).arg(addresses.size()));
}

std::shared_ptr<TQMemberInfo> TQMemberManager::getZuvoMember(const QString &ipAddress)
{
    auto command = std::make_unique<TQGetMemberInfoCommand>();
    command->begin(ipAddress, quint32(TQConfig::sharingPort()));
    const int checks = singleMemberChecks;
    for (int i = 0; i < checks && !command->isEnd(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!command->isEnd()) {
        // The conversation looks at its cancel flag while it waits, so it
        // ends at once.
        command->setCancel(true);
        command->waitForEnd();
        return nullptr;
    }
    if (command->lastError() != 0 || !command->memberInfo())
        return nullptr;
    replace(*command->memberInfo());
    return findByMemberId(command->memberInfo()->memberId());
}

void TQMemberManager::setSingleMemberChecksForTesting(int checks)
{
    singleMemberChecks = checks;
}
