#pragma once

#include <QList>
#include <QRecursiveMutex>
#include <QString>
#include <memory>

class TQMemberInfo;

// The members of the sharing network that were found: discovery through
// the device, single updates, the lists the dialogs and the monitors read.
// Class operations on one shared registry. The registry holds copies of the
// records handed in; the lists it hands out share its own records.
//
// Changes hold the class's re-entrant lock; the finders take a snapshot of
// the list under the same lock, so a reader never sees a half-changed list.
class TQMemberManager
{
public:
    TQMemberManager() = delete;

    // Appends a copy unless the id is known or is this computer's own user.
    static void add(const TQMemberInfo &member);
    // Overwrites the known member's fields (paths and mark kept) or appends.
    static void replace(const TQMemberInfo &member);
    static void removeAll();

    static std::shared_ptr<TQMemberInfo> findByMemberId(const QString &memberId);
    // Every member, marks cleared, sorted by TQMemberInfo::compare.
    static QList<std::shared_ptr<TQMemberInfo>> findAll();
    // The online members in registry order, marks cleared.
    static QList<std::shared_ptr<TQMemberInfo>> findOnlineMember();

    // Rebuilds the registry by discovery through the device (blocks).
    static void getAllZuvoMembers();
    // Asks one address for its member and updates the registry; none when
    // it did not answer (within about 100 seconds) or answered an error.
    static std::shared_ptr<TQMemberInfo> getZuvoMember(const QString &ipAddress);

    // The number of 10 ms checks getZuvoMember waits (tests shorten it).
    static void setSingleMemberChecksForTesting(int checks);
};
