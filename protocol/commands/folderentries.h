#pragma once

#include "protocol/commands/filelistxml.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <vector>

struct statx;

// Reading a served folder without building file items: the handlers that
// answer about large folders (listings, the copy list, the property count)
// keep what they need of an entry in a few dozen bytes, not in an item.

// An open folder, read entry by entry; every entry is looked at itself,
// relative to the folder that was opened (a symbolic link is never
// followed, and a name is never resolved again from the top).
class TQFolderReader
{
public:
    // Opens for reading the folder that dirfd is (a descriptor the access
    // walk handed over; O_PATH is enough). The folder is taken from the
    // descriptor, never looked up by a path again; dirfd stays the caller's.
    explicit TQFolderReader(int dirfd);
    // Opens the entry `name` of an open folder, not following a link.
    TQFolderReader(const TQFolderReader &parent, QByteArrayView name);
    ~TQFolderReader();
    TQFolderReader(const TQFolderReader &) = delete;
    TQFolderReader &operator=(const TQFolderReader &) = delete;

    bool isOpen() const { return m_dir != nullptr; }
    int error() const { return m_error; }
    // The next entry's name (never "." or ".."), or none at the end; the
    // view lasts until the next call.
    std::optional<QByteArrayView> next();
    // Whether a name read from a folder can be named on the wire: a name
    // that is not UTF-8 comes back from its UTF-16 form as other bytes, so
    // no request could ever reach that entry; listings leave it out.
    static bool isNameable(QByteArrayView name);
    // The entry's facts, looked at itself; false when it has gone.
    bool stat(QByteArrayView name, struct statx &out) const;

private:
    void openAt(int dirfd, const QByteArray &name);

    void *m_dir = nullptr; // DIR
    int m_error = 0;
};

// The file-list entry (as listings send it) of an entry just statted: the
// creation time is the birth time where the file system keeps one, else the
// modification time.
TQFileListEntry fileListEntryOf(const QString &name, const struct statx &stx);

// The names of a folder's entries in the order the file system gives them,
// packed one after another.
class TQFolderNames
{
public:
    // The entries that exist when the folder dirfd (opened by descriptor,
    // see TQFolderReader) is read, as the file operations list a folder;
    // none when it cannot be read (logged as a failed listing of folder,
    // the name it has in logs).
    static TQFolderNames read(int dirfd, const QString &folder);

    qsizetype size() const { return qsizetype(m_ends.size()); }
    bool isEmpty() const { return m_ends.empty(); }
    QByteArrayView at(qsizetype i) const;
    QString nameAt(qsizetype i) const;
    // What the names take in memory.
    quint64 bytesHeld() const { return quint64(m_bytes.size()) + quint64(m_ends.size()) * sizeof(quint32); }

private:
    QByteArray m_bytes;
    std::vector<quint32> m_ends;
};

// Gives the memory freed after a large answer back to the system. The
// allocator keeps freed small blocks for reuse, so without this a server
// that once listed 200,000 entries would stay at its peak size.
void releaseFreedMemory(quint64 bytesHeld);
