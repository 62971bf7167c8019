/*
 * Copies or moves a list of files and folders between this computer and members, or within one of
 * them, on a thread of its own. start() launches execCopy(), and copyEntries() does the work in a
 * fixed order: open both sides, list everything below the chosen items, sort, work out the target
 * paths, then take the entries one by one. Folders come before their contents, so a folder that
 * ends up under another name can still redirect what goes inside it. Cancelling works through
 * flags: m_closed is checked between entries, while m_sourceCut and m_abort are handed to the
 * endpoints as stop flags. The observer is called directly on the job's thread, and the notifier's
 * signals carry the same news to other receivers.
 */
#include "members/copyjob.h"
#include "core/text.h"
#include "protocol/errors.h"

#include <QThread>

#include "members/copyjobnotifier.h"

#include "members/copyjoblocal.h"
#include "members/copyjobmember.h"
#include "boxes/fileoperationmanager.h"
#include "core/alert.h"
#include "core/log.h"
#include "core/mainthread.h"

#include <QDir>
#include <QSet>
#include <QFileInfo>

#include <algorithm>
#include <system_error>

TQCopyJobObserver::~TQCopyJobObserver() = default;

TQCopyClashAnswer TQCopyJobObserver::askClash(TQCopyClash, const TQFileSystemItemPtr &) { return {}; }

void TQCopyJobObserver::showError(const TQText &message)
{
    TQAlert::error(QT_TRANSLATE_NOOP("core", "エラー"), message, QStringLiteral("OK"));
}

TQCopyEndpoint::~TQCopyEndpoint() = default;

// An endpoint that does not override this ignores the flag, so stopping it depends on the job's
// own checks.
void TQCopyEndpoint::setStopFlag(const std::atomic<bool> *) {}

int TQCopyEndpoint::linkTarget(const QString &, QString &) { return TQError::Failed; }

