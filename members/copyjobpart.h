#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

// The names of the files a copy writes before they take their target's
// name, on this computer and on members alike: ".<name>.<tag>.part" in the
// target's folder. Hidden, so that a file manager does not show a half
// file, and recognisable, so that a copy cut off is never taken for the
// file itself. A member of this software makes a part that is not there
// when a put names it (TQPutFileHandler::isPartName), so a small upload
// needs no create of its own.
namespace TQCopyPart {

// The part name for a target name. Cut short where needed so that the
// whole name stays within 255 bytes of UTF-8 and 255 UTF-16 units, the
// file name limit of every file system a member may use.
QString partName(const QString &targetName, const QString &tag);

// The name a file being replaced on a member goes by while its successor
// takes its place: ".<name>.<tag>.old".
QString asideName(const QString &targetName, const QString &tag);

// The journal of the pieces of a part (members/copyjobjournal.h): ".<name>.<tag>.journal".
QString journalName(const QString &targetName, const QString &tag);

// A fresh tag: a part that no other copy will look for.
QString randomTag();

// What a part is of: one version of one source, named by where it is (this
// computer, or a member by its address and the user id of its member
// record), its path there, its size and its modification time. The next
// copy of the same, unchanged source from the same place to the same place
// finds the part the last one left; a source changed since, or the same
// path on another member, looks for another.
QByteArray sourceIdentity(const QString &place, const QString &path, quint64 size, qint64 modified);
// The tag of a part's name for an identity.
QString tagOf(const QByteArray &identity);
// A member as a part's identity names it: its address and, when the
// registry knows it, the user id of its member record.
QString memberPlace(const QString &ipAddress);
// Of a member's file as its listing describes it (modified in nanoseconds
// since 1970, see TQCopyLocal::nanoseconds; none when unknown).
QByteArray memberSourceIdentity(const QString &member, const QString &path, quint64 size,
                                std::optional<qint64> modified);
QString memberSourceTag(const QString &member, const QString &path, quint64 size, std::optional<qint64> modified);
// Of a file on this computer (modified in nanoseconds since 1970).
QByteArray localSourceIdentity(const QString &path, quint64 size, qint64 modified);
QString localSourceTag(const QString &path, quint64 size, qint64 modified);

// A part holding the whole pieces up to the returned offset is worth going
// on from; files of a single piece are simply sent again.
quint64 resumableBytes(quint64 partSize, quint64 fileSize, quint64 pieceSize);

// Reads length bytes at offset of one side (fewer only where it ends).
using ReadAt = std::function<bool(quint64 offset, quint32 length, QByteArray &bytes)>;

} // namespace TQCopyPart
