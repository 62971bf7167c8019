#include "members/copyjob.h"
#include "core/text.h"

#include "members/copyjoblocal.h"
#include "members/copyjobjournal.h"
#include "members/copyjobpart.h"
#include "boxes/scratchfolder.h"
#include "boxes/fileoperationmanager.h"
#include "core/log.h"
#include "protocol/errors.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace {

QString lastComponent(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return {};
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

TQText copyFailedText(const QString &path)
{
    return TQText(QT_TRANSLATE_NOOP("core", "\"%1\" をコピーできません。")).arg(lastComponent(path));
}

// The conversation broke off (no connection, no answer, a reply cut
// short): the member never refused, and what it holds of the file waits
// for the next copy.
bool connectionLost(int code) { return code == TQError::Failed || code == TQError::SendFailed; }

// The free names a member gives: a blank and a number before the extension.
QString numberedName(const QString &name, int n)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0)
        return QStringLiteral("%1 %2.%3").arg(name.left(dot), QString::number(n), name.mid(dot + 1));
    return name + u' ' + QString::number(n);
}

constexpr int LastNumberedName = 9999;

// What is read back of a member's part before going on from it.
constexpr quint32 LastPacket = 64 * 1024;

// How the member's file system may see a name: case and the form of
// composed letters apart, as the disks members share (FAT among them) do.
QString foldedName(const QString &name) { return name.normalized(QString::NormalizationForm_C).toCaseFolded(); }

} // namespace

bool TQCopyJob::knownFree(const QString &folder, const QString &name)
{
    auto known = m_targetNames.find(folder);
    if (known == m_targetNames.end()) {
        TQFileSystemItemList entries;
        std::optional<QSet<QString>> names;
        if (m_targetMember->list(folder, entries) == 0) {
            names.emplace();
            for (const auto &entry : std::as_const(entries))
                names->insert(foldedName(lastComponent(entry->fullPath())));
        }
        known = m_targetNames.insert(folder, names);
    }
    return known->has_value() && !(*known)->contains(foldedName(name));
}

void TQCopyJob::noteTargetName(const QString &folder, const QString &name)
{
    if (const auto known = m_targetNames.find(folder); known != m_targetNames.end() && known->has_value())
        (*known)->insert(foldedName(name));
}

bool TQCopyJob::planUpload(const Entry &e, const QString &localSource, Upload &u, quint64 &size, QString &error)
{
    TQCopySourceFile input;
    if (!input.open(localSource, error))
        return false;
    size = input.size();
    u.identity = m_sourceMember
        ? TQCopyPart::memberSourceIdentity(sourcePlace(), e.item->fullPath(), size,
                                           TQCopyLocal::nanoseconds(e.item->modifiedDateDate()))
        : TQCopyPart::localSourceIdentity(QFileInfo(localSource).absoluteFilePath(), size, input.modified());
    const QString tag = TQCopyPart::tagOf(u.identity);
    u.folder = folderOf(e.target);
    u.name = lastComponent(e.target);
    u.size = size;
    u.partPath = TQFileOperationManager::joinPath(u.folder, TQCopyPart::partName(u.name, tag));
    u.asidePath = TQFileOperationManager::joinPath(u.folder, TQCopyPart::asideName(u.name, tag));
    return true;
}

TQCopyJob::UploadAhead::~UploadAhead()
{
    stop = true;
    if (task)
        scheduler->drop(task);
}

