#pragma once

#include "core/memberinfo.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

// A member's record as it was at one change: a copy of the registry's
// entry, never changed afterwards, so a receiver on another thread reads it
// at its leisure.
using TQMemberSnapshot = std::shared_ptr<const TQMemberInfo>;

// What the member registry tells about its changes. One object for the
// registry (TQMemberManager::notifier()), living on the application's main
// thread. Signals are emitted on the thread that made the change, in the
// order of the changes; a receiver living on another thread gets them
// queued on its own thread (Qt::AutoConnection), so a view updates one row
// without reading the registry again.
class TQMemberRegistryNotifier : public QObject
{
    Q_OBJECT
public:
    explicit TQMemberRegistryNotifier(QObject *parent = nullptr);

Q_SIGNALS:
    // A member entered the registry.
    void memberAdded(const TQMemberSnapshot &member);
    // A listed member took new values (address, name, state, type, disk
    // sizes, signal or tab colour); not emitted when an answer changed nothing.
    void memberChanged(const TQMemberSnapshot &member);
    // The registry was emptied; the ids of the members that left, in
    // registry order. Not emitted when it was empty already.
    void membersRemoved(const QStringList &memberIds);
    // A discovery of every member ended; count members are listed.
    void discoveryFinished(int count);
};