namespace {

QString lastComponent(const QString &path)
{
    // "/Pub/a.txt" gives "a.txt", a text without a slash is returned whole, and "/" gives an empty
    // name.
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

QString parentFolder(const QString &standard)
{
    // Expects a path from standardPath(): "/Pub/a" gives "/Pub", "/Pub" gives "/", and a path
    // without a slash has no parent and gives an empty text.
    const qsizetype slash = standard.lastIndexOf(u'/');
    if (slash < 0)
        return {};
    return slash == 0 ? QStringLiteral("/") : standard.left(slash);
}

QString nameOf(const TQFileSystemItemPtr &item)
{
    return item->relativePath().isEmpty() ? lastComponent(item->fullPath()) : item->relativePath();
}

} // namespace

TQCopyJob::TQCopyJob(const TQFileSystemItemList &fromPathList, const QString &fromIP, const QString &toDir,
                     const QString &toIP, bool isMove, TQCopyJobObserver *observer)
    : m_fromPathList(fromPathList), m_fromIP(fromIP), m_toDir(toDir), m_toIP(toIP), m_isMove(isMove),
      m_observer(observer), m_scheduler(std::make_unique<TQPieceScheduler>(2 * TQCopyWindow::Max)),
      m_notifier(std::make_unique<TQCopyJobNotifier>())
{
    // Stands in for a missing observer, so that the rest of the job can call m_observer without
    // checking it. All jobs without an observer share this one object.
    static TQCopyJobObserver silent;
    if (!m_observer)
        m_observer = &silent;
}

TQCopyJob::~TQCopyJob()
{
    // The job's thread works on this object, so it has to be stopped and joined before any member
    // is destroyed.
    cancel();
    // A clash question the job is waiting for is answered "cancel" at once
    // when this runs on the main thread, which then no longer shows it.
    TQMainThread::join(m_thread);
}

void TQCopyJob::setEndpointFactory(TQCopyEndpointFactory factory) { m_factory = std::move(factory); }

void TQCopyJob::setThreadStarter(TQPieceScheduler::ThreadStarter starter)
{
    // Must be called before start(): the scheduler is replaced by a new one, and a running job
    // would lose the one it is using.
    m_starter = std::move(starter);
    m_scheduler = std::make_unique<TQPieceScheduler>(2 * TQCopyWindow::Max, m_starter);
}

void TQCopyJob::cancel()
{
    // The flag goes up before the wake, so whoever is woken already sees it. The endpoints' stop
    // flags stay down; abort() raises those as well.
    m_closed = true;
    m_scheduler->wake();
}

void TQCopyJob::start()
{
    // A job runs once: a thread already started, or an exit code already set, makes this call do
    // nothing.
    if (m_thread.joinable() || m_exitCode != Running)
        return;
    // Set before the thread exists, so that an end() called right after start() sees a job at work
    // and cancels it.
    m_processing = true;
    try {
        m_thread = m_starter ? m_starter([this] { execCopy(); }) : std::thread([this] { execCopy(); });
    } catch (const std::system_error &error) {
        // Nothing copied, nothing touched: the job ends before it began.
        TQLog::error(QStringLiteral("コピーのスレッドを開始できません。error=%1").arg(QString::fromLocal8Bit(error.what())));
        m_processing = false;
        m_exitCode = Failed;
        m_closed = true;
        fail(noWorkerText(m_fromPathList.isEmpty() ? QString() : m_fromPathList.first()->fullPath()));
        // Reported here because execCopy() never ran. In this case the observer hears of the end
        // on the thread that called start().
        m_observer->finished(Failed);
        Q_EMIT m_notifier->finished(Failed);
    }
}

int TQCopyJob::wait()
{
    // Running here means "not waited for": the job goes on. A plain join inside an event would
    // block the window thread's event loop until the copy is over.
    if (m_thread.joinable() && TQMainThread::isMainThread() && QThread::currentThread()->loopLevel() > 0) {
        TQLog::error(QStringLiteral("a copy job is not waited for inside an event of the window thread"));
        return Running;
    }
    if (m_thread.joinable())
        m_thread.join();
    return m_exitCode;
}

int TQCopyJob::end()
{
    // A job that has already finished is not cancelled, only joined, and its exit code is returned
    // as it was.
    if (m_processing)
        cancel();
    TQMainThread::join(m_thread);
    return m_exitCode;
}

void TQCopyJob::abort()
{
    // The target endpoint watches m_abort and the source endpoint m_sourceCut, so calls in
    // progress on either side are told to stop, not just the loop over the entries.
    m_abort = true;
    m_sourceCut = true;
    m_closed = true;
    m_scheduler->wake();
}

int TQCopyJob::run()
{
    // A job that was never started runs on the caller's thread. wait() then finds nothing to join
    // and returns the exit code.
    if (!m_thread.joinable() && m_exitCode == Running)
        execCopy();
    return wait();
}

QString TQCopyJob::currentName() const
{
    // The job's thread replaces this string while others ask for it, hence the lock.
    QMutexLocker l(&m_currentLock);
    return m_currentName;
}

TQCopyProgress TQCopyJob::snapshot() const
{
    // The total size is -1 until the listing is complete. The four values are read one after
    // another, so during a copy they need not belong to the same instant.
    return {m_totalSize, m_completeSize, m_totalCount, m_completeCount};
}

QString TQCopyJob::standardPath(const QString &path, bool remote)
{
    // A member's path may use backslashes: "\Pub\a\" becomes "/Pub/a". In a local path a backslash
    // is part of a name and stays. cleanPath() also drops doubled and trailing slashes and
    // resolves "." and "..".
    QString p = remote ? QString(path).replace(u'\\', u'/') : path;
    p = QDir::cleanPath(p);
    return p;
}

bool TQCopyJob::sameSide() const { return m_fromIP == m_toIP; }

TQFileSystemItemList TQCopyJob::filterItems(const TQFileSystemItemList &items, const QString &fromIP,
                                            const QString &toDir, const QString &toIP, bool isMove)
{
    // Only a move within one side can be pointless or run into itself; a copy into the item's own
    // folder is allowed and gives a duplicate.
    if (!isMove || fromIP != toIP)
        return items;
    const bool remote = !fromIP.isEmpty();
    const QString dir = standardPath(toDir, remote);
    // The closing slash makes the test below compare whole names: "/Pub/a" moved to "/Pub/a/b" is
    // dropped, but moved to "/Pub/ab" it is kept, since "/Pub/ab/" does not begin with "/Pub/a/".
    const QString dirSlash = dir.endsWith(u'/') ? dir : dir + u'/';
    TQFileSystemItemList kept;
    for (const auto &item : items) {
        const QString path = standardPath(item->fullPath(), remote);
        // Already there, or the target lies inside the item itself.
        if (parentFolder(path) == dir || dirSlash.startsWith(path + u'/'))
            continue;
        kept << item;
    }
    return kept;
}

bool TQCopyJob::copyFilesFromPathList(const TQFileSystemItemList &fromPathList, const QString &fromIP,
                                      const QString &toDir, const QString &toIP, bool isMove,
                                      TQCopyJobObserver *observer, const TQCopyEndpointFactory &factory)
{
    const TQFileSystemItemList items = filterItems(fromPathList, fromIP, toDir, toIP, isMove);
    // When the filter leaves nothing, everything is already where it should be or can't be moved
    // there, and that counts as success.
    if (items.isEmpty())
        return true;
    TQCopyJob job(items, fromIP, toDir, toIP, isMove, observer);
    if (factory)
        job.setEndpointFactory(factory);
    job.start();
    return job.wait() == Done;
}

void TQCopyJob::execCopy()
{
    m_processing = true;
    m_dirOverwriteState.reset();
    m_fileOverwriteState.reset();
    m_totalSize = -1;
    m_completeSize = 0;
    const int r = copyEntries();
    // Raised whatever the result, so that reads still running at the source can give up before the
    // aheads are cleared and the endpoints are released.
    m_sourceCut = true;
    m_aheads.clear();
    m_uploadAheads.clear();
    m_sourceMember.reset();
    m_targetMember.reset();
    m_targetFolder.reset();
    m_processing = false;
    // The exit code is in place before the observer and the signal announce the end, so a receiver
    // that asks for it gets the final value.
    m_exitCode = r;
    m_closed = true;
    m_observer->finished(r);
    Q_EMIT m_notifier->finished(r);
}

int TQCopyJob::copyEntries()
{
    const TQCopyEndpointFactory factory =
        m_factory ? m_factory : [](const QString &ip) { return TQMemberCopyEndpoint::make(ip); };
    if (!m_fromIP.isEmpty()) {
        m_sourceMember = factory(m_fromIP);
        // The source has a flag of its own because execCopy() raises it at the end of every run,
        // while the target's flag goes up only in abort().
        if (m_sourceMember)
            m_sourceMember->setStopFlag(&m_sourceCut);
    }
    if (!m_toIP.isEmpty()) {
        m_targetMember = factory(m_toIP);
        if (m_targetMember)
            m_targetMember->setStopFlag(&m_abort);
    } else {
        m_targetFolder = std::make_unique<TQCopyTargetFolder>();
        QString error;
        if (!m_targetFolder->open(m_toDir, error)) {
            TQLog::error(QStringLiteral("コピー先を開けません。path=%1 , error=%2").arg(m_toDir, error));
            return fail(TQText(QT_TRANSLATE_NOOP("core", "\"%1\" にコピーできません。")).arg(lastComponent(m_toDir)));
        }
    }

    // Shared by all chosen items: a file chosen together with the folder that holds it is entered
    // only once.
    QHash<QString, qsizetype> seen;
    for (const auto &item : m_fromPathList) {
        if (m_closed)
            return Cancelled;
        if (!collect(item, seen))
            return Failed;
    }
    // Plain character order keeps every folder before its contents.
    std::stable_sort(m_entries.begin(), m_entries.end(), [](const Entry &a, const Entry &b) {
        return a.item->fullPath() < b.item->fullPath();
    });
    const bool remote = !m_fromIP.isEmpty();
    if (sameSide() && !m_entries.isEmpty()
        && parentFolder(standardPath(m_entries.first().item->fullPath(), remote)) == standardPath(m_toDir, remote))
        m_dirOverwriteState = TQCopyClashAnswer::No; // duplicates in their own folder take free names without asking

    qint64 total = 0;
    // A negative size counts as 0 here and in skipFrom(), so the bytes of skipped files match
    // their share of the total.
    for (const Entry &e : m_entries)
        if (!e.item->isDir())
            total += qMax<qint64>(0, e.item->fileSizeInt());
    m_totalCount = int(m_entries.size());
    m_totalSize = total;
    reportProgress(true);

    if (m_closed)
        return Cancelled;
    makeTargetPaths();

    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_closed)
            return Cancelled;
        {
            QMutexLocker l(&m_currentLock);
            m_currentName = m_entries[i].item->relativePath();
        }
        const int r = m_entries[i].item->isDir() ? folderStep(i) : fileStep(i);
        if (r == Skipped) {
            // skipFrom() returns the last entry it dealt with, and the loop's own step moves past
            // it. For a folder at 3 with its contents at 4 and 5 it returns 5, and the copy goes
            // on at 6.
            i = skipFrom(i);
            continue;
        }
        if (r == LeftOut) {
            // An entry left out does not stop the job, but it is counted, and it makes the result
            // Failed once the rest is through.
            m_leftOut << m_entries[i].item->fullPath();
            ++m_completeCount;
            continue;
        }
        if (r != Done)
            return r;
    }
    // Runs only after the last entry, because a source folder can't go before its contents have
    // left it.
    if (m_isMove)
        removeSourceFolders();
    // What could not be copied is named once, at the end, and the job
    // counts as failed; everything else is there.
    if (!m_leftOut.isEmpty())
        return fail(leftOutText(m_leftOut));
    return Done;
}

