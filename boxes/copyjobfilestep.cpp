/*
 * Copies or moves one file of a job, between the local disk and members in either direction.
 * fileStep() picks the route: fileToLocal() when the target is local, fileToMember() when it is a
 * member, with fetchToScratch() first when the source is a member too. The bytes go through
 * transferPieces(), which cuts them into pieces, checks for cancelling and counts progress. Each
 * step answers Done or a code that ends the file's work and is handed up unchanged.
 */
#include "boxes/copyjob.h"

#include "boxes/copyjoblocal.h"
#include "boxes/fileoperationmanager.h"
#include "core/log.h"

#include <QFile>
#include <QFileInfo>

namespace {

// "/Pub/a.txt" gives "a.txt"; a path without a slash is given back whole.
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

} // namespace

int TQCopyJob::fileStep(qsizetype index)
{
    Entry &e = m_entries[index];
    // A shared pointer of its own, used again after the transfer for removing the source.
    const TQFileSystemItemPtr source = e.item;
    int r = Done;
    if (m_targetMember) {
        QString scratch;
        if (m_sourceMember) {
            r = fetchToScratch(source, scratch);
            if (r == Done)
                r = fileToMember(e, scratch);
            // Only a way station between two members.
            if (!scratch.isEmpty())
                QFile::remove(scratch);
        } else {
            r = fileToMember(e, source->fullPath());
        }
    } else {
        r = fileToLocal(e, m_sourceMember ? QString() : source->fullPath());
    }
    if (r != Done)
        return r;
    // A move deletes its source only after the whole transfer has answered Done; each failure has
    // returned above.
    if (m_isMove)
        removeSource(source);
    itemFinished(m_entries[index]);
    return Done;
}

// Calls the piece function for consecutive ranges until the size is reached; a size of 0 calls it
// not once and is Done. Cancelling is noticed between pieces here, so a running piece is not cut
// short by this loop.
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
            // The halves are taken from the running total, and the second leg gets the odd byte.
            // For 5 bytes the first leg counts 5 / 2 = 2 and the second 5 - 2 = 3, so the file
            // counts 5.
            const quint64 value = !halfWeight ? all : secondLeg ? all - all / 2 : all / 2;
            // Adds only what goes beyond the amount already counted, so progress that repeats or
            // falls back is not counted twice.
            if (value > counted) {
                addDone(qint64(value - counted));
                counted = value;
            }
        };
        const int r = piece(offset, length, account);
        if (r != Done)
            return r;
        // Tops the piece up to its full length in case its own progress reports stopped short or
        // never came.
        account(length);
    }
    return Done;
}

// The first of the two legs, hence half weight. The caller removes the scratch file, whatever the
// result.
int TQCopyJob::fetchToScratch(const TQFileSystemItemPtr &item, QString &scratch)
{
    if (!item->makeTmpPath())
        return fail(copyFailedText(item->fullPath()));
    scratch = item->tmpPath();
    const quint64 size = quint64(qMax<qint64>(0, item->fileSizeInt()));
    return transferPieces(size, true, false, [&](quint64 offset, quint32 length, const auto &progress) {
        const int code = m_sourceMember->fetchPiece(item->fullPath(), scratch, offset, length, progress);
        return code == 0 ? int(Done) : fail(memberMessage(*m_sourceMember, code));
    });
}

