#pragma once

#include "members/copyjobendpoint.h"
#include "members/copyjobobserver.h"
#include "members/copyjobwindow.h"
#include "members/piecescheduler.h"
#include "boxes/filesystemitem.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QString>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class TQCopyJobNotifier;
class TQCopyJournal;
class TQCopyPartFile;
class TQCopySourceFile;
class TQCopyTargetFolder;

// One copy or move of files and folders from one place to another: this
// computer's disk (no address) or a member's. The job collects the items
// with everything inside the folders, works out each target path, creates
// the folders, moves each file in pieces of 4 MiB, settles name clashes
// through its observer, removes the sources of a move and keeps counters
// that a view shows.
//
// The job runs once, on a thread it owns (start(), then wait() or end();
// the destructor cancels and joins). cancel() takes effect before the next
// item and before the next piece.
class TQCopyJob
{
public:
    enum ExitCode { Running = -1, Done = 0, Cancelled = 1, Failed = 4 };
    // What a step answers for an item the user chose to leave (never the
    // job's exit code).
    static constexpr int Skipped = 5;
    // An alias of a member that can be copied neither as an alias nor
    // with its target's bytes: named at the end, the rest copied.
    static constexpr int LeftOut = 6;

    static constexpr quint64 PieceSize = 4194304;
    // No piece starts further than PieceLead bytes beyond the first byte
    // not yet there, so that what a piece that hangs holds back stays
    // bounded. Which pieces of a part cut off are whole is written down as
    // they arrive (TQCopyJournal); nothing else of a part is trusted.
    static constexpr quint64 PieceLead = quint64(TQCopyWindow::Max) * PieceSize;
    // A member's file up to this size is asked for while the files before it
    // still travel, several at once (the window of files in flight): a
    // member that serves one connection at a time serves it the moment it
    // is done with the one before.
    static constexpr qint64 AheadSize = 256 * 1024;
    // Small files asked for ahead finish in any order, while the job takes
    // them up in its own: no more than the window travel at once, and no
    // more than ReorderMax wait, arrived or not, for their turn. One file
    // held up (a handshake that lost a packet) then keeps the others from
    // moving only once ReorderMax have gone by it.
    static constexpr int ReorderMax = 32;

    // How far the job walks a tree: a tree that goes deeper, has longer
    // paths or more items than this is not copied whole, and the job stops
    // with an error that names the first path it would leave out. A member
    // decides what its listings hold, so without bounds one that nests
    // folders for ever would keep the job walking.
    struct Bounds
    {
        // Folders inside folders below an item asked for.
        static constexpr int MaxDepth = 512;
        // A path on either side in bytes of UTF-8. This computer takes 4,095;
        // the rest leaves room for the member's own folder in front of the
        // paths it is asked for, which it cannot open past its limit either.
        static constexpr qsizetype MaxPathBytes = 3072;
        // Items of one job, folders included.
        static constexpr qsizetype MaxItems = 1000000;
    };

    TQCopyJob(const TQFileSystemItemList &fromPathList, const QString &fromIP, const QString &toDir,
              const QString &toIP, bool isMove, TQCopyJobObserver *observer);
    ~TQCopyJob();
    TQCopyJob(const TQCopyJob &) = delete;
    TQCopyJob &operator=(const TQCopyJob &) = delete;

    // How members are reached; the sharing commands unless set (before start()).
    void setEndpointFactory(TQCopyEndpointFactory factory);
    // How the transfers' worker threads are started (before start()).
    void setThreadStarter(TQPieceScheduler::ThreadStarter starter);

    void start();
    // Blocks until the job has ended; its exit code. Not in an event of the
    // window thread (a window would freeze, and a clash question the job
    // asks there could never be answered): there it refuses, answering
    // Running at once; a window calls end().
    int wait();
    // Cancels the job unless it has ended already and waits for its end:
    // on the window thread with the events served meanwhile, and a clash
    // question still waiting for the window answered "cancel"
    // (core/mainthread.h). Its exit code.
    int end();
    // Runs the job on the calling thread; its exit code.
    int run();
    void cancel();
    // Cancels at once: the conversations under way with members are cut
    // off too (a piece half there stays in its part file for the next
    // copy). For the end of the application, which must not wait for a
    // member that takes its time.
    void abort();

    int exitCode() const { return m_exitCode; }
    bool processing() const { return m_processing; }
    TQCopyProgress snapshot() const;
    // Tells the job's course as signals (members/copyjobnotifier.h); made
    // with the job, on the thread that made it.
    TQCopyJobNotifier *notifier() const { return m_notifier.get(); }
    // The shortest time between two progress signals within one item.
    static constexpr int ProgressIntervalMs = 50;