TQText TQCopyJob::refusal(const TQFileSystemItemPtr &item, int depth, const QString &topFolder) const
{
    // Its path at the target, as long as the target folder and what lies
    // below the item's own folder.
    const qsizetype targetBytes =
        m_toDir.toUtf8().size() + item->fullPath().toUtf8().size() - topFolder.toUtf8().size();
    const QString name = nameOf(item);
    // The member's top stands for the target folder itself.
    const bool wholeMember = depth == 0 && name.isEmpty() && standardPath(item->fullPath(), true) == u"/";
    // A name from a member, and one sent to a member, where a backslash in
    // a wire path separates as much as a slash.
    const bool memberName = !m_fromIP.isEmpty() || !m_toIP.isEmpty();
    if (memberName && !wholeMember && !TQCopyLocal::isPlainName(name))
        return TQText(QT_TRANSLATE_NOOP("core", "\"%1\" は名前として使えないため、コピーできません。")).arg(item->fullPath());
    if (depth > Bounds::MaxDepth || item->fullPath().toUtf8().size() > Bounds::MaxPathBytes
        || targetBytes > Bounds::MaxPathBytes)
        return TQText(QT_TRANSLATE_NOOP("core", "\"%1\" は階層が深すぎるため、コピーできません。")).arg(item->fullPath());
    // collect() asks before it appends, so at this point the list holds what was accepted so far
    // and the item in hand would be one too many.
    if (m_entries.size() >= Bounds::MaxItems)
        return TQText(QT_TRANSLATE_NOOP("core", "\"%1\" から先は項目が多すぎるため、コピーできません。")).arg(item->fullPath());
    // An empty text means the item is accepted.
    return {};
}