// An empty localSource means that the source is a member. The bytes go into a part file, and
// e.target takes the final path only after the commit.
int TQCopyJob::fileToLocal(Entry &e, const QString &localSource)
{
    const TQFileSystemItemPtr source = e.item;
    QString target = e.target;
    bool replace = false;
    bool keepBoth = false;
    if (TQFileOperationManager::exists(target)) {
        // A file meeting itself is duplicated, never replaced by itself.
        if (sameSide() && standardPath(target, false) == standardPath(source->fullPath(), false))
            keepBoth = true;
        else if (const int r = settleFileClash(e, replace, keepBoth); r != Done)
            return r;
        // The free name is chosen before the part file is built, because that file is made for
        // this target.
        if (keepBoth)
            target = TQFileOperationManager::autoname(target, true);
    }

    TQCopyPartFile part(target);
    QString error;
    bool made = false;
    TQCopySourceFile input;
    quint64 size = 0;
    if (!localSource.isEmpty() && TQFileOperationManager::isAlias(localSource)) {
        // An alias is copied as an alias, pointing where the original points.
        QByteArray link;
        made = TQCopyLocal::readLink(localSource, link, error) && part.createLink(link, error);
        // No pieces are sent for an alias, so its whole size is counted at once.
        if (made)
            addDone(qMax<qint64>(0, source->fileSizeInt()));
    } else if (!localSource.isEmpty()) {
        made = input.open(localSource, error) && part.create(error);
        // Taken from the opened file rather than from the listing, which may be older.
        size = input.size();
    } else {
        made = part.create(error);
        size = quint64(qMax<qint64>(0, source->fileSizeInt()));
    }
    if (!made) {
        TQLog::error(QStringLiteral("ファイルのコピーに失敗。path=%1 , toPath=%2 , error=%3")
                         .arg(source->fullPath(), target, error));
        return fail(copyFailedText(source->fullPath()));
    }

    int r = Done;
    // An alias goes through neither branch: it has a local source but opened no input, and goes
    // straight to the commit.
    if (!localSource.isEmpty() && input.fd() >= 0) {
        r = transferPieces(size, false, false, [&](quint64 offset, quint32 length, const auto &) {
            if (part.copyPiece(input.fd(), offset, length, error))
                return int(Done);
            TQLog::error(QStringLiteral("ファイルのコピーに失敗。path=%1 , toPath=%2 , error=%3")
                             .arg(source->fullPath(), target, error));
            return fail(copyFailedText(source->fullPath()));
        });
    } else if (localSource.isEmpty()) {
        // An empty file of a member arrives without asking the member for bytes.
        r = transferPieces(size, false, false, [&](quint64 offset, quint32 length, const auto &progress) {
            // The member's bytes are written straight into the part file by its path.
            const int code = m_sourceMember->fetchPiece(source->fullPath(), part.path(), offset, length, progress);
            return code == 0 ? int(Done) : fail(memberMessage(*m_sourceMember, code));
        });
    }
    if (r != Done)
        return r; // the part file goes with it
    QString finalPath;
    if (!part.commit(replace, finalPath, error)) {
        TQLog::error(QStringLiteral("ファイルのコピーに失敗。path=%1 , toPath=%2 , error=%3")
                         .arg(source->fullPath(), target, error));
        return fail(copyFailedText(source->fullPath()));
    }
    e.target = finalPath;
    return Done;
}

// Creates the file on the member with its full size first, then fills it piece by piece. With a
// member as source, localSource is the scratch file and the size comes from the listing.
int TQCopyJob::fileToMember(Entry &e, const QString &localSource)
{
    const TQFileSystemItemPtr source = e.item;
    TQCopyEndpoint &member = *m_targetMember;
    quint64 size = quint64(qMax<qint64>(0, source->fileSizeInt()));
    if (!m_sourceMember) {
        // The size as the file is now, read through an alias.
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
    // Code 5 is handled as a name clash. A file copied onto itself keeps both; otherwise
    // settleFileClash() decides, and an answer other than Done ends the file here.
    if (code == 5) {
        bool replace = false;
        bool keepBoth = false;
        if (sameSide() && standardPath(e.target, true) == standardPath(source->fullPath(), true))
            keepBoth = true;
        else if (const int r = settleFileClash(e, replace, keepBoth); r != Done)
            return r;
        if (replace) {
            const int removed = member.remove(e.target, false);
            // Code 3 from the removal does not stop the replacement; the create below is tried all
            // the same.
            if (removed != 0 && removed != 3)
                return fail(memberMessage(member, removed));
        }
        // Passing keepBoth on leaves the choice of another name to the member, so the path is read
        // back from made.
        code = member.create(e.target, false, size, keepBoth, made);
    }
    if (code != 0)
        return fail(memberMessage(member, code));
    if (!made)
        return fail(memberMessage(member, 1));
    // The pieces must go to the path the member reports, which can differ from the one asked for.
    e.target = made->fullPath();
    const QString target = e.target;
    // With a local source there is only one leg, so half weight is off and the second-leg flag has
    // no effect.
    return transferPieces(size, bool(m_sourceMember), true,
                          [&](quint64 offset, quint32 length, const auto &progress) {
                              const int c = member.sendPiece(localSource, target, offset, length, progress);
                              return c == 0 ? int(Done) : fail(memberMessage(member, c));
                          });
}