    // The whole entry: filters what a move would do to itself, runs the job
    // when anything is left and waits. True when nothing was to be done or
    // the job ended with exit code 0.
    static bool copyFilesFromPathList(const TQFileSystemItemList &fromPathList, const QString &fromIP,
                                      const QString &toDir, const QString &toIP, bool isMove,
                                      TQCopyJobObserver *observer,
                                      const TQCopyEndpointFactory &factory = {});
    // The items a request leaves to do: a move on one place drops items
    // already in the target folder and folders that hold the target folder.
    static TQFileSystemItemList filterItems(const TQFileSystemItemList &items, const QString &fromIP,
                                            const QString &toDir, const QString &toIP, bool isMove);

    // Progress texts: bytes as "%.1f KB|MB|GB".
    static QString formatNumber(qint64 bytes);
    struct Texts
    {
        TQText message;
        TQText detailMessage;
        bool determinate = false;
        double percent = 0;
    };
    // The two lines and the bar of the progress display, elapsedSeconds
    // after the job started.
    // In the user's language; isMove: the first line says moving.
    static Texts progressTexts(const TQCopyProgress &progress, double elapsedSeconds, const QString &toDir,
                               bool isMove = false);
    // The name of the item whose turn it is; empty before the first and after the last.
    QString currentName() const;

    // A path in the form paths of its place are compared in.
    static QString standardPath(const QString &path, bool remote);

private:
    struct Entry
    {
        TQFileSystemItemPtr item;
        QString target;
    };
    // A small file fetched whole from a member on a worker.
    struct SmallFetch
    {
        ~SmallFetch(); // one not taken up yet never starts; one under way is waited for
        TQPieceScheduler *scheduler = nullptr;
        TQPieceScheduler::Ticket task;
        quint32 received = 0; // written by the task, read once it has ended
    };
    // Asks for length bytes of a member's file (which may end before) into
    // localPath; null when no worker could be started (m_noWorker is set).
    std::unique_ptr<SmallFetch> startSmallFetch(const QString &memberPath, const QString &localPath, int localFd,
                                                quint32 length);
    // A later file from a member, already asked for.
    struct Ahead
    {
        ~Ahead(); // the fetch first, then the file it writes
        qsizetype index = -1;
        QString target;
        std::unique_ptr<TQCopyPartFile> part; // or, between two members,
        QString scratch;                      // a scratch file
        std::unique_ptr<SmallFetch> fetch;
    };

