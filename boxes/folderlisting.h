#pragma once

#include "boxes/filesystemitem.h"
#include "boxes/folderlistresult.h"

#include <QObject>
#include <memory>

// A listing of one folder that never blocks its caller. start() hands the
// listing to a worker and returns at once; when the listing ends, on the
// thread this object lives on, the entries are merged into the folder
// (TQFileSystemItem::mergeChildren: items still there keep their objects)
// and finished() tells the result. Failures come back in the result with
// their message; nothing is shown here.
//
// Destroying the object, or cancel(), gives the listing up: a member's
// conversation stops at its next receive, and no answer is delivered
// afterwards. The folder is held weakly: a tree dropped meanwhile is not
// kept alive, and nothing is merged into it.
class TQFolderListing : public QObject
{
    Q_OBJECT
public:
    explicit TQFolderListing(QObject *parent = nullptr);
    ~TQFolderListing() override;

    // A listing still under way is given up first.
    void start(const TQFileSystemItemPtr &folder);
    void cancel();
    bool running() const;
    // Told around the row changes of the merge (item models).
    void setHooks(const TQFileSystemItem::ChildrenHooks &hooks) { m_hooks = hooks; }

    // At most this many listings run at once in the process; the others wait.
    static constexpr int MaxWorkers = 4;

Q_SIGNALS:
    // The listing ended; on success the change is already merged.
    void finished(const TQFolderListResult &result, const TQFileSystemItem::ChildrenChange &change);

private:
    struct Job;
    void deliver(const std::shared_ptr<Job> &job, const TQFolderListResult &result);

    std::shared_ptr<Job> m_job;
    TQFileSystemItem::ChildrenHooks m_hooks;
};