bool TQCopyJob::listChildren(const TQFileSystemItemPtr &folder, TQFileSystemItemList &children)
{
    if (m_sourceMember) {
        // On failure the error has already been shown when this returns false, so the caller only
        // has to give up.
        const int code = m_sourceMember->list(folder->fullPath(), children);
        if (code != 0) {
            fail(m_sourceMember->errorMessage(code));
            return false;
        }
        // makeTargetPaths() climbs these parent links to rebuild the folders above an item;
        // without them a nested item would land directly in the target folder.
        for (const auto &child : children)
            child->setParent(folder);
        return true;
    }
    QString error;
    if (!TQCopyLocal::list(folder, children, error)) {
        TQLog::error(QStringLiteral("フォルダの読み込みに失敗。path=%1 , error=%2").arg(folder->fullPath(), error));
        fail(TQText(QT_TRANSLATE_NOOP("core", "\"%1\" の内容を読み込めません。")).arg(nameOf(folder)));
        return false;
    }
    return true;
}

// Depth first with a list of its own, each folder before its contents and
// the entries of a folder in the order listed: however deep the tree, the
// walk needs no more stack than a flat one, and the bounds end it.
bool TQCopyJob::collect(const TQFileSystemItemPtr &top, QHash<QString, qsizetype> &seen)
{
    const QString topFolder = parentFolder(standardPath(top->fullPath(), !m_fromIP.isEmpty()));
    QList<std::pair<TQFileSystemItemPtr, int>> pending{{top, 0}};
    while (!pending.isEmpty()) {
        // Cancelling is not a failure of the listing: this returns true, and copyEntries() then
        // sees m_closed and answers Cancelled.
        if (m_closed)
            return true;
        const auto [item, depth] = pending.takeLast();
        // Before the path is compared: "a/." would pass for "a" itself.
        if (const TQText why = refusal(item, depth, topFolder); !why.isEmpty()) {
            TQLog::error(QStringLiteral("コピーできない項目。path=%1").arg(item->fullPath()));
            fail(why);
            return false;
        }
        const QString key = standardPath(item->fullPath(), !m_fromIP.isEmpty());
        // A path met before is passed over together with its contents, which were listed, or are
        // still pending, from the first time.
        if (seen.contains(key))
            continue;
        seen.insert(key, m_entries.size());
        m_entries.append({item, {}});
        if (!item->isDir())
            continue;
        TQFileSystemItemList children;
        if (!listChildren(item, children))
            return false;
        // Pushed in reverse because items are taken from the end: children a, b, c go in as c, b,
        // a, so a comes out first and its contents follow before b.
        for (qsizetype i = children.size() - 1; i >= 0; --i)
            pending.append({children[i], depth + 1});
    }
    return true;
}

