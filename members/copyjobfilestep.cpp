#include "members/copyjob.h"
#include "core/text.h"

#include "members/copyjoblocal.h"
#include "members/copyjobpart.h"
#include "boxes/fileoperationmanager.h"
#include "core/log.h"
#include "protocol/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <unistd.h>

#include <utility>

namespace {

QString lastComponent(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

TQText copyFailedText(const QString &path)
{
    return TQText(QT_TRANSLATE_NOOP("core", "\"%1\" をコピーできません。")).arg(lastComponent(path));
}

TQText memberMessage(const TQCopyEndpoint &member, int code) { return member.errorMessage(code); }

TQText tooMuchText(const QString &path)
{
    return TQText(QT_TRANSLATE_NOOP("core", "\"%1\" はメンバーの一覧にある大きさより長く届いたため、コピーできません。")).arg(path);
}

TQText shortText(const QString &path)
{
    return TQText(QT_TRANSLATE_NOOP("core", "\"%1\" は途中までしか届かなかったため、コピーできません。")).arg(path);
}

// The conversation broke off (no connection, no answer, a reply cut
// short), as opposed to the member refusing. A file that ends before its
// listed size is no such break: its part goes.
bool connectionLost(int code) { return code == TQError::Failed || code == TQError::SendFailed; }

} // namespace

int TQCopyJob::fileStep(qsizetype index)
{
    Entry &e = m_entries[index];
    const TQFileSystemItemPtr source = e.item;
    if (m_noWorker)
        return fail(noWorkerText(source->fullPath()));
    int r = Done;
    if (m_targetMember) {
        QString scratch;
        if (m_sourceMember) {
            r = fetchToScratch(index, scratch);
            if (r == Done)
                r = fileToMember(e, scratch);
            // Only a way station between two members.
            if (!scratch.isEmpty())
                QFile::remove(scratch);
        } else {
            r = fileToMember(e, source->fullPath());
        }
    } else {
        r = fileToLocal(index, m_sourceMember ? QString() : source->fullPath());
    }
    if (r != Done)
        return r;
    if (m_isMove)
        removeSource(source);
    itemFinished(m_entries[index]);
    return Done;
}

int TQCopyJob::transferPieces(quint64 size, const std::function<int(quint64, quint32)> &piece)
{
    for (quint64 offset = 0; offset < size; offset += PieceSize) {
        if (m_closed)
            return Cancelled;
        const quint32 length = quint32(qMin<quint64>(PieceSize, size - offset));
        const int r = piece(offset, length);
        if (r != Done)
            return r;
        addDone(qint64(length));
    }
    return Done;
}

int TQCopyJob::fetchToScratch(qsizetype index, QString &scratch)
{
    const TQFileSystemItemPtr item = m_entries[index].item;
    quint64 size = quint64(qMax<qint64>(0, item->fileSizeInt()));
    if (const auto ahead = takeAhead(index)) {
        startAhead(index + 1);
        const bool whole = awaitFetch(index, *ahead->fetch) == 0 && ahead->fetch->received >= size;
        weighFile(whole);
        if (whole) {
            scratch = std::exchange(ahead->scratch, QString());
            return arrived(index, *ahead->fetch, scratch, -1, true, size);
        }
    }
    if (!item->makeTmpPath())
        return fail(copyFailedText(item->fullPath()));
    scratch = item->tmpPath();
    if (size > 0 && qint64(size) <= AheadSize)
        return fetchWhole(index, scratch, -1, true, size);
    return fetchPieces(index, scratch, -1, true, size);
}

int TQCopyJob::fetchWhole(qsizetype index, const QString &localPath, int localFd, bool halfWeight, quint64 &size)
{
    if (m_closed)
        return Cancelled;
    const TQFileSystemItemPtr source = m_entries[index].item;
    // One byte more than listed: whether the file ends where its listing says.
    const auto fetch = startSmallFetch(source->fullPath(), localPath, localFd, quint32(size + 1));
    if (!fetch)
        return fail(noWorkerText(source->fullPath()));
    startAhead(index + 1);
    const int r = arrived(index, *fetch, localPath, localFd, halfWeight, size);
    weighFile(r == Done);
    return r;
}

// A member's listing gives an alias the size of the link itself, while the
// member serves the bytes of what it points to; a file may also have grown
// since it was listed. So the last piece asks for one byte more than the
// listed size, and when that byte comes the rest is fetched to where the
// file ends. A file that ends before its listed size is a failed copy.
int TQCopyJob::fetchPieces(qsizetype index, const QString &localPath, int localFd, bool halfWeight, quint64 &size,
                           quint64 from, FetchTrail *trail)
{
    const TQFileSystemItemPtr source = m_entries[index].item;
    const QString memberPath = source->fullPath();
    const quint64 listed = size;
    std::atomic<bool> beyond{false};
    if (trail)
        trail->reached = from;
    // Each piece writes through a file of its own, open on the same part:
    // a shared one would move its position under the others. Where none can
    // be had the pieces go one by one through the part's own.
    bool ownFiles = true;
    if (localFd >= 0) {
        const int probe = TQCopyLocal::reopenForWriting(localFd);
        ownFiles = probe >= 0;
        if (probe >= 0)
            ::close(probe);
    }
    TQCopyWindow single(1, 1);
    TQCopyWindow &window = ownFiles ? m_fetchWindow : single;
    TQCopyEndpoint &member = *m_sourceMember;
    const auto piece = [&member, &memberPath, &localPath, &beyond, listed, localFd, ownFiles,
                        trail](quint64 offset, quint32 length, const TQCopyEndpoint::Progress &progress) {
        const bool last = offset + length >= listed;
        const int fd = localFd >= 0 && ownFiles ? TQCopyLocal::reopenForWriting(localFd) : localFd;
        if (localFd >= 0 && fd < 0)
            return int(TQError::AccessFailed);
        quint32 received = 0;
        const int code = member.fetchPiece(memberPath, localPath, fd, offset, last ? length + 1 : length, progress,
                                           last ? &received : nullptr);
        if (fd != localFd)
            ::close(fd);
        if (code != 0)
            return code;
        if (last && received < length)
            return ShortPiece;
        if (last && received > length)
            beyond = true;
        if (trail && trail->whole)
            trail->whole(offset, length);
        return 0;
    };
    PieceRun run;
    const int r = runPieces(listed, halfWeight, false, window, piece, from, run);
    if (trail) {
        trail->lastCode = run.code;
        trail->reached = run.reached;
    }
    if (r == Failed)
        return failPieces(member, run.code, memberPath);
    if (r != Done || !beyond)
        return r;
    if (!m_aliasChecked.contains(index)) {
        const int more = notAsListed(index, 0, listed + 1, size, halfWeight);
        if (more != Beyond)
            return more;
    }
    return fetchBeyond(index, localPath, localFd, halfWeight, size);
}

int TQCopyJob::failPieces(const TQCopyEndpoint &member, int code, const QString &path)
{
    if (code == NoWorker)
        return fail(noWorkerText(path));
    if (code == ShortPiece)
        return fail(shortText(path));
    return fail(memberMessage(member, code));
}

// The whole file asked for in one piece has arrived (or failed).
int TQCopyJob::arrived(qsizetype index, SmallFetch &fetch, const QString &localPath, int localFd, bool halfWeight,
                       quint64 &size)
{
    const int code = awaitFetch(index, fetch);
    const quint64 received = fetch.received;
    if (code == 0 && received >= size) {
        addDone(qint64(halfWeight ? size / 2 : size));
        if (received == size)
            return Done;
    }
    if (code == 0 && received > size && !m_aliasChecked.contains(index)) {
        const int r = notAsListed(index, code, received, size, halfWeight);
        if (r != Beyond)
            return r;
    } else if (code != 0 || received < size) {
        return notAsListed(index, code, received, size, halfWeight);
    }
    return fetchBeyond(index, localPath, localFd, halfWeight, size);
}

// A member lists an alias with the size of the link itself (and may refuse
// to read one as a file, one to a folder above all), while a file of its
// own ends where it is listed to end. So a fetch that does not end there
// asks the member what the entry is. An alias whose target this job copies
// too is made here as an alias pointing to that copy; any other is copied
// with its target's bytes, all that the member serves of them, or left out
// when it serves none. Anything else that does not end where listed is the
// member's error: more than it listed is never taken for the file.
int TQCopyJob::notAsListed(qsizetype index, int code, quint64 received, quint64 &size, bool halfWeight)
{
    const TQFileSystemItemPtr source = m_entries[index].item;
    const auto weigh = [halfWeight](quint64 n) { return qint64(halfWeight ? n / 2 : n); };
    // A conversation that broke off says nothing of what the entry is.
    if (code != 0 && connectionLost(code))
        return fail(memberMessage(*m_sourceMember, code));
    QString target;
    if (memberAlias(index, target)) {
        m_aliasChecked.insert(index);
        if (const auto inTree = aliasInTree(target)) {
            m_aliasTarget = *inTree;
            if (code != 0 || received < size)
                addDone(weigh(size));
            return AliasHere;
        }
        if (code != 0) {
            TQLog::error(QStringLiteral("エイリアスの指す先を受信できません。path=%1 , target=%2 , error=%3")
                             .arg(source->fullPath(), target)
                             .arg(code));
            return LeftOut;
        }
        if (received > size)
            return Beyond;
        // All of its target, which is shorter than the link's own text.
        m_totalSize -= qint64(size - received);
        size = received;
        addDone(weigh(received));
        return Done;
    }
    if (code != 0)
        return fail(memberMessage(*m_sourceMember, code));
    if (received < size)
        return fail(shortText(source->fullPath()));
    return fail(tooMuchText(source->fullPath()));
}

QString TQCopyJob::sourcePlace()
{
    if (!m_sourcePlace)
        m_sourcePlace = TQCopyPart::memberPlace(m_fromIP);
    return *m_sourcePlace;
}

bool TQCopyJob::memberAlias(qsizetype index, QString &target)
{
    return m_sourceMember && m_sourceMember->linkTarget(m_entries[index].item->fullPath(), target) == 0;
}

std::optional<qsizetype> TQCopyJob::aliasInTree(const QString &target) const
{
    if (!m_targetFolder)
        return std::nullopt;
    const QString wanted = standardPath(target, true);
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        if (standardPath(m_entries[i].item->fullPath(), true) == wanted)
            return i;
    return std::nullopt;
}

int TQCopyJob::linkHere(qsizetype index, qsizetype targetIndex, bool replace)
{
    Entry &e = m_entries[index];
    const QString content = QDir(QFileInfo(e.target).path()).relativeFilePath(m_entries[targetIndex].target);
    TQCopyPartFile link(*m_targetFolder, e.target);
    QString error;
    if (!link.createLink(QFile::encodeName(content), error)) {
        TQLog::error(QStringLiteral("エイリアスを作れません。path=%1 , toPath=%2 , error=%3")
                         .arg(e.item->fullPath(), e.target, error));
        return fail(copyFailedText(e.item->fullPath()));
    }
    return commitToLocal(e, link, replace);
}

// The listed size and one byte more are in; the rest to the file's end.
int TQCopyJob::fetchBeyond(qsizetype index, const QString &localPath, int localFd, bool halfWeight, quint64 &size)
{
    const TQFileSystemItemPtr source = m_entries[index].item;
    const quint64 listed = size;
    quint64 counted = halfWeight ? listed / 2 : listed;
    const auto account = [&](quint64 all) {
        m_totalSize += qint64(all - size);
        size = all;
        const quint64 value = halfWeight ? all / 2 : all;
        addDone(qint64(value - counted));
        counted = value;
    };
    account(listed + 1);
    for (;;) {
        if (m_closed)
            return Cancelled;
        quint32 received = 0;
        const int code = m_sourceMember->fetchPiece(source->fullPath(), localPath, localFd, size, quint32(PieceSize),
                                                    {}, &received);
        if (code != 0)
            return fail(memberMessage(*m_sourceMember, code));
        account(size + received);
        if (received < PieceSize)
            return Done;
    }
}

TQCopyJob::SmallFetch::~SmallFetch()
{
    if (task)
        scheduler->drop(task);
}

std::unique_ptr<TQCopyJob::SmallFetch> TQCopyJob::startSmallFetch(const QString &memberPath, const QString &localPath,
                                                                  int localFd, quint32 length)
{
    auto fetch = std::make_unique<SmallFetch>();
    fetch->scheduler = m_scheduler.get();
    quint32 *received = &fetch->received;
    TQCopyEndpoint *member = m_sourceMember.get();
    fetch->task = m_scheduler->submit([=] {
        return member->fetchPiece(memberPath, localPath, localFd, 0, length, {}, received);
    });
    if (!fetch->task) {
        m_noWorker = true;
        return nullptr;
    }
    return fetch;
}

TQCopyJob::Ahead::~Ahead()
{
    fetch.reset();
    if (!scratch.isEmpty())
        QFile::remove(scratch);
}

void TQCopyJob::startAhead(qsizetype index)
{
    if (m_closed || !m_sourceMember)
        return;
    if (m_sourceMember->servesSeveral()) {
        m_fileWindow.concurrentSeen();
        m_fetchWindow.concurrentSeen();
    }
    // The file whose turn it is counts as one in flight; those arrived
    // wait for their turn beside the ones travelling.
    int travelling = 0;
    for (const auto &a : m_aheads)
        travelling += m_scheduler->ended(a->fetch->task) ? 0 : 1;
    qsizetype at = m_aheads.empty() ? index : qMax(index, m_aheads.back()->index + 1);
    for (; !m_noWorker && travelling < m_fileWindow.size() - 1 && int(m_aheads.size()) < ReorderMax
           && at < m_entries.size();
         ++at) {
        const Entry &e = m_entries[at];
        const qint64 size = e.item->fileSizeInt();
        // Only small files: a request waiting at the member must not wait
        // long. Past a folder the targets are not made yet; an empty file
        // needs no request at all.
        if (e.item->isDir() || size > AheadSize)
            return;
        if (size <= 0)
            continue;
        auto ahead = std::make_unique<Ahead>();
        ahead->index = at;
        ahead->target = e.target;
        QString path;
        int fd = -1;
        if (m_targetMember) {
            // Another member settles name clashes after the fetch, as always.
            if (!e.item->makeTmpPath())
                continue; // the file's own turn tells why
            path = ahead->scratch = e.item->tmpPath();
        } else {
            // A name that is taken here needs its question first, in its turn.
            if (m_targetFolder->kindOf(e.target) != TQCopyTargetFolder::Nothing)
                continue;
            ahead->part = std::make_unique<TQCopyPartFile>(*m_targetFolder, e.target);
            QString error;
            if (!ahead->part->create(error))
                continue;
            path = ahead->part->path();
            fd = ahead->part->fd();
        }
        ahead->fetch = startSmallFetch(e.item->fullPath(), path, fd, quint32(size + 1));
        if (!ahead->fetch)
            return; // the next file's turn tells
        ++travelling;
        m_aheads.push_back(std::move(ahead));
    }
}

std::unique_ptr<TQCopyJob::Ahead> TQCopyJob::takeAhead(qsizetype index)
{
    while (!m_aheads.empty() && m_aheads.front()->index < index)
        m_aheads.pop_front();
    if (m_aheads.empty() || m_aheads.front()->index != index)
        return {};
    std::unique_ptr<Ahead> ahead = std::move(m_aheads.front());
    m_aheads.pop_front();
    // Its folder took another name meanwhile, or the name was taken since
    // (a file before it may have taken it as a free name): the ordinary
    // way asks.
    if (ahead->target != m_entries[index].target
        || (!m_targetMember && m_targetFolder->kindOf(ahead->target) != TQCopyTargetFolder::Nothing))
        return {};
    return ahead;
}

int TQCopyJob::awaitFetch(qsizetype index, SmallFetch &fetch)
{
    // Each end of another fetch makes room for one more.
    for (quint64 seen = m_scheduler->news(); !m_scheduler->ended(fetch.task); seen = m_scheduler->waitNews(seen))
        startAhead(index + 1);
    return m_scheduler->wait(fetch.task);
}

// One small file fetched whole has arrived, or not: the window of files
// in flight learns from it.
void TQCopyJob::weighFile(bool arrivedWhole)
{
    if (arrivedWhole)
        m_fileWindow.completed(1, nowMs());
    else
        m_fileWindow.failed();
}

int TQCopyJob::commitToLocal(Entry &e, TQCopyPartFile &part, bool replace)
{
    QString finalPath;
    QString error;
    if (!part.commit(replace, finalPath, error)) {
        TQLog::error(QStringLiteral("ファイルのコピーに失敗。path=%1 , toPath=%2 , error=%3")
                         .arg(e.item->fullPath(), part.path(), error));
        return fail(copyFailedText(e.item->fullPath()));
    }
    e.target = finalPath;
    return Done;
}

int TQCopyJob::fetchToLocal(qsizetype index, TQCopyPartFile &part, quint64 size)
{
    if (size > 0 && qint64(size) <= AheadSize)
        return fetchWhole(index, part.path(), part.fd(), false, size);
    const quint64 listed = size;
    const quint64 from = keptLocally(index, part, listed);
    FetchTrail trail;
    trail.whole = [&part](quint64 offset, quint32 length) { part.notePiece(offset, length); };
    // An empty file of a member arrives without asking the member for bytes.
    const int r = fetchPieces(index, part.path(), part.fd(), false, size, from, &trail);
    // Cut off, the whole pieces that arrived wait for the next copy of this
    // file; not so once more than the listing said arrived, which the next
    // copy, going by the listing, would not take up.
    if (r == Failed && connectionLost(trail.lastCode) && size == listed) {
        if (const quint64 whole = TQCopyPart::resumableBytes(trail.reached, listed, PieceSize); whole > 0)
            part.keep(whole);
    }
    return r;
}

quint64 TQCopyJob::keptLocally(qsizetype index, TQCopyPartFile &part, quint64 size)
{
    Q_UNUSED(index);
    // The last piece is always asked for again, with its one byte more:
    // whether the file still ends where it is listed to end.
    const quint64 lastPiece = size == 0 ? 0 : (size - 1) / PieceSize * PieceSize;
    const quint64 have = part.size();
    // The name and the journal vouch for the member and the source's size
    // and time; the journal's digests for the pieces that arrived whole.
    // A part longer than its source is no part this copy wrote.
    const quint64 kept = have == 0 || have > size ? 0 : part.wholePieces(PieceSize, size, lastPiece);
    if (kept > 0 && part.truncate(kept)) {
        TQLog::info(QStringLiteral("受信途中のファイルの続きから受信します。path=%1 , offset=%2").arg(part.path(), QString::number(kept)));
        return kept;
    }
    if (have > 0)
        TQLog::info(QStringLiteral("受信途中のファイルを最初から受信します。path=%1").arg(part.path()));
    part.truncate(0);
    part.wholePieces(PieceSize, size, 0); // the journal begun afresh
    return 0;
}

int TQCopyJob::fileToLocal(qsizetype index, const QString &localSource)
{
    Entry &e = m_entries[index];
    const TQFileSystemItemPtr source = e.item;
    if (localSource.isEmpty()) {
        if (const auto ahead = takeAhead(index)) {
            startAhead(index + 1);
            // One that went wrong is fetched once more the ordinary way,
            // which also tells why it fails.
            quint64 size = quint64(qMax<qint64>(0, source->fileSizeInt()));
            const bool whole = awaitFetch(index, *ahead->fetch) == 0 && ahead->fetch->received >= size;
            weighFile(whole);
            if (whole) {
                TQCopyPartFile &part = *ahead->part;
                if (const int r = arrived(index, *ahead->fetch, part.path(), part.fd(), false, size); r != Done)
                    return r == AliasHere ? linkHere(index, m_aliasTarget, false) : r;
                part.keepModified(TQCopyLocal::nanoseconds(source->modifiedDateDate()));
                return commitToLocal(e, part, false);
            }
        }
    }
    QString target = e.target;
    bool replace = false;
    bool keepBoth = false;
    const TQCopyTargetFolder::Kind kind = m_targetFolder->kindOf(target);
    if (kind == TQCopyTargetFolder::Unreachable) {
        // Its folder is gone, or is a link now: nothing is written through it.
        TQLog::error(QStringLiteral("コピー先に届きません。path=%1 , toPath=%2").arg(source->fullPath(), target));
        return fail(copyFailedText(source->fullPath()));
    }
    if (kind != TQCopyTargetFolder::Nothing) {
        // A file meeting itself is duplicated, never replaced by itself.
        if (sameSide() && standardPath(target, false) == standardPath(source->fullPath(), false))
            keepBoth = true;
        else if (const int r = settleFileClash(e, replace, keepBoth); r != Done)
            return r;
        if (keepBoth)
            target = m_targetFolder->freeName(target);
    }

    TQCopyPartFile part(*m_targetFolder, target);
    QString error;
    bool made = false;
    TQCopySourceFile input;
    quint64 size = 0;
    if (!localSource.isEmpty() && TQFileOperationManager::isAlias(localSource)) {
        // An alias is copied as an alias, pointing where the original points.
        QByteArray link;
        made = TQCopyLocal::readLink(localSource, link, error) && part.createLink(link, error);
        if (made)
            addDone(qMax<qint64>(0, source->fileSizeInt()));
    } else if (!localSource.isEmpty()) {
        made = input.open(localSource, error) && part.create(error);
        size = input.size();
        part.keepModified(input.modified());
    } else {
        size = quint64(qMax<qint64>(0, source->fileSizeInt()));
        const std::optional<qint64> modified = TQCopyLocal::nanoseconds(source->modifiedDateDate());
        part.keepModified(modified);
        // A file of several pieces goes into the part of its source's
        // version, which an earlier copy cut off may have begun.
        made = size > PieceSize
            ? part.openResumable(TQCopyPart::memberSourceIdentity(sourcePlace(),
                                                                  source->fullPath(), size, modified),
                                 error)
            : part.create(error);
    }
    if (!made) {
        TQLog::error(QStringLiteral("ファイルのコピーに失敗。path=%1 , toPath=%2 , error=%3")
                         .arg(source->fullPath(), target, error));
        return fail(copyFailedText(source->fullPath()));
    }

    int r = Done;
    if (!localSource.isEmpty() && input.fd() >= 0) {
        r = transferPieces(size, [&](quint64 offset, quint32 length) {
            if (part.copyPiece(input.fd(), offset, length, error))
                return int(Done);
            TQLog::error(QStringLiteral("ファイルのコピーに失敗。path=%1 , toPath=%2 , error=%3")
                             .arg(source->fullPath(), target, error));
            return fail(copyFailedText(source->fullPath()));
        });
    } else if (localSource.isEmpty()) {
        r = fetchToLocal(index, part, size);
        if (r == AliasHere) {
            part.discard();
            return linkHere(index, m_aliasTarget, replace);
        }
    }
    if (r != Done)
        return r; // the part file goes with it, unless kept for the next copy to go on from
    return commitToLocal(e, part, replace);
}
