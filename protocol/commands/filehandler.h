#pragma once

#include "protocol/commandhandlerbase.h"
#include "protocol/commands/access.h"
#include "protocol/commands/filelistxml.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QStringList>
#include <optional>
#include <QString>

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
    // A wire time; a date that cannot be read counts as 1970-01-01 00:00 UTC.
    static quint64 wireTime(const std::optional<QDateTime> &date);

protected:
    QByteArrayView requestPayload() const;

    void reply(quint8 phase, const QByteArray &payload = {});
    void replyError(quint8 code) { makeResponseError(code); }

    // The full local path of a wire path, when this peer may reach it for
    // the operation; otherwise none, with the reply already set to error 3.
    std::optional<QString> allowedPath(const QString &wirePath, TQAccessRules::Operation op);
    // The same check for a full local path (one made free by autoname, the
    // target of a link).
    bool allows(const QString &fullPath, TQAccessRules::Operation op) const;
    TQAccessRules::Result access(const QString &wirePath, TQAccessRules::Operation op) const;
    TQAccessRules::Context accessContext() const;

    // Chunked reply of m_pFileData from m_uPos: 65,528 bytes with phase 2
    // while more follow, the rest with phase 3.
    void replyNextChunk();
};