void TQCopyJob::startUploadAhead(qsizetype index)
{
    // From this computer only: a file from another member goes through a
    // scratch copy of its own turn.
    if (m_closed || m_sourceMember || !m_targetMember)
        return;
    if (m_targetMember->servesSeveral()) {
        m_uploadWindow.concurrentSeen();
        m_sendWindow.concurrentSeen();
    }
    // Those done wait for their turn beside the ones still travelling.
    int travelling = 0;
    for (const auto &a : m_uploadAheads)
        travelling += m_scheduler->ended(a->task) ? 0 : 1;
    qsizetype at = m_uploadAheads.empty() ? index : qMax(index, m_uploadAheads.back()->index + 1);
    for (; !m_noWorker && travelling < m_uploadWindow.size() - 1 && int(m_uploadAheads.size()) < ReorderMax
           && at < m_entries.size();
         ++at) {
        const Entry &e = m_entries[at];
        const qint64 listed = e.item->fileSizeInt();
        // Past a folder the targets are not made yet.
        if (e.item->isDir() || listed > AheadSize)
            return;
        auto ahead = std::make_unique<UploadAhead>();
        ahead->index = at;
        ahead->target = e.target;
        Upload &u = ahead->upload;
        quint64 size = 0;
        QString error;
        // Only what needs no question and no second look: a small file,
        // its name free in the listing, into a folder that takes renames.
        if (!planUpload(e, e.item->fullPath(), u, size, error) || size > quint64(AheadSize)
            || m_renameAnswers.value(u.folder, -1) != 0 || !knownFree(u.folder, u.name))
            continue;
        // Taken by this one now: another source that the member's disk
        // would give the same name asks in its turn.
        noteTargetName(u.folder, u.name);
        u.probeSkipped = true;
        UploadAhead *a = ahead.get();
        TQCopyEndpoint *member = m_targetMember.get();
        const QString localSource = e.item->fullPath();
        a->scheduler = m_scheduler.get();
        a->task = m_scheduler->submit([a, member, localSource] {
            uploadAhead(*a, *member, localSource);
            return 0;
        });
        if (!a->task) {
            m_noWorker = true; // the next file's turn tells
            return;
        }
        ++travelling;
        m_uploadAheads.push_back(std::move(ahead));
    }
}

void TQCopyJob::uploadAhead(UploadAhead &a, TQCopyEndpoint &member, const QString &localSource)
{
    const Upload &up = a.upload;
    const auto gone = [&](int code) {
        member.remove(up.partPath, false);
        a.code = code;
    };
    if ((a.code = member.createOver(up.partPath, up.size)) != 0)
        return;
    if (a.stop)
        return gone(TQError::Cancelled);
    if (const int code = member.sendPiece(localSource, up.partPath, 0, quint32(up.size), {}); code != 0)
        return gone(code);
    if (a.stop)
        return gone(TQError::Cancelled);
    if (const int code = member.rename(up.partPath, up.name); code != 0)
        return gone(code);
    a.committed = true;
}

std::unique_ptr<TQCopyJob::UploadAhead> TQCopyJob::takeUploadAhead(qsizetype index)
{
    while (!m_uploadAheads.empty() && m_uploadAheads.front()->index < index)
        m_uploadAheads.pop_front();
    if (m_uploadAheads.empty() || m_uploadAheads.front()->index != index)
        return {};
    std::unique_ptr<UploadAhead> ahead = std::move(m_uploadAheads.front());
    m_uploadAheads.pop_front();
    // While it travels, the uploads after it that end make room for more.
    for (quint64 seen = m_scheduler->news(); !m_scheduler->ended(ahead->task); seen = m_scheduler->waitNews(seen))
        startUploadAhead(index + 1);
    return ahead;
}

