#pragma once

#include "protocol/commandhandlerbase.h"
#include "protocol/commands/access.h"
#include "protocol/commands/filelistxml.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QStringList>
#include <mutex>
#include <optional>
#include <QString>
#include <vector>

// A folder's entries as one read of it gives them, in the file system's
// order, without "." and "..": the names back to back in one buffer (each
// ended by a NUL), with the type the folder records for each (a dirent
// d_type; DT_UNKNOWN where the file system keeps none). A walk over many
// entries reads them without an allocation or a look at each.
struct TQFolderEntries
{
    struct Entry
    {
        qsizetype at;       // where the name starts in names
        qsizetype size;     // its length in bytes
        unsigned char type; // DT_DIR, DT_REG, DT_LNK, ..., DT_UNKNOWN
    };
    QByteArray names;
    std::vector<Entry> entries;

    const char *nameAt(const Entry &e) const { return names.constData() + e.at; }
    QByteArrayView name(const Entry &e) const { return {nameAt(e), e.size}; }
    // The name as a byte array over the buffer (no copy), ended by its NUL.
    QByteArray rawName(const Entry &e) const { return QByteArray::fromRawData(nameAt(e), e.size); }
};

// What the handlers of the file commands share: replies with payloads the
// handler owns, the access rules applied to every wire path, and the
// chunked sending of a large reply.
class TQFileHandlerBase : public TQCommandHandlerBase
{
public:
    TQFileHandlerBase(const QString &fromIP, quint8 commandType);

    // The largest piece a peer may ask to get or put; this system sends
    // 4 MiB pieces.
    static constexpr quint32 MaxPieceSize = 64u * 1024 * 1024;

    // The file-list entry of a local path, as the file operations see it.
    static TQFileListEntry entryFor(const QString &path);
    // The same for an entry of a folder just read, or nothing (and nothing
    // logged) when it has vanished since.
    static std::optional<TQFileListEntry> presentEntryFor(const QString &path);
    // The paths of a folder's entries, in the order the file system gives
    // them (the order the file operations list them in), without building
    // file items: listings of many entries are answered quickly.
    static QStringList entryPaths(const QString &folder);
    // The same facts, looked up by descriptor: the entry named name in the
    // folder dirfd (an empty name: dirfd itself), never through a link;
    // nothing when it is not there.
    static std::optional<TQFileListEntry> entryAt(int dirfd, const QByteArray &name);
    // The entry a walk opened, named as the request named it.
    static TQFileListEntry entryOf(const TQAccessRules::Result &target);
    // The names in a folder opened by descriptor (O_PATH is enough), in
    // the order the file system gives them, without "." and "..".
    static QByteArrayList entryNamesAt(int dirfd);
    // The same names with their types, read at once (TQFolderEntries).
    static TQFolderEntries folderEntriesAt(int dirfd);
    // The same of a folder just opened for reading (openFolderAt), read
    // through that descriptor itself.
    static TQFolderEntries folderEntriesOf(int fd);
    // A folder inside dirfd, opened for reading, never through a link.
    static TQFd openFolderAt(int dirfd, const QByteArray &name);
    // Opens what a walk found (TQAccessRules::Result::open) within
    // TQCopyFileCommand::OpenAttempts tries, riding over brief failures;
    // only a regular file when regular is set. Invalid when every try failed.
    static TQFd openWithRetries(const TQAccessRules::Result &target, int flags, bool regular);
    // A name at which nothing exists in the folder dirfd, made as
    // TQFileOperationManager::autoname makes one for a path.
    static QByteArray autonameAt(int dirfd, const QByteArray &name, bool checkExtension);
    // Held from choosing a free name to making the item under it:
    // conversations served at once must not choose the same free name.
    static std::mutex &freeNameLock();
    // A wire time; a date that cannot be read counts as 1970-01-01 00:00 UTC.
    static quint64 wireTime(const std::optional<QDateTime> &date);

protected:
    QByteArrayView requestPayload() const;

    void reply(quint8 phase, const QByteArray &payload = {});
    void replyError(quint8 code) { makeResponseError(code); }

    // What a wire path names, opened, when this peer may reach it for the
    // operation; otherwise none, with the reply already set to the error.
    // Handlers act on the descriptors it holds, not on the path again.
    std::optional<TQAccessRules::Result> target(const QString &wirePath, TQAccessRules::Operation op);
    // The full local path of a wire path, when this peer may reach it for
    // the operation; otherwise none, with the reply already set to error 3.
    // Only for names: anything opened goes through target().
    std::optional<QString> allowedPath(const QString &wirePath, TQAccessRules::Operation op);
    // The same check for a full local path (one made free by autoname, the
    // target of a link).
    bool allows(const QString &fullPath, TQAccessRules::Operation op) const;
    TQAccessRules::Result access(const QString &wirePath, TQAccessRules::Operation op) const;
    // Whether something a handler makes at a place the walk reached
    // (TQAccessRules::Result::relative, or a folder of it) lies in the
    // drive: the walk of this computer starts at "/" and follows links
    // wherever they lead; another member's never leaves the drive or the
    // receive-only box it started in.
    bool madeInDrive(const QString &position) const;
    TQAccessRules::Context accessContext() const;

    // Chunked reply of m_pFileData from m_uPos: 65,528 bytes with phase 2
    // while more follow, the rest with phase 3.
    void replyNextChunk();

    // The same chunks for a piece read from a file as it is sent, so that a
    // conversation holds one chunk, not the piece: the piece is m_uSize
    // bytes of fd from m_uBegin, or fewer where the file ends, and m_uPos
    // counts the bytes sent. readChunk() reads the chunk that follows them
    // into m_pFileData, with one byte more when the piece goes on past it
    // (that byte tells whether this chunk is the last); false when the
    // read fails. replyChunk() answers with the chunk read: phase 3 when it
    // is the last of the piece, otherwise phase 2.
    bool readChunk(int fd);
    void replyChunk();
};