    void execCopy();
    int copyEntries();
    bool collect(const TQFileSystemItemPtr &top, QHash<QString, qsizetype> &seen);
    bool listChildren(const TQFileSystemItemPtr &folder, TQFileSystemItemList &children);
    // Empty when the item may be copied; otherwise why not. topFolder: the
    // folder of the item asked for, which the target folder stands in for.
    TQText refusal(const TQFileSystemItemPtr &item, int depth, const QString &topFolder) const;
    void makeTargetPaths();
    int folderStep(qsizetype index);
    int fileStep(qsizetype index);
    int fileToLocal(qsizetype index, const QString &localSource);
    int fetchToLocal(qsizetype index, TQCopyPartFile &part, quint64 size);
    int commitToLocal(Entry &entry, TQCopyPartFile &part, bool replace);
    // Asks for the small files from index on while the one whose turn it is
    // still travels, as many as the window of files holds.
    void startAhead(qsizetype index);
    void weighFile(bool arrivedWhole);
    std::unique_ptr<Ahead> takeAhead(qsizetype index);
    int fileToMember(Entry &entry, const QString &localSource);
    // A file sent to a member goes under its part name and takes the
    // target's name only once it is there whole.
    struct Upload
    {
        QString folder;    // on the member
        QString name;      // the target's name
        QString partPath;  // where the bytes go meanwhile
        QString asidePath; // where a file being replaced waits for its successor
        quint64 size = 0;
        bool replace = false;
        bool keepBoth = false;
        int existingKind = 0; // what the target was: 0 nothing, 1 a file, 2 a folder
        // Not asked of the member: its folder's listing had no such name.
        bool probeSkipped = false;
        // What the part is of (TQCopyPart::sourceIdentity), and the journal
        // of its pieces that the member took whole, kept on this computer.
        QByteArray identity;
        std::shared_ptr<TQCopyJournal> journal;
    };
    // A small file sent to a member while the files before it still
    // travel: the part made, its bytes put and renamed to the target's
    // name on a worker, told in the file's own turn.
    struct UploadAhead
    {
        ~UploadAhead(); // stops after the step under way and waits
        qsizetype index = -1;
        QString target;
        Upload upload;
        std::atomic<bool> stop{false};
        int code = 0;           // the member's answer that ended it
        bool committed = false; // there whole under the target's name
        TQPieceScheduler *scheduler = nullptr;
        TQPieceScheduler::Ticket task;
    };
    void startUploadAhead(qsizetype index);
    // The calls of one upload ahead, on its worker.
    static void uploadAhead(UploadAhead &ahead, TQCopyEndpoint &target, const QString &localSource);
    std::unique_ptr<UploadAhead> takeUploadAhead(qsizetype index);
    // The result of a fetch whose turn it is; while it travels, the files
    // after it that end make room for more.
    int awaitFetch(qsizetype index, SmallFetch &fetch);
    // The upload's names for a local source: its part and aside names.
    bool planUpload(const Entry &entry, const QString &localSource, Upload &u, quint64 &size, QString &error);
    // True when the listing of the member's folder (asked once per folder,
    // or known empty for one this job made) holds no name that the
    // member's file system may take for name.
    bool knownFree(const QString &folder, const QString &name);
    void noteTargetName(const QString &folder, const QString &name);
    quint64 keptOnMember(Upload &upload, const TQCopySourceFile &input);
public:
    // Where the journal of a part on a member lies on this computer (in
    // this user's scratch folder); empty without one.
    static QString uploadJournalPath(const QString &member, const QString &partPath);

private:
    // The journal of an upload's part, in this user's scratch folder; none
    // when it cannot be had (the part is then never gone on from).
    std::shared_ptr<TQCopyJournal> uploadJournal(const Upload &upload) const;
    void dropUploadJournal(Upload &upload) const;
    int renameAnswer(const Upload &upload);
    int commitOnMember(Entry &entry, const Upload &upload);
    int uploadInPlace(Entry &entry, const QString &localSource, const Upload &upload);
    quint64 keptLocally(qsizetype index, TQCopyPartFile &part, quint64 size);
    int fetchToScratch(qsizetype index, QString &scratch);
    int fetchWhole(qsizetype index, const QString &localPath, int localFd, bool halfWeight, quint64 &size);
    // How a fetch of pieces ended: the last member answer and how far the
    // whole pieces reached, for a part kept to go on from.
    struct FetchTrail
    {
        int lastCode = 0;
        quint64 reached = 0;
        // Told of each piece within the listed size once it is there whole
        // (from the piece's own thread).
        std::function<void(quint64 offset, quint32 length)> whole;
    };
    // from: the bytes already there (whole pieces kept by an earlier copy).
    int fetchPieces(qsizetype index, const QString &localPath, int localFd, bool halfWeight, quint64 &size,
                    quint64 from = 0, FetchTrail *trail = nullptr);
    int arrived(qsizetype index, SmallFetch &fetch, const QString &localPath, int localFd, bool halfWeight,
                quint64 &size);
    int fetchBeyond(qsizetype index, const QString &localPath, int localFd, bool halfWeight, quint64 &size);
    // A file on this computer copied here, piece by piece.
    int transferPieces(quint64 size, const std::function<int(quint64, quint32)> &piece);
    // The pieces of one file fetched or sent at once over several connections, at
    // most as many as the window holds, each on a worker of the job's
    // scheduler that runs piece (which reports the piece's bytes so far
    // through its progress, and answers 0, a member's result code or
    // ShortPiece). Done, Cancelled, or Failed without a word to the
    // observer: run says why (NoWorker: no thread could be started) and how
    // far every byte is there (the whole pieces from from on that follow
    // each other without a gap).
    static constexpr int ShortPiece = -2;
    static constexpr int NoWorker = -5;
    struct PieceRun
    {
        int code = 0;
        quint64 reached = 0;
    };
    using PieceWork = std::function<int(quint64 offset, quint32 length, const TQCopyEndpoint::Progress &progress)>;
    int runPieces(quint64 size, bool halfWeight, bool secondLeg, TQCopyWindow &window, const PieceWork &piece,
                  quint64 from, PieceRun &run);
    // What a file's bytes there so far add to the job's counter.
    struct PieceTally
    {
        bool halfWeight = false;
        bool secondLeg = false;
        quint64 counted = 0;
        void reach(TQCopyJob &job, quint64 all);
    };
    class PieceFlight;
    int runLastPiece(quint32 length, TQCopyWindow &window, const PieceWork &piece, quint64 from, PieceTally &tally,
                     PieceRun &run);
    // The job's failure for a run of pieces that ended with code: path the
    // file, member the endpoint the pieces went to or came from.
    int failPieces(const TQCopyEndpoint &member, int code, const QString &path);
    qint64 nowMs() const;
    // 0 go on (replace or keepBoth set), 1 cancelled.
    int settleFileClash(const Entry &entry, bool &replace, bool &keepBoth);
    // 0 go on (merge set or a new name wanted), 1 cancelled.
    int settleFolderClash(const Entry &entry, bool &merge);
    void retarget(const QString &from, const QString &to);
    void removeSourceFolders();
    void removeSource(const TQFileSystemItemPtr &item);
    bool sameSide() const;

