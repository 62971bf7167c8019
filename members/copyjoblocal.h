#pragma once

#include "boxes/filesystemitem.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class TQCopyJournal;

// The copy job's work on this computer's disk.
namespace TQCopyLocal {

// The entries of a local folder as items whose parent is the folder.
// False, with the reason, when the folder cannot be read: a folder whose
// contents are unknown must not be copied (or, in a move, removed) as empty.
bool list(const TQFileSystemItemPtr &folder, TQFileSystemItemList &entries, QString &error);

// Removes a folder of a move's sources only when it is empty by now:
// whatever the job did not move stays where it is.
bool removeEmptyFolder(const QString &path);

// What a symbolic link holds, as written (a relative link stays relative).
bool readLink(const QString &path, QByteArray &content, QString &error);

// True for a name that is one path component: not empty, not "." or "..",
// without "/", "\\" or NUL. A name that comes from a member is joined to a
// path on this computer only once this holds.
bool isPlainName(const QString &name);

// The copy job keeps modification times in nanoseconds since 1970, as this
// computer's file systems do; a member's listing gives them as a date,
// which becomes this once, here. None for a date that is unknown or before 1970.
std::optional<qint64> nanoseconds(const std::optional<QDateTime> &time);

// A second open file of its own for the file behind fd, for writing: the
// same file (never a name looked up again), with an offset of its own, so
// that pieces written at once from several threads do not move each
// other's position. -1 (errno set) when it cannot be had.
int reopenForWriting(int fd);

// A journal of a part's pieces (members/copyjobjournal.h) at path, made when
// missing (0600); none unless it is a plain file of this user with no other
// name, never reached through a link.
std::shared_ptr<TQCopyJournal> openJournal(const QString &path, const QByteArray &identity, quint64 pieceSize);

} // namespace TQCopyLocal

// The folder a copy writes into on this computer, held open. Every folder,
// file and link of the copy is made below it through the descriptors of the
// folders in between, none of them followed when it is a symbolic link, so
// that neither a name nor a link met on the way can lead a write outside it.
// Paths given to it are paths below the folder, as the job forms them.
class TQCopyTargetFolder
{
public:
    enum Kind { Nothing, Folder, Other, Unreachable };

    TQCopyTargetFolder() = default;
    ~TQCopyTargetFolder();
    TQCopyTargetFolder(const TQCopyTargetFolder &) = delete;
    TQCopyTargetFolder &operator=(const TQCopyTargetFolder &) = delete;

    // The folder as the user named it.
    bool open(const QString &path, QString &error);
    QString path() const { return m_path; }

    // The folder holding target, opened on its own (the caller closes it),
    // and target's last component; -1 (errno set) when target does not lie
    // below this folder or a folder on the way is missing or a link.
    int openParent(const QString &target, QString &name) const;
    // What is at target itself; a link counts as Other, never followed.
    Kind kindOf(const QString &target) const;
    // Makes the folder target (0777 less the umask). With autoname a name
    // that is taken gives way to a free one; made is the path it got.
    bool makeFolder(const QString &target, bool autoname, QString &made, QString &error) const;
    // target, or the first free name of autoname's rule with the extension kept.
    QString freeName(const QString &target) const;

private:
    // The components of target below the folder; false when it has none
    // that may be opened (outside, or a component that is no plain name).
    bool componentsOf(const QString &target, QStringList &components) const;

    QString m_path;
    int m_fd = -1;
};

// A file being written under a hidden temporary name in its target's
// folder. It takes the target's name only once it is complete, so a copy
// that fails or is cancelled never leaves a half file under the target's
// name, nor costs the file it was to replace. Discarded unless committed.
// Everything it does happens in its folder's descriptor, reached below the
// copy's target folder.
class TQCopyPartFile
{
public:
    TQCopyPartFile(const TQCopyTargetFolder &folder, const QString &target);
    ~TQCopyPartFile();
    TQCopyPartFile(const TQCopyPartFile &) = delete;
    TQCopyPartFile &operator=(const TQCopyPartFile &) = delete;

