#pragma once

#include "boxes/filesystemitem.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>

// What a copy job needs of one member: list a folder, create and delete
// entries, and move one piece of a file between the member and a file on
// this computer. Every call blocks until the member answered and reports
// the member's result code (0 success; 5 the name exists; 2 no answer ...).
//
// Paths are the member's paths with "/" separators. The copy job calls
// fetchPiece() and the calls of an upload from several threads at once.
class TQCopyEndpoint
{
public:
    // Called while a piece travels with the bytes of that piece done so far.
    using Progress = std::function<void(quint64 done)>;

    virtual ~TQCopyEndpoint();

    virtual QString ipAddress() const = 0;
    // A flag that, once set, cuts off the conversations under way and those
    // begun after (they end with code 8); set before the first call, it
    // outlives the endpoint. Base: not looked at.
    virtual void setStopFlag(const std::atomic<bool> *stop);

    // The entries of a folder, as items of this member.
    virtual int list(const QString &folder, TQFileSystemItemList &entries) = 0;
    // An empty file of the planned size, or a folder. With autoname a name
    // that is taken is replaced by a free one; made is the item as created.
    virtual int create(const QString &path, bool isFolder, quint64 size, bool autoname,
                       TQFileSystemItemPtr &made) = 0;
    // A file, or an empty folder.
    virtual int remove(const QString &path, bool isFolder) = 0;
    // One piece of the member's file written into a local file at the same
    // offset. localFd, when not -1, is localPath already open for writing,
    // used instead of opening it again. Without received, anything short
    // of length is an error; with it the piece may end early, where the
    // member's file ends, and received tells how many bytes came.
    virtual int fetchPiece(const QString &memberPath, const QString &localPath, int localFd, quint64 offset,
                           quint32 length, const Progress &progress, quint32 *received = nullptr) = 0;
    // One piece of a local file written into the member's (existing) file.
    virtual int sendPiece(const QString &localPath, const QString &memberPath, quint64 offset,
                          quint32 length, const Progress &progress) = 0;

    // What is at a path: 0 with kind 1 (a file) or 2 (a folder), 3 when nothing is.
    virtual int type(const QString &path, int &kind) = 0;
    // An empty file of the planned size, in place of a file already there.
    virtual int createOver(const QString &path, quint64 size) = 0;
    // A new last component for a file or folder; refused (5) when that name is taken.
    virtual int rename(const QString &path, const QString &newName) = 0;
    // The size of a file (isFolder false), or 3 when nothing is there.
    virtual int fileSize(const QString &path, quint64 &size, bool &isFolder) = 0;
    // The size and free bytes of the disk behind a path; a total of 0 means
    // that the member does not know.
    virtual int capacity(const QString &path, quint64 &total, quint64 &free) = 0;
    // One piece of the member's file into memory: what the file holds there.
    virtual int readPiece(const QString &memberPath, quint64 offset, quint32 length, QByteArray &bytes) = 0;

    // Where an alias of the member points: the member's path of its target
    // (0), or the member's answer that it is no alias it can tell (1, 3).
    // Base: no alias.
    virtual int linkTarget(const QString &path, QString &target);

    // The text shown for a result code.
    virtual QString errorMessage(int code) const = 0;

    // Whether the member was seen serving several of this endpoint's
    // conversations at once (a reply to one of them came between two
    // replies of another). Base: never.
    virtual bool servesSeveral() const { return false; }
};

using TQCopyEndpointFactory = std::function<std::unique_ptr<TQCopyEndpoint>(const QString &ipAddress)>;
