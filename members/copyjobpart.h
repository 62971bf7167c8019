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
// file itself.
namespace TQCopyPart {

// The part name for a target name. Cut short where needed so that the
// whole name stays within 255 bytes of UTF-8 and 255 UTF-16 units, the
// file name limit of every file system a member may use.
QString partName(const QString &targetName, const QString &tag);

// The name a file being replaced on a member goes by while its successor
// takes its place: ".<name>.<tag>.old".
QString asideName(const QString &targetName, const QString &tag);

// A fresh tag: a part that no other copy will look for.
QString randomTag();

// A tag for one version of one source: where it is (this computer's path,
// or a member's path), its size and its modification time. The next copy
// of the same, unchanged source to the same place finds the part the last
// one left; a source changed since looks for another.
QString sourceTag(const QString &place, quint64 size, qint64 modified);
// The tag of a member's file as its listing describes it (modified in
// nanoseconds since 1970, see TQCopyLocal::nanoseconds; none when unknown).
QString memberSourceTag(const QString &path, quint64 size, std::optional<qint64> modified);
// The tag of a file on this computer (modified in nanoseconds since 1970).
QString localSourceTag(const QString &path, quint64 size, qint64 modified);

// A part holding the whole pieces up to the returned offset is worth going
// on from; files of a single piece are simply sent again.
quint64 resumableBytes(quint64 partSize, quint64 fileSize, quint64 pieceSize);

// Reads length bytes at offset of one side (fewer only where it ends).
using ReadAt = std::function<bool(quint64 offset, quint32 length, QByteArray &bytes)>;

// How much of a part left by a copy cut off to go on from, checked
// against its source. Pieces travel several at once and none starts more
// than lead bytes beyond the first byte still missing, so a part holds
// every byte before its end less lead; a piece after that may be a gap
// that was never written. Each of those pieces counts when its last packet
// holds the source's bytes (a piece arrives in order, so its end is there
// only when all of it is), or, where the source's bytes there are zeros,
// which a gap would hold too, when all of the piece does. The pieces end
// at the first that does not hold up, at most at limit, and the last piece
// kept must hold up whole, or nothing of the part counts.
quint64 verifiedBytes(quint64 partSize, quint64 fileSize, quint64 pieceSize, quint64 lead, quint64 limit,
                      const ReadAt &source, const ReadAt &part);

} // namespace TQCopyPart
