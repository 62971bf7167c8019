#pragma once

#include "members/copyjobobserver.h"

#include <QObject>
#include <QString>

// What a copy job tells about itself as it runs, for any number of views
// beside its one observer. Each job owns one (TQCopyJob::notifier()),
// living on the thread that made the job. Signals are emitted on the job's
// own thread and reach a receiver on another thread queued on that
// receiver's thread; unlike the observer, nothing here waits for a
// receiver, and a clash is only told (the observer answers it).
class TQCopyJobNotifier : public QObject
{
    Q_OBJECT
public:
    explicit TQCopyJobNotifier(QObject *parent = nullptr);

Q_SIGNALS:
    // The counters at one instant. Told when the job has counted its
    // items, after every item and at most every ProgressIntervalMs between.
    void progressChanged(const TQCopyProgress &progress);
    // An item now exists at its target in full (target is its path there).
    void itemDone(const TQFileSystemItemPtr &item, const QString &target);
    // A name clash at the target is being asked of the observer.
    void clashAsked(TQCopyClash kind, const TQFileSystemItemPtr &item);
    // A failure that stops the job, with the text the observer shows.
    void errorRaised(const QString &message);
    // The job has ended: 0 done, 1 cancelled, 4 error. The last signal.
    void finished(int exitCode);
};
