#include "members/copyjob.h"

#include "members/copyjoblocal.h"
#include "boxes/fileoperationmanager.h"
#include "core/log.h"

#include <QFile>
#include <QFileInfo>

#include <utility>

namespace {

QString lastComponent(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

QString copyFailedText(const QString &path)
{
    return QStringLiteral("\"%1\" をコピーできません。").arg(lastComponent(path));
}

QString memberMessage(const TQCopyEndpoint &member, int code) { return member.errorMessage(code); }

QString shortText(const QString &path)
{
    return QStringLiteral("\"%1\" は途中までしか届かなかったため、コピーできません。").arg(path);
}

} // namespace

int TQCopyJob::fileStep(qsizetype index)
{
    Entry &e = m_entries[index];
    const TQFileSystemItemPtr source = e.item;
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

int TQCopyJob::transferPieces(quint64 size, bool halfWeight, bool secondLeg,
                              const std::function<int(quint64, quint32, const TQCopyEndpoint::Progress &)> &piece)
{
    // Where a file travels in two legs each leg counts half, so that the
    // file counts its size in all.
    quint64 counted = 0;
    for (quint64 offset = 0; offset < size; offset += PieceSize) {
        if (m_closed)
            return Cancelled;
        const quint32 length = quint32(qMin<quint64>(PieceSize, size - offset));
        const auto account = [&](quint64 done) {
            const quint64 all = offset + qMin<quint64>(done, length);
            const quint64 value = !halfWeight ? all : secondLeg ? all - all / 2 : all / 2;
            if (value > counted) {
                addDone(qint64(value - counted));
                counted = value;
            }
        };
        const int r = piece(offset, length, account);
        if (r != Done)
            return r;
        account(length);
    }
    return Done;
}

int TQCopyJob::fetchToScratch(qsizetype index, QString &scratch)
{
    const TQFileSystemItemPtr item = m_entries[index].item;
    quint64 size = quint64(qMax<qint64>(0, item->fileSizeInt()));
    if (const auto ahead = takeAhead(index)) {
        startAhead(index + 1);
        if (ahead->fetch->wait() == 0 && ahead->fetch->received() >= size) {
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
    const auto fetch = m_sourceMember->startFetch(source->fullPath(), localPath, localFd, 0, quint32(size + 1), true);
    startAhead(index + 1);
    return arrived(index, *fetch, localPath, localFd, halfWeight, size);
}

// A member's listing gives an alias the size of the link itself, while the
// member serves the bytes of what it points to; a file may also have grown
// since it was listed. So the last piece asks for one byte more than the
// listed size, and when that byte comes the rest is fetched to where the
// file ends. A file that ends before its listed size is a failed copy.
int TQCopyJob::fetchPieces(qsizetype index, const QString &localPath, int localFd, bool halfWeight, quint64 &size)
{
    const TQFileSystemItemPtr source = m_entries[index].item;
    const quint64 listed = size;
    bool beyond = false;
    const int r = transferPieces(listed, halfWeight, false, [&](quint64 offset, quint32 length, const auto &progress) {
        const bool last = offset + length >= listed;
        quint32 received = 0;
        const int code = m_sourceMember->fetchPiece(source->fullPath(), localPath, localFd, offset,
                                                    last ? length + 1 : length, progress, last ? &received : nullptr);
        if (code != 0)
            return fail(memberMessage(*m_sourceMember, code));
        if (last && received < length)
            return fail(shortText(source->fullPath()));
        beyond = last && received > length;
        return int(Done);
    });
    if (r != Done || !beyond)
        return r;
    return fetchBeyond(index, localPath, localFd, halfWeight, size);
}

// The whole file asked for in one piece has arrived (or failed).
int TQCopyJob::arrived(qsizetype index, TQCopyFetch &fetch, const QString &localPath, int localFd, bool halfWeight,
                       quint64 &size)
{
    const TQFileSystemItemPtr source = m_entries[index].item;
    const int code = fetch.wait();
    if (code != 0)
        return fail(memberMessage(*m_sourceMember, code));
    if (fetch.received() < size)
        return fail(shortText(source->fullPath()));
    addDone(qint64(halfWeight ? size / 2 : size));
    if (fetch.received() == size)
        return Done;
    return fetchBeyond(index, localPath, localFd, halfWeight, size);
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

TQCopyJob::Ahead::~Ahead()
{
    fetch.reset();
    if (!scratch.isEmpty())
        QFile::remove(scratch);
}

void TQCopyJob::startAhead(qsizetype index)
{
    if (m_ahead || m_closed || !m_sourceMember || index >= m_entries.size())
        return;
    const Entry &e = m_entries[index];
    const qint64 size = e.item->fileSizeInt();
    // Only small files: a request waiting at the member must not wait
    // long, and an empty one needs no request at all.
    if (e.item->isDir() || size <= 0 || size > AheadSize)
        return;
    auto ahead = std::make_unique<Ahead>();
    ahead->index = index;
    ahead->target = e.target;
    QString path;
    int fd = -1;
    if (m_targetMember) {
        // Another member settles name clashes after the fetch, as always.
        if (!e.item->makeTmpPath())
            return; // the file's own turn tells why
        path = ahead->scratch = e.item->tmpPath();
    } else {
        // A name that is taken here needs its question first.
        if (m_targetFolder->kindOf(e.target) != TQCopyTargetFolder::Nothing)
            return;
        ahead->part = std::make_unique<TQCopyPartFile>(*m_targetFolder, e.target);
        QString error;
        if (!ahead->part->create(error))
            return;
        path = ahead->part->path();
        fd = ahead->part->fd();
    }
    ahead->fetch = m_sourceMember->startFetch(e.item->fullPath(), path, fd, 0, quint32(size + 1), true);
    m_ahead = std::move(ahead);
}

std::unique_ptr<TQCopyJob::Ahead> TQCopyJob::takeAhead(qsizetype index)
{
    if (!m_ahead || m_ahead->index != index)
        return {};
    std::unique_ptr<Ahead> ahead = std::move(m_ahead);
    // Its folder took another name meanwhile, or the name was taken since
    // (the file before it may have taken it as a free name): the ordinary
    // way asks.
    if (ahead->target != m_entries[index].target
        || (!m_targetMember && m_targetFolder->kindOf(ahead->target) != TQCopyTargetFolder::Nothing))
        return {};
    return ahead;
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
    // An empty file of a member arrives without asking the member for bytes.
    if (size == 0 || qint64(size) > AheadSize)
        return fetchPieces(index, part.path(), part.fd(), false, size);
    return fetchWhole(index, part.path(), part.fd(), false, size);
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
            if (ahead->fetch->wait() == 0 && ahead->fetch->received() >= size) {
                TQCopyPartFile &part = *ahead->part;
                if (const int r = arrived(index, *ahead->fetch, part.path(), part.fd(), false, size); r != Done)
                    return r;
                part.keepModified(source->modifiedDateDate());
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
        made = part.create(error);
        size = quint64(qMax<qint64>(0, source->fileSizeInt()));
        part.keepModified(source->modifiedDateDate());
    }
    if (!made) {
        TQLog::error(QStringLiteral("ファイルのコピーに失敗。path=%1 , toPath=%2 , error=%3")
                         .arg(source->fullPath(), target, error));
        return fail(copyFailedText(source->fullPath()));
    }

    int r = Done;
    if (!localSource.isEmpty() && input.fd() >= 0) {
        r = transferPieces(size, false, false, [&](quint64 offset, quint32 length, const auto &) {
            if (part.copyPiece(input.fd(), offset, length, error))
                return int(Done);
            TQLog::error(QStringLiteral("ファイルのコピーに失敗。path=%1 , toPath=%2 , error=%3")
                             .arg(source->fullPath(), target, error));
            return fail(copyFailedText(source->fullPath()));
        });
    } else if (localSource.isEmpty()) {
        r = fetchToLocal(index, part, size);
    }
    if (r != Done)
        return r; // the part file goes with it
    return commitToLocal(e, part, replace);
}

int TQCopyJob::fileToMember(Entry &e, const QString &localSource)
{
    const TQFileSystemItemPtr source = e.item;
    TQCopyEndpoint &member = *m_targetMember;
    quint64 size = 0;
    {
        // The size as the file is now, read through an alias; from a
        // member, as much as arrived, which may be more than it listed.
        TQCopySourceFile input;
        QString error;
        if (!input.open(localSource, error)) {
            TQLog::error(QStringLiteral("ファイルのコピーに失敗。path=%1 , error=%2").arg(localSource, error));
            return fail(copyFailedText(localSource));
        }
        size = input.size();
    }
    TQFileSystemItemPtr made;
    int code = member.create(e.target, false, size, false, made);
    if (code == 5) {
        bool replace = false;
        bool keepBoth = false;
        if (sameSide() && standardPath(e.target, true) == standardPath(source->fullPath(), true))
            keepBoth = true;
        else if (const int r = settleFileClash(e, replace, keepBoth); r != Done)
            return r;
        if (replace) {
            const int removed = member.remove(e.target, false);
            if (removed != 0 && removed != 3)
                return fail(memberMessage(member, removed));
        }
        code = member.create(e.target, false, size, keepBoth, made);
    }
    if (code != 0)
        return fail(memberMessage(member, code));
    if (!made)
        return fail(memberMessage(member, 1));
    e.target = made->fullPath();
    const QString target = e.target;
    return transferPieces(size, bool(m_sourceMember), true,
                          [&](quint64 offset, quint32 length, const auto &progress) {
                              const int c = member.sendPiece(localSource, target, offset, length, progress);
                              return c == 0 ? int(Done) : fail(memberMessage(member, c));
                          });
}