int TQCopyJob::fileToMember(Entry &e, const QString &localSource)
{
    const qsizetype index = &e - m_entries.data();
    if (const auto ahead = takeUploadAhead(index)) {
        startUploadAhead(index + 1);
        if (ahead->committed && ahead->target == e.target) {
            m_uploadWindow.completed(1, nowMs());
            addDone(qint64(ahead->upload.size));
            return Done;
        }
        // Gone wrong: once more the ordinary way, which also tells why. A
        // name taken meanwhile is asked about there.
        if (ahead->code != TQError::AlreadyExists)
            m_uploadWindow.failed();
    } else {
        startUploadAhead(index + 1);
    }
    const TQFileSystemItemPtr source = e.item;
    TQCopyEndpoint &member = *m_targetMember;
    TQCopySourceFile input;
    QString error;
    if (!input.open(localSource, error)) {
        TQLog::error(QStringLiteral("ファイルのコピーに失敗。path=%1 , error=%2").arg(localSource, error));
        return fail(copyFailedText(localSource));
    }
    // The size as the file is now, read through an alias; from a member, as
    // much as arrived in the scratch file, which may be more than it listed.
    const quint64 size = input.size();
    Upload u;
    u.identity = m_sourceMember
        ? TQCopyPart::memberSourceIdentity(sourcePlace(), source->fullPath(), size,
                                           TQCopyLocal::nanoseconds(source->modifiedDateDate()))
        : TQCopyPart::localSourceIdentity(QFileInfo(localSource).absoluteFilePath(), size, input.modified());
    const QString tag = TQCopyPart::tagOf(u.identity);
    u.folder = folderOf(e.target);
    u.name = lastComponent(e.target);
    u.size = size;
    u.partPath = TQFileOperationManager::joinPath(u.folder, TQCopyPart::partName(u.name, tag));
    u.asidePath = TQFileOperationManager::joinPath(u.folder, TQCopyPart::asideName(u.name, tag));

    // A clash is settled before anything is sent; the target itself is
    // left as it is until the new file is there whole. Where the folder's
    // listing has no such name the member is not asked: the rename of the
    // part (or the create, where renames are refused) tells if the name
    // was taken since, and the question comes then.
    const bool itself = sameSide() && standardPath(e.target, true) == standardPath(source->fullPath(), true);
    u.probeSkipped = !itself && knownFree(u.folder, u.name);
    int kind = 0;
    const int there = u.probeSkipped ? int(TQError::NotFound) : member.type(e.target, kind);
    if (there == 0) {
        u.existingKind = kind;
        if (itself)
            u.keepBoth = true;
        else if (const int r = settleFileClash(e, u.replace, u.keepBoth); r != Done)
            return r;
    } else if (there != TQError::NotFound) {
        return fail(member.errorMessage(there));
    }

    const quint64 from = keptOnMember(u, input);
    // Room for what is still to come while the file it replaces is still
    // there: a file that does not fit costs nothing. The create of a new
    // part asks the same of the member's disk itself; a part gone on from
    // is not created again. A member without a disk of its own answers a
    // total of 0, and its create still says.
    quint64 total = 0;
    quint64 free = 0;
    if ((u.replace || from > 0) && member.capacity(u.folder, total, free) == 0 && total > 0
        && free < size - from)
        return fail(member.errorMessage(TQError::DiskFull));
    if (from == 0) {
        // Empty, also in place of a part of this name that did not hold up.
        if (const int code = member.createOver(u.partPath, size); code != 0)
            return fail(member.errorMessage(code));
    }
    const int renames = renameAnswer(u);
    if (renames == TQError::NotFound) {
        // A member that allows no renames in this folder (the receive-only
        // box of earlier software) gets the file the way it expects.
        member.remove(u.partPath, false);
        dropUploadJournal(u);
        return uploadInPlace(e, localSource, u);
    }
    if (renames != 0) {
        member.remove(u.partPath, false);
        dropUploadJournal(u);
        return fail(member.errorMessage(renames));
    }

    PieceRun run;
    const int r = runPieces(size, bool(m_sourceMember), true, m_sendWindow,
                            [&member, &localSource, &u, &input](quint64 offset, quint32 length,
                                                                const TQCopyEndpoint::Progress &progress) {
                                const int code = member.sendPiece(localSource, u.partPath, offset, length, progress);
                                // Taken whole by the member: written down with what was sent.
                                QByteArray bytes;
                                if (code == 0 && u.journal && input.readAt(offset, length, bytes))
                                    u.journal->note(offset, length, bytes);
                                return code;
                            },
                            from, run);
    if (r != Done) {
        // Cut off, the whole pieces on the member wait for the next copy of
        // this file; cancelled or refused, nothing of it stays.
        if (r != Failed || !connectionLost(run.code) || TQCopyPart::resumableBytes(run.reached, size, PieceSize) == 0) {
            member.remove(u.partPath, false);
            dropUploadJournal(u);
        }
        return r == Failed ? failPieces(member, run.code, source->fullPath()) : r;
    }
    const int committed = commitOnMember(e, u);
    dropUploadJournal(u);
    if (committed != Done)
        return committed;
    // A copy cut off between setting the old file aside and giving the part
    // its name left the old one hidden; the replacement is complete now.
    if (from > 0 && u.existingKind == 0)
        member.remove(u.asidePath, false);
    return Done;
}

