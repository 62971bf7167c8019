#pragma once

#include <QList>
#include <QString>
#include <memory>

class TQMemberInfo;
class TQMemberRegistryNotifier;

// What discovery needs of the data-sharing service: host routes that make
// each member reachable through the device. Answers as the service does
// (0 done).
class TQMemberRouteService
{
public:
    virtual ~TQMemberRouteService() = default;
    virtual int deleteRouteItem(const QString &ipAddress) = 0;
    virtual int addRouteItem(const QString &ipAddress, const QString &gateway) = 0;
};

// The registry of the members that were found, and their discovery. Class
// operations on one shared list.
//
// Changes (add, replace, removeAll) hold the class lock, which is
// re-entrant. The find operations take no lock of the registry: each change
// publishes a new list, so a reader always walks a whole list, the one of
// before or after a change, never one being rebuilt. The elements are the
// registry's own records; callers may set `checked` on them.
class TQMemberManager
{
public:
    using MemberList = QList<std::shared_ptr<TQMemberInfo>>;

    static TQMemberManager *instance();

    // A copy enters when no member with its id is listed and the id is not
    // this computer's own user's. A record without an id never enters.
    static void add(const TQMemberInfo &member);
    // A listed member with the same id takes the new values except its
    // receive path, drive path and mark; an unknown one enters as a copy
    // (also this computer's own user).
    static void replace(const TQMemberInfo &member);
    static void removeAll();

    static std::shared_ptr<TQMemberInfo> findByMemberId(const QString &memberId);
    // Every member, sorted by compare(), each mark cleared.
    static MemberList findAll();
    // The online members in registry order, each mark cleared.
    static MemberList findOnlineMember();

    // Rebuilds the registry: the addresses on the device's network, each
    // made reachable through the gateway and asked who it is; the answers
    // enter in the order they arrive. Blocks until every member answered or
    // gave up (each by its own time limits). Exceptions of the route
    // service reach the caller.
    static void getAllZuvoMembers();
    // Asks one address; its answer replaces or enters the registry. None
    // when it failed or did not end within 10,000 checks of 10 ms.
    static std::shared_ptr<TQMemberInfo> getZuvoMember(const QString &ipAddress);

    // A member that stopped answering is told once, in an error alert that
    // names it (name, else the registry's name for the address, else the
    // address), however many checks find it quiet, until answeredAgain().
    // True when this call told it.
    static bool tellNotAnswering(const QString &ipAddress, const QString &name = {});
    static void answeredAgain(const QString &ipAddress);

    // Tells every change of the registry (members/membernotifier.h).
    static TQMemberRegistryNotifier *notifier();

    // The route service (not owned); nullptr: the data-sharing service.
    static void setRouteService(TQMemberRouteService *service);

private:
    TQMemberManager() = default;
    static TQMemberRouteService *routeService();
};