void TQCopyJob::makeTargetPaths()
{
    const bool remote = !m_fromIP.isEmpty();
    QSet<QString> inList;
    for (const Entry &e : m_entries)
        inList.insert(standardPath(e.item->fullPath(), remote));
    for (Entry &e : m_entries) {
        QStringList names{nameOf(e.item)};
        // Climbs only as long as the parent is itself being copied. With "/Pub/a" chosen and
        // target "/T", the file "/Pub/a/x" collects the names a and x and goes to "/T/a/x"; "/Pub"
        // is not in the list and ends the climb.
        for (auto up = e.item->parent(); up && inList.contains(standardPath(up->fullPath(), remote)); up = up->parent())
            names.prepend(nameOf(up));
        QString target = m_toDir;
        for (const QString &name : names)
            target = TQFileOperationManager::joinPath(target, name);
        e.target = target;
    }
}

void TQCopyJob::retarget(const QString &from, const QString &to)
{
    // Only the folder itself and what lies inside it: a sibling whose name
    // merely begins with the same letters keeps its path.
    const QString prefix = from + u'/';
    for (Entry &e : m_entries) {
        if (e.target == from)
            e.target = to;
        else if (e.target.startsWith(prefix))
            e.target = to + u'/' + e.target.mid(prefix.size());
    }
}

int TQCopyJob::settleFolderClash(const Entry &entry, bool &merge)
{
    // Done means merge has been decided, by a remembered answer or by asking. Skipped and
    // Cancelled leave merge untouched.
    if (m_dirOverwriteState == TQCopyClashAnswer::Skip)
        return Skipped;
    if (m_dirOverwriteState) {
        merge = m_dirOverwriteState == TQCopyClashAnswer::Yes;
        return Done;
    }
    Q_EMIT m_notifier->clashAsked(TQCopyClash::Folder, entry.item);
    // The job's thread stands still here until the observer has answered.
    const TQCopyClashAnswer answer = m_observer->askClash(TQCopyClash::Folder, entry.item);
    if (answer.code == TQCopyClashAnswer::Skip) {
        if (answer.applyToAll)
            m_dirOverwriteState = TQCopyClashAnswer::Skip;
        return Skipped;
    }
    // Any other answer ends the whole job, and such an answer is never remembered.
    if (answer.code != TQCopyClashAnswer::Yes && answer.code != TQCopyClashAnswer::No)
        return Cancelled;
    merge = answer.code == TQCopyClashAnswer::Yes;
    if (answer.applyToAll)
        m_dirOverwriteState = answer.code;
    return Done;
}