QString TQCopyJob::uploadJournalPath(const QString &member, const QString &partPath)
{
    const QString folder = TQScratchFolder::path();
    if (folder.isEmpty())
        return {};
    // One journal per part on one member; the name tells nothing of either.
    const QString target = member + QChar(0) + partPath;
    return folder + u'/'
           + QString::fromLatin1(QCryptographicHash::hash(target.toUtf8(), QCryptographicHash::Sha256).left(16).toHex())
           + QStringLiteral(".journal");
}

std::shared_ptr<TQCopyJournal> TQCopyJob::uploadJournal(const Upload &u) const
{
    const QString path = uploadJournalPath(m_toIP, u.partPath);
    if (path.isEmpty())
        return nullptr;
    const QByteArray target = (m_toIP + QChar(0) + u.partPath).toUtf8();
    return TQCopyLocal::openJournal(path, u.identity + QByteArrayView("\0", 1) + target, PieceSize);
}

void TQCopyJob::dropUploadJournal(Upload &u) const
{
    if (!u.journal)
        return;
    u.journal->close();
    u.journal.reset();
    if (const QString path = uploadJournalPath(m_toIP, u.partPath); !path.isEmpty())
        QFile::remove(path);
}

quint64 TQCopyJob::keptOnMember(Upload &u, const TQCopySourceFile &input)
{
    if (u.size <= PieceSize)
        return 0;
    u.journal = uploadJournal(u);
    if (!u.journal)
        return 0;
    quint64 have = 0;
    bool isFolder = false;
    quint64 kept = 0;
    QList<TQCopyJournal::Record> used;
    // Members that let nobody read here (the receive-only box) say 3.
    // A part longer than its source is no part this copy wrote.
    if (m_targetMember->fileSize(u.partPath, have, isFolder) == 0 && !isFolder && have > 0 && have <= u.size) {
        // The journal tells which pieces the member took whole, and its
        // digests that the source still holds what was sent. The member's
        // part must still reach that far, and the last packet of the last
        // of them, read back, must be as sent: it tells a part that
        // something else wrote since.
        kept = TQCopyJournal::wholeBytes(
            u.journal->records(), PieceSize, u.size, qMin(have, u.size),
            [&](quint64 at, quint32 length, QByteArray &bytes) { return input.readAt(at, length, bytes); }, &used);
        if (kept > 0) {
            const quint32 tail = quint32(qMin<quint64>(LastPacket, kept));
            QByteArray ours;
            QByteArray theirs;
            if (!input.readAt(kept - tail, tail, ours)
                || m_targetMember->readPiece(u.partPath, kept - tail, tail, theirs) != 0 || ours != theirs)
                kept = 0;
        }
    }
    if (!u.journal->restart(kept > 0 ? used : QList<TQCopyJournal::Record>{}))
        kept = 0;
    if (kept == 0) {
        if (have > 0)
            TQLog::info(QStringLiteral("送信途中のファイルを最初から送ります。path=%1").arg(u.partPath));
        return 0;
    }
    TQLog::info(QStringLiteral("送信途中のファイルの続きから送ります。path=%1 , offset=%2").arg(u.partPath, QString::number(kept)));
    return kept;
}

int TQCopyJob::renameAnswer(const Upload &u)
{
    if (const auto known = m_renameAnswers.constFind(u.folder); known != m_renameAnswers.constEnd())
        return *known;
    // The part renamed onto its own name changes nothing; a member that
    // allows renames here refuses it only because the name is taken (5).
    const int code = m_targetMember->rename(u.partPath, lastComponent(u.partPath));
    const int answer = code == TQError::AlreadyExists ? 0 : code;
    if (answer == 0 || answer == TQError::NotFound)
        m_renameAnswers.insert(u.folder, answer);
    return answer;
}

