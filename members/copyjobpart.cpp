/*
 * Names the hidden files a copy writes and works out how much of an unfinished one can be kept.
 * The tag hashed from a source leads a later copy to the same part name; verifiedBytes then takes
 * the estimate of resumableBytes and tests it against the bytes of both sides. No state is kept
 * here, and files are read only through the two callbacks.
 */
#include "members/copyjobpart.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace {

constexpr qsizetype NameLimit = 255;

QString hiddenName(const QString &targetName, const QString &suffix)
{
    QString name = targetName;
    const auto fits = [&] {
        const QString whole = u'.' + name + suffix;
        return whole.size() <= NameLimit && whole.toUtf8().size() <= NameLimit;
    };
    // Only the name shrinks, so tag and ending stay whole. Bytes usually decide: 100 kana are 100
    // units but 300 bytes.
    while (!name.isEmpty() && !fits()) {
        name.chop(1);
        // Never half a surrogate pair.
        if (!name.isEmpty() && name.back().isHighSurrogate())
            name.chop(1);
    }
    return u'.' + name + suffix;
}

} // namespace

QString TQCopyPart::partName(const QString &targetName, const QString &tag)
{
    return hiddenName(targetName, u'.' + tag + QStringLiteral(".part"));
}

QString TQCopyPart::asideName(const QString &targetName, const QString &tag)
{
    return hiddenName(targetName, u'.' + tag + QStringLiteral(".old"));
}

QString TQCopyPart::randomTag()
{
    return QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

QString TQCopyPart::sourceTag(const QString &place, quint64 size, qint64 modified)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(place.toUtf8());
    // Zero bytes keep the fields apart: size 12, time 3 would otherwise hash like size 1, time 23.
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(QByteArray::number(size));
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(QByteArray::number(modified));
    return QString::fromLatin1(hash.result().left(8).toHex());
}

QString TQCopyPart::memberSourceTag(const QString &path, quint64 size, std::optional<qint64> modified)
{
    // With no time known, -1 is hashed, so only path and size tell such files apart.
    return sourceTag(QStringLiteral("member:") + path, size, modified.value_or(-1));
}

QString TQCopyPart::localSourceTag(const QString &path, quint64 size, qint64 modified)
{
    return sourceTag(QStringLiteral("local:") + path, size, modified);
}

quint64 TQCopyPart::resumableBytes(quint64 partSize, quint64 fileSize, quint64 pieceSize)
{
    if (fileSize <= pieceSize || partSize > fileSize)
        return 0;
    if (partSize == fileSize)
        return fileSize;
    // With pieces of 4 and a file of 10, a part of 9 gives 8.
    return partSize / pieceSize * pieceSize;
}

namespace {

constexpr quint32 LastPacket = 64 * 1024;

bool sameBytes(const TQCopyPart::ReadAt &source, const TQCopyPart::ReadAt &part, quint64 at, quint32 length, bool *zeros = nullptr)
{
    QByteArray ours;
    QByteArray theirs;
    if (!source(at, length, ours) || !part(at, length, theirs) || qsizetype(length) != ours.size())
        return false;
    if (zeros)
        *zeros = ours.count('\0') == ours.size();
    return ours == theirs;
}

} // namespace

quint64 TQCopyPart::verifiedBytes(quint64 partSize, quint64 fileSize, quint64 pieceSize, quint64 lead, quint64 limit,
                      const ReadAt &source, const ReadAt &part)
{
    quint64 kept = qMin(resumableBytes(partSize, fileSize, pieceSize), limit);
    if (kept == 0)
        return 0;
    // Whole for certain: what lies at least lead bytes before the end.
    const quint64 sure = kept > lead ? (kept - lead) / pieceSize * pieceSize : 0;
    // With pieces of 4, lead 8 and kept 20, sure is 12 and last 16: the loop tests the piece at
    // 12.
    const quint64 last = (kept - 1) / pieceSize * pieceSize; // compared whole below
    for (quint64 at = sure; at < last; at += pieceSize) {
        const quint64 end = at + pieceSize;
        const quint32 tail = quint32(qMin<quint64>(LastPacket, end - at));
        bool zeros = false;
        const bool held = sameBytes(source, part, end - tail, tail, &zeros)
                          && (!zeros || sameBytes(source, part, at, quint32(end - at)));
        if (!held) {
            kept = at;
            break;
        }
    }
    if (kept == 0)
        return 0;
    // Worked out again, as the loop may have lowered kept: cut to 12, the last piece is the one at
    // 8, not read so far.
    const quint64 lastKept = (kept - 1) / pieceSize * pieceSize;
    return sameBytes(source, part, lastKept, quint32(kept - lastKept)) ? kept : 0;
}