    void addDone(qint64 bytes);
    // The observer always; the notifier when forced or the interval has passed.
    void reportProgress(bool force);
    void itemFinished(const Entry &entry);
    // Passes over a skipped item (and what it holds); the last index passed.
    qsizetype skipFrom(qsizetype index);
    int fail(const TQText &message);
    // No thread could be started to move path's bytes.
    static TQText noWorkerText(const QString &path);
    static TQText leftOutText(const QStringList &paths);

    // An entry of the source member whose bytes did not come as listed, or
    // that the member would not serve as a file, asked what it is: an
    // alias (its target's member path in target) or not.
    bool memberAlias(qsizetype index, QString &target);
    // The entry an alias's target is in this job, when the copy goes to
    // this computer: the alias is then made here, pointing there.
    std::optional<qsizetype> aliasInTree(const QString &target) const;
    // Internal: the entry is an alias to be made here instead (fileToLocal).
    static constexpr int AliasHere = -3;
    // Internal: an alias whose target's bytes go on past its listed size.
    static constexpr int Beyond = -4;
    // Makes entry index an alias to the entry target points to.
    int linkHere(qsizetype index, qsizetype targetIndex, bool replace);
    // The over-long, short or refused answer of a fetch of entry index,
    // with what the member says it is.
    int notAsListed(qsizetype index, int code, quint64 received, quint64 &size, bool halfWeight);

    TQFileSystemItemList m_fromPathList;
    QString m_fromIP;
    QString m_toDir;
    QString m_toIP;
    bool m_isMove = false;
    TQCopyJobObserver *m_observer;
    TQCopyEndpointFactory m_factory;
    TQPieceScheduler::ThreadStarter m_starter; // none: std::thread
    std::unique_ptr<TQCopyEndpoint> m_sourceMember; // null: this computer
    std::unique_ptr<TQCopyEndpoint> m_targetMember;
    std::unique_ptr<TQCopyTargetFolder> m_targetFolder; // a target on this computer
    // Every transfer with a member beyond the job's own thread: one worker
    // for each conversation the windows of both members may hold at once.
    // Gone before the endpoints, after the transfers ahead.
    std::unique_ptr<TQPieceScheduler> m_scheduler;
    bool m_noWorker = false; // a transfer ahead found no worker: the job fails in the next file's turn

    QList<Entry> m_entries;
    QStringList m_leftOut; // the member's paths of aliases left out
    // The source member as the identities of its parts name it, asked once.
    QString sourcePlace();
    std::optional<QString> m_sourcePlace;
    QSet<qsizetype> m_aliasChecked; // entries the source member said are aliases
    qsizetype m_aliasTarget = -1;   // with AliasHere: the entry its target is
    std::deque<std::unique_ptr<Ahead>> m_aheads; // in the order of their entries
    TQCopyWindow m_fileWindow;   // small files from the source member
    TQCopyWindow m_fetchWindow;  // pieces of a large file from the source member
    QHash<QString, int> m_renameAnswers; // by folder of the target member: may a part be renamed there?
    // By folder of the target member: the names there (folded), as listed
    // once or as this job made them; none for a folder that could not be listed.
    QHash<QString, std::optional<QSet<QString>>> m_targetNames;
    std::deque<std::unique_ptr<UploadAhead>> m_uploadAheads; // in the order of their entries
    TQCopyWindow m_uploadWindow; // small files to the target member
    TQCopyWindow m_sendWindow;   // pieces of a large file to the target member
    // The answer given for all later clashes of a kind (Yes, No or Skip);
    // none: ask.
    std::optional<TQCopyClashAnswer::Code> m_dirOverwriteState;
    std::optional<TQCopyClashAnswer::Code> m_fileOverwriteState;

    std::atomic<bool> m_closed{false};
    std::atomic<bool> m_abort{false}; // abort(): the target member's stop flag
    // The source member's: set by abort() too, and once the job is over,
    // when all that may still travel are small files fetched ahead, which
    // nobody takes up any more.
    std::atomic<bool> m_sourceCut{false};
    std::atomic<bool> m_processing{false};
    std::atomic<int> m_exitCode{Running};
    std::atomic<qint64> m_totalSize{-1};
    std::atomic<qint64> m_completeSize{0};
    std::atomic<int> m_totalCount{0};
    std::atomic<int> m_completeCount{0};
    std::unique_ptr<TQCopyJobNotifier> m_notifier;
    mutable QMutex m_currentLock;
    QString m_currentName;
    qint64 m_lastProgressSignal = -1; // ms on the job's clock, job thread only
    QElapsedTimer m_clock;
    std::thread m_thread;
};