    // Creates the temporary file (empty, 0666 less the umask) beside the target.
    bool create(QString &error);
    // The part of one version of a source (TQCopyPart::sourceIdentity),
    // opened with what an earlier copy cut off left in it, or created empty
    // (0666 less the umask), with its journal beside it. A part that another
    // copy is writing right now is left to it: this one then starts a fresh
    // part of its own. So does one that is no plain file of this user with
    // this one name: a link, or another file's second name, planted under
    // the part's name is never written. The part stays locked until it has
    // its target's name or is gone.
    bool openResumable(const QByteArray &identity, QString &error);
    // How much of the part, in whole pieces from its start and below limit,
    // its journal vouches for and its bytes still match; the journal is
    // begun again holding just those. 0 without a journal of this source.
    quint64 wholePieces(quint64 pieceSize, quint64 fileSize, quint64 limit);
    // A piece that arrived whole, written down in the journal (synced)
    // with a digest of what the part holds there now. From any thread.
    bool notePiece(quint64 offset, quint32 length);
    // The bytes in the part now.
    quint64 size() const;
    // What the part holds at offset; false when it cannot be read whole.
    bool readAt(quint64 offset, quint32 length, QByteArray &bytes) const;
    bool truncate(quint64 size);
    // Leaves a part of openResumable() on the disk, with its first bytes
    // (the whole pieces that arrived), for a later copy of the same source
    // to go on from (not committed, no longer removed by discard()). A part
    // that no later copy would find is not kept.
    void keep(quint64 bytes);
    // Or a symbolic link with that content, for a source that is one.
    bool createLink(const QByteArray &linkContent, QString &error);
    QString path() const { return m_path; }
    // The open temporary file (not a link), or -1.
    int fd() const { return m_fd; }

    // Copies length bytes at offset from the open source descriptor.
    bool copyPiece(int sourceFd, quint64 offset, quint32 length, QString &error);
    // The modification time the file keeps once committed, as its
    // source's, in nanoseconds since 1970 (TQCopyLocal::nanoseconds).
    void keepModified(std::optional<qint64> modified) { m_modified = modified; }

    // Gives the file its target's name. With replace, whatever is at the
    // target is replaced (a folder there is removed first); otherwise a
    // target that appeared meanwhile makes the file take a free name.
    // finalPath is the name it got.
    bool commit(bool replace, QString &finalPath, QString &error);
    void discard();

private:
    bool reachFolder(QString &error);
    void openJournal(const QString &name, const QByteArray &identity);
    void removeJournal();

    const TQCopyTargetFolder &m_folder;
    QString m_target;
    QString m_path;
    int m_dirFd = -1;
    QString m_name;     // the target's name in that folder
    QByteArray m_part;  // the temporary name there
    int m_fd = -1;
    std::optional<qint64> m_modified;
    bool m_committed = false;
    bool m_resumable = false; // opened by openResumable(), under its source's tag
    std::unique_ptr<TQCopyJournal> m_journal;
    QByteArray m_journalName; // beside the part, removed with it unless kept
};

// A local source file opened for the pieces of its copy.
class TQCopySourceFile
{
public:
    TQCopySourceFile() = default;
    ~TQCopySourceFile();
    TQCopySourceFile(const TQCopySourceFile &) = delete;
    TQCopySourceFile &operator=(const TQCopySourceFile &) = delete;

    // A regular file (through a symbolic link); its size as it is now.
    bool open(const QString &path, QString &error);
    int fd() const { return m_fd; }
    quint64 size() const { return m_size; }
    // Its modification time, in nanoseconds since 1970.
    qint64 modified() const { return m_modified; }
    bool readAt(quint64 offset, quint32 length, QByteArray &bytes) const;

private:
    int m_fd = -1;
    quint64 m_size = 0;
    qint64 m_modified = 0;
};