int TQCopyJob::settleFileClash(const Entry &entry, bool &replace, bool &keepBoth)
{
    // Files keep a remembered answer of their own, so "apply to all" given for folders does not
    // decide for files.
    if (m_fileOverwriteState == TQCopyClashAnswer::Skip)
        return Skipped;
    if (m_fileOverwriteState) {
        replace = m_fileOverwriteState == TQCopyClashAnswer::Yes;
        keepBoth = !replace;
        return Done;
    }
    Q_EMIT m_notifier->clashAsked(TQCopyClash::File, entry.item);
    const TQCopyClashAnswer answer = m_observer->askClash(TQCopyClash::File, entry.item);
    if (answer.code == TQCopyClashAnswer::Skip) {
        if (answer.applyToAll)
            m_fileOverwriteState = TQCopyClashAnswer::Skip;
        return Skipped;
    }
    if (answer.code != TQCopyClashAnswer::Yes && answer.code != TQCopyClashAnswer::No)
        return Cancelled;
    replace = answer.code == TQCopyClashAnswer::Yes;
    // The two are always opposites once Done is returned: either the existing file is replaced, or
    // both stay.
    keepBoth = !replace;
    if (answer.applyToAll)
        m_fileOverwriteState = answer.code;
    return Done;
}

int TQCopyJob::folderStep(qsizetype index)
{
    Entry &e = m_entries[index];
    // A copy, not a reference: retarget() rewrites e.target while it is still comparing against
    // the old path.
    const QString target = e.target;
    TQFileSystemItemPtr made;
    if (m_targetMember) {
        int code = m_targetMember->create(target, true, 0, false, made);
        // Code 5 is the only answer treated as a name clash; every other nonzero code ends the job
        // with the member's message.
        if (code == 5) {
            bool merge = false;
            if (const int r = settleFolderClash(e, merge); r != Done)
                return r;
            // A merged folder returns before the entry in m_targetNames is made, because it may
            // already hold items this job did not put there.
            if (merge) {
                itemFinished(e);
                return Done;
            }
            // The second try allows another name, so the folder made may differ from the target
            // asked for; its path is compared below.
            code = m_targetMember->create(target, true, 0, true, made);
        }
        if (code != 0)
            return fail(m_targetMember->errorMessage(code));
        // Success without an item is treated as a failure, because the path of the new folder is
        // needed to place its contents.
        if (!made)
            return fail(m_targetMember->errorMessage(1));
    } else {
        const TQCopyTargetFolder::Kind kind = m_targetFolder->kindOf(target);
        bool merge = false;
        // Nothing can be merged into a file of that name (nor through a
        // link): the folder takes a free name.
        if (kind == TQCopyTargetFolder::Folder) {
            if (const int r = settleFolderClash(e, merge); r != Done)
                return r;
        }
        if (merge) {
            itemFinished(e);
            return Done;
        }
        QString madePath;
        QString error;
        // Another name is allowed only when something already has this one: a folder that is not
        // to be merged, or a file or link in the way.
        if (!m_targetFolder->makeFolder(target, kind != TQCopyTargetFolder::Nothing, madePath, error)) {
            TQLog::error(QStringLiteral("フォルダの作成に失敗。path=%1 , error=%2").arg(target, error));
            return fail(TQText(QT_TRANSLATE_NOOP("core", "\"%1\" フォルダが作成できません。")).arg(lastComponent(target)));
        }
        if (madePath != target)
            retarget(target, madePath);
        // Reported after retarget(), so that the observer is given the path where the folder
        // really is.
        itemFinished(m_entries[index]);
        return Done;
    }
    const QString madePath = made->fullPath();
    if (madePath != target)
        retarget(target, madePath);
    // Made just now: nothing is in it but what this job puts there.
    m_targetNames.insert(madePath, QSet<QString>());
    itemFinished(m_entries[index]);
    return Done;
}

void TQCopyJob::addDone(qint64 bytes)
{
    if (bytes == 0)
        return;
    m_completeSize += bytes;
    reportProgress(false);
}

void TQCopyJob::reportProgress(bool force)
{
    const TQCopyProgress now = snapshot();
    // The observer gets every report; only the signal below is held back.
    m_observer->progress(now);
    // A piece reports many times a second; receivers on other threads
    // would only queue redraws they cannot show.
    if (!m_clock.isValid())
        m_clock.start();
    const qint64 at = m_clock.elapsed();
    // A negative m_lastProgressSignal means none was sent yet, so the first one always passes. A
    // forced report passes too and starts the interval anew.
    if (!force && m_lastProgressSignal >= 0 && at - m_lastProgressSignal < ProgressIntervalMs)
        return;
    m_lastProgressSignal = at;
    Q_EMIT m_notifier->progressChanged(now);
}

