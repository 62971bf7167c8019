/*
 * Names the working files a copy keeps beside its target and decides how much of a part can be
 * kept. A source's place, path, size and time are joined into an identity, hashed to a tag, and
 * the tag is put into the hidden name, so the same unchanged source leads to the same name with
 * nothing stored in between.
 */
#include "members/copyjobpart.h"

#include "members/membermanager.h"
#include "core/memberinfo.h"
#include "core/config.h"
#include "protocol/commands/getmemberinfo.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace {

constexpr qsizetype NameLimit = 255;

// Only the target's name gives way; the leading dot and the suffix with its tag stay whole. With a
// 16 digit tag, ".part" makes a suffix of 22, so 255 ASCII letters are cut to 232.
QString hiddenName(const QString &targetName, const QString &suffix)
{
    QString name = targetName;
    const auto fits = [&] {
        const QString whole = u'.' + name + suffix;
        return whole.size() <= NameLimit && whole.toUtf8().size() <= NameLimit;
    };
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

QString TQCopyPart::journalName(const QString &targetName, const QString &tag)
{
    return hiddenName(targetName, u'.' + tag + QStringLiteral(".journal"));
}

QString TQCopyPart::randomTag()
{
    // Padded to eight hex digits, so 255 becomes 000000ff.
    return QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

QByteArray TQCopyPart::sourceIdentity(const QString &place, const QString &path, quint64 size, qint64 modified)
{
    // Fields that cannot hold a NUL, separated by one.
    QByteArray out = place.toUtf8();
    // The length is given because a plain "\0" literal would count as empty. Without the
    // separator, path "a1" with size 2 and path "a" with size 12 would run together alike.
    for (const QByteArray &field : {path.toUtf8(), QByteArray::number(size), QByteArray::number(modified)})
        out += QByteArrayView("\0", 1) + field;
    return out;
}

QString TQCopyPart::tagOf(const QByteArray &identity)
{
    // The first 8 bytes of the digest give 16 hex digits. A change here leaves parts already
    // written under names no later copy looks for.
    return QString::fromLatin1(QCryptographicHash::hash(identity, QCryptographicHash::Sha256).left(8).toHex());
}

QString TQCopyPart::memberPlace(const QString &ipAddress)
{
    QString userId;
    for (const auto &m : TQMemberManager::findAll())
        if (m && m->memberIp() == ipAddress) {
            userId = m->memberId();
            break;
        }
    if (userId.isEmpty()) {
        // Not in the registry (the command line, a member just come): its
        // own answer. One that does not answer is known by its address alone.
        TQGetMemberInfoCommand command;
        command.begin(ipAddress, quint32(TQConfig::sharingPort()));
        command.waitForEnd();
        if (command.lastError() == 0 && command.memberInfo())
            userId = command.memberInfo()->memberId();
    }
    // With no user id the text ends at the slash, which makes another identity, and so another
    // tag, than the same member with its id known.
    return QStringLiteral("member:%1/%2").arg(ipAddress, userId);
}

QByteArray TQCopyPart::memberSourceIdentity(const QString &member, const QString &path, quint64 size,
                                            std::optional<qint64> modified)
{
    // An unknown time counts as -1; then only place, path and size tell versions apart.
    return sourceIdentity(member, path, size, modified.value_or(-1));
}

QString TQCopyPart::memberSourceTag(const QString &member, const QString &path, quint64 size,
                                    std::optional<qint64> modified)
{
    return tagOf(memberSourceIdentity(member, path, size, modified));
}

QByteArray TQCopyPart::localSourceIdentity(const QString &path, quint64 size, qint64 modified)
{
    return sourceIdentity(QStringLiteral("local:"), path, size, modified);
}

QString TQCopyPart::localSourceTag(const QString &path, quint64 size, qint64 modified)
{
    return tagOf(localSourceIdentity(path, size, modified));
}

// pieceSize must not be 0. With pieces of 4 and a file of 10, a part of 7 gives 4, one of 10 gives
// 10 and one of 11 gives 0.
quint64 TQCopyPart::resumableBytes(quint64 partSize, quint64 fileSize, quint64 pieceSize)
{
    if (fileSize <= pieceSize || partSize > fileSize)
        return 0;
    // A full part is kept whole, since rounding down would drop its shorter last piece.
    if (partSize == fileSize)
        return fileSize;
    return partSize / pieceSize * pieceSize;
}