int TQCopyJob::commitOnMember(Entry &e, const Upload &planned)
{
    TQCopyEndpoint &member = *m_targetMember;
    Upload u = planned;
    const auto giveUp = [&](int code) {
        member.remove(u.partPath, false);
        return fail(member.errorMessage(code));
    };
    const QString target = TQFileOperationManager::joinPath(u.folder, u.name);
    if (u.probeSkipped) {
        const int code = member.rename(u.partPath, u.name);
        if (code == 0) {
            noteTargetName(u.folder, u.name);
            e.target = target;
            return Done;
        }
        if (code != TQError::AlreadyExists)
            return giveUp(code);
        // Made since the folder was listed: settled as any clash.
        int kind = 0;
        const int there = member.type(target, kind);
        if (there == 0) {
            u.existingKind = kind;
            if (const int r = settleFileClash(e, u.replace, u.keepBoth); r != Done) {
                member.remove(u.partPath, false);
                return r;
            }
        } else if (there != TQError::NotFound) {
            return giveUp(there);
        }
    }
    bool aside = false;
    if (u.replace && u.existingKind == 2) {
        // A folder in the way goes only when it is empty (the member
        // refuses otherwise, 16), as it always did.
        const int code = member.remove(target, true);
        if (code != 0 && code != TQError::NotFound)
            return giveUp(code);
    } else if (u.replace) {
        // The member renames only onto a free name. The old file steps
        // aside under a hidden name and goes once the new one has its name,
        // so that at every moment one of them is whole on the member.
        int code = member.rename(target, lastComponent(u.asidePath));
        if (code == TQError::AlreadyExists) {
            // Left by an earlier replacement of this target cut off after this step.
            member.remove(u.asidePath, false);
            code = member.rename(target, lastComponent(u.asidePath));
        }
        if (code != 0 && code != TQError::NotFound)
            return giveUp(code);
        aside = code == 0;
    }
    QString finalName = u.name;
    int code = u.keepBoth ? int(TQError::AlreadyExists) : member.rename(u.partPath, finalName);
    // Keeping both, or a name that someone took meanwhile: the next free
    // name, as the member itself would choose it.
    for (int n = 2; code == TQError::AlreadyExists && !aside && n <= LastNumberedName; ++n) {
        finalName = numberedName(u.name, n);
        code = member.rename(u.partPath, finalName);
    }
    if (code != 0) {
        if (aside && member.rename(u.asidePath, u.name) != 0)
            TQLog::error(QStringLiteral("置き換える前のファイルを戻せません。path=%1").arg(u.asidePath));
        return giveUp(code);
    }
    if (aside) {
        if (const int removed = member.remove(u.asidePath, false); removed != 0 && removed != TQError::NotFound)
            TQLog::error(QStringLiteral("置き換えたファイルを削除できません。path=%1 , error=%2").arg(u.asidePath, QString::number(removed)));
    }
    noteTargetName(u.folder, finalName);
    e.target = TQFileOperationManager::joinPath(u.folder, finalName);
    return Done;
}

int TQCopyJob::uploadInPlace(Entry &e, const QString &localSource, const Upload &u)
{
    TQCopyEndpoint &member = *m_targetMember;
    if (u.replace) {
        const int removed = member.remove(e.target, u.existingKind == 2);
        if (removed != 0 && removed != TQError::NotFound)
            return fail(member.errorMessage(removed));
    }
    TQFileSystemItemPtr made;
    int code = member.create(e.target, false, u.size, u.keepBoth, made);
    if (code == TQError::AlreadyExists && u.probeSkipped) {
        // Made since the folder was listed: settled as any clash.
        Upload settled = u;
        settled.probeSkipped = false;
        int kind = 0;
        if (member.type(e.target, kind) == 0) {
            settled.existingKind = kind;
            if (const int r = settleFileClash(e, settled.replace, settled.keepBoth); r != Done)
                return r;
        }
        return uploadInPlace(e, localSource, settled);
    }
    if (code != 0)
        return fail(member.errorMessage(code));
    if (!made)
        return fail(member.errorMessage(TQError::Failed));
    e.target = made->fullPath();
    const QString target = e.target;
    PieceRun run;
    const int r = runPieces(u.size, bool(m_sourceMember), true, m_sendWindow,
                            [&member, &localSource, &target](quint64 offset, quint32 length,
                                                             const TQCopyEndpoint::Progress &progress) {
                                return member.sendPiece(localSource, target, offset, length, progress);
                            },
                            0, run);
    // A half file must not pass for the whole one under its name.
    if (r != Done)
        member.remove(target, false);
    return r == Failed ? failPieces(member, run.code, e.item->fullPath()) : r;
}
