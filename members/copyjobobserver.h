#pragma once

#include "boxes/filesystemitem.h"
#include "core/text.h"

#include <QString>
#include <QtGlobal>

// The counters of a running copy job, taken at one instant.
struct TQCopyProgress
{
    qint64 totalSize = -1; // bytes of every file of the job; -1 until counted
    qint64 completeSize = 0;
    int totalCount = 0;    // items collected, folders included
    int completeCount = 0; // items dealt with
};

// What a clash question is about.
enum class TQCopyClash { File, Folder };

// The answer to a clash question: Cancel stops the whole job, Yes replaces
// (a file) or merges (a folder), No keeps both, Skip leaves the item (a
// folder with all it holds) where it is and goes on with the next (the
// clash windows answer Cancel, Yes or No; the command line also offers
// Skip). With applyToAll, an answer Yes, No or Skip settles every later
// clash of the same kind without asking again. The numbers are the clash
// windows' answers.
struct TQCopyClashAnswer
{
    enum class Code : int { Cancel = 1, Yes = 2, No = 3, Skip = 4 };
    using enum Code; // TQCopyClashAnswer::Yes
    Code code = Cancel;
    bool applyToAll = false;
};

// The view on a copy job: the copy window, the command line, a test.
// Every call comes from the job's own thread, which waits for the answer;
// a view that owns windows hands the work to its main thread itself, with
// TQMainThread::run for askClash (answering Cancel when it returns false:
// the job is being ended) and TQMainThread::post for the others.
class TQCopyJobObserver
{
public:
    virtual ~TQCopyJobObserver();

    // The counters changed (a piece advanced, an item was dealt with).
    // Called often; a view redraws at its own pace.
    virtual void progress(const TQCopyProgress &progress) {}

    // An item now exists at its target in full: a folder made or merged,
    // a file transferred. target is the path it got there.
    virtual void itemDone(const TQFileSystemItemPtr &item, const QString &target) {}

    // A name clash at the target. item is the item being copied. Without
    // a view to ask, the job stops: nothing is replaced behind the user's back.
    virtual TQCopyClashAnswer askClash(TQCopyClash kind, const TQFileSystemItemPtr &item);

    // A failure that stops the job. The default shows it in an error alert.
    virtual void showError(const TQText &message);

    // The job has ended with its exit code (0 done, 1 cancelled, 4 error).
    virtual void finished(int exitCode) {}
};
