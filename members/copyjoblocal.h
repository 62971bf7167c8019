#pragma once

#include "boxes/filesystemitem.h"

#include <QByteArray>
#include <QString>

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

} // namespace TQCopyLocal

// A file being written under a hidden temporary name in its target's
// folder. It takes the target's name only once it is complete, so a copy
// that fails or is cancelled never leaves a half file under the target's
// name, nor costs the file it was to replace. Discarded unless committed.
class TQCopyPartFile
{
public:
    explicit TQCopyPartFile(const QString &target);
    ~TQCopyPartFile();
    TQCopyPartFile(const TQCopyPartFile &) = delete;
    TQCopyPartFile &operator=(const TQCopyPartFile &) = delete;

    // Creates the temporary file (empty) beside the target.
    bool create(QString &error);
    // The part of one version of a source (TQCopyPart::sourceTag), opened
    // with what an earlier copy cut off left in it, or created empty. A part
    // that another copy is writing right now is left to it: this one then
    // starts a fresh part of its own.
    bool openResumable(const QString &tag, QString &error);
    // The bytes in the part now.
    quint64 size() const;
    // What the part holds at offset; false when it cannot be read whole.
    bool readAt(quint64 offset, quint32 length, QByteArray &bytes) const;
    bool truncate(quint64 size);
    // Leaves a part of openResumable() on the disk for a later copy of the
    // same source to go on from (not committed, no longer removed by
    // discard()). A part that no later copy would find is not kept.
    void keep();
    // Or a symbolic link with that content, for a source that is one.
    bool createLink(const QByteArray &linkContent, QString &error);
    QString path() const { return m_path; }
    // The open temporary file (not a link), or -1.
    int fd() const { return m_fd; }

    // Copies length bytes at offset from the open source descriptor.
    bool copyPiece(int sourceFd, quint64 offset, quint32 length, QString &error);

    // Gives the file its target's name. With replace, whatever is at the
    // target is replaced (a folder there is removed first); otherwise a
    // target that appeared meanwhile makes the file take a free name.
    // finalPath is the name it got.
    bool commit(bool replace, QString &finalPath, QString &error);
    void discard();

private:
    QString m_target;
    QString m_path;
    int m_fd = -1;
    bool m_committed = false;
    bool m_resumable = false; // opened by openResumable(), under its source's tag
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