qsizetype TQCopyJob::skipFrom(qsizetype index)
{
    // The item stays where it is, and so does everything a folder holds:
    // they count as dealt with, so that the counters still reach the end.
    const Entry &skipped = m_entries[index];
    const QString prefix = skipped.target + u'/';
    qsizetype last = index;
    while (skipped.item->isDir() && last + 1 < m_entries.size() && m_entries[last + 1].target.startsWith(prefix))
        ++last;
    for (qsizetype i = index; i <= last; ++i) {
        ++m_completeCount;
        // Skipped bytes are added to the completed ones; otherwise the progress would stop short
        // of the total.
        if (!m_entries[i].item->isDir())
            addDone(qMax<qint64>(0, m_entries[i].item->fileSizeInt()));
    }
    TQLog::info(QStringLiteral("コピーしません（同じ名前の項目があります）。path=%1").arg(skipped.item->fullPath()));
    // A move leaves the sources of what it skipped: they are never
    // removed, and neither is a source folder that still holds any.
    reportProgress(true);
    return last;
}

void TQCopyJob::itemFinished(const Entry &entry)
{
    // Counted before anyone is told, so the observer and the progress report that follows both see
    // this item as done.
    ++m_completeCount;
    m_observer->itemDone(entry.item, entry.target);
    Q_EMIT m_notifier->itemDone(entry.item, entry.target);
    reportProgress(true);
}

TQText TQCopyJob::leftOutText(const QStringList &paths)
{
    // Limits the length of the message: of 13 paths, 10 are written out and the last line speaks
    // of the other 3.
    constexpr qsizetype Named = 10;
    QStringList names;
    for (qsizetype i = 0; i < paths.size() && i < Named; ++i)
        names << u'"' + paths[i] + u'"';
    TQText text = TQText(QT_TRANSLATE_NOOP("core", "次のエイリアスはコピーできませんでした（指す先がコピーする範囲の外にあり、メンバーが内容を送りません）：\n%1"))
                      .arg(names.join(u'\n'));
    if (paths.size() > Named)
        text = TQText::data(QStringLiteral("%1\n%2"))
                   .arg(text)
                   .arg(TQText(QT_TRANSLATE_NOOP("core", "ほか %1 項目")).arg(qint64(paths.size() - Named)));
    return text;
}

TQText TQCopyJob::noWorkerText(const QString &path)
{
    return TQText(QT_TRANSLATE_NOOP("core", "\"%1\" をコピーできません。転送のためのスレッドを開始できませんでした。"))
        .arg(lastComponent(path));
}

int TQCopyJob::fail(const TQText &message)
{
    // An empty message is shown to nobody, but the result is Failed all the same, so callers can
    // end with "return fail(...)" in either case.
    if (!message.isEmpty()) {
        Q_EMIT m_notifier->errorRaised(message.shown());
        m_observer->showError(message);
    }
    return Failed;
}

void TQCopyJob::removeSource(const TQFileSystemItemPtr &item)
{
    // Meant for files; folders of a move wait for removeSourceFolders(), which passes true to the
    // member instead.
    if (m_sourceMember)
        m_sourceMember->remove(item->fullPath(), false);
    else
        TQFileOperationManager::removeFiles(QStringList{item->fullPath()}, {}, false);
}

void TQCopyJob::removeSourceFolders()
{
    // Walks backwards because folders stand before their contents in the list: "/a/b" is tried
    // before "/a", which can only then be empty.
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        const auto &item = m_entries[i].item;
        if (!item->isDir())
            continue;
        const bool removed = m_sourceMember ? m_sourceMember->remove(item->fullPath(), true) == 0
                                            : TQCopyLocal::removeEmptyFolder(item->fullPath());
        // A folder that can't be removed, for instance because a skipped item is still in it, is
        // only logged and does not make the move fail.
        if (!removed)
            TQLog::info(QStringLiteral("移動元のフォルダを残します。path=%1").arg(item->fullPath()));
    }
}
