#pragma once

#include "boxes/boxinfo.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// What the box catalogue tells about its changes. One object for the
// catalogue (TQBoxManager::notifier()), living on the application's main
// thread. Signals are emitted on the thread that changed the catalogue,
// after the change is in place (a receiver reading the catalogue sees it)
// and outside the catalogue's lock; a receiver on another thread gets them
// queued on its own thread. Only real changes are told: deleting an unknown
// box, or publishing a published one, says nothing.
class TQBoxCatalogueNotifier : public QObject
{
    Q_OBJECT
public:
    explicit TQBoxCatalogueNotifier(QObject *parent = nullptr);

Q_SIGNALS:
    // The whole catalogue was read afresh (initialize) or dropped (reset).
    void catalogueLoaded(const QList<TQBoxInfo> &boxes);
    void boxAdded(const TQBoxInfo &box);
    void boxRemoved(const QString &name);
    void boxRenamed(const QString &oldName, const QString &newName);
    // open: 1 published, 0 not (the catalogue's value).
    void boxPublishChanged(const QString &name, int open);
    // The catalogue's box names in their new order.
    void boxesReordered(const QStringList &names);
};
