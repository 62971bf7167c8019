/*
 * Runs the serving side of a command packet by packet and decides which local paths a request may
 * reach. Each packet is parsed first, then its phase selects the step that fills the shared
 * response packet; a finish or unknown phase gives no reply. Wire paths are converted, joined to
 * the drive path and checked against the confinement root, first as text and then, if asked, with
 * links resolved. A refusal comes back as no path, which fullPathOrError turns into an error
 * reply.
 */
#include "protocol/commandhandlerbase.h"

#include "core/globaldata.h"
#include "protocol/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

QString withoutTrailingSlashes(QString path)
{
    // A lone "/" is kept, while "/a//" becomes "/a".
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

bool isInside(const QString &path, const QString &root)
{
    if (root == QStringLiteral("/"))
        return path.startsWith(u'/');
    // The added slash makes the match end at a whole component: root "/srv/box" admits
    // "/srv/box/a" but not "/srv/boxes".
    return path == root || path.startsWith(root + u'/');
}

// The canonical form of path, or of its nearest existing ancestor joined
// with the rest, so that a file about to be created is judged by the folder
// it would land in.
QString resolvedPath(const QString &path)
{
    QString existing = path;
    QString rest;
    // With only "/srv" existing, "/srv/new/a.txt" moves "a.txt" and then "new" into rest, ending
    // with "/srv" and "new/a.txt".
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const qsizetype cut = existing.lastIndexOf(u'/');
        if (cut <= 0) {
            existing = QStringLiteral("/");
            rest = path.mid(1);
            break;
        }
        rest = rest.isEmpty() ? existing.mid(cut + 1) : QString(existing.mid(cut + 1) + u'/' + rest);
        existing.truncate(cut);
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical.isEmpty())
        return QString();
    if (rest.isEmpty())
        return canonical;
    return withoutTrailingSlashes(canonical) + u'/' + rest;
}

} // namespace

TQCommandHandlerBase::TQCommandHandlerBase(const QString &fromIP)
    : m_fromIP(fromIP), m_fromSelf(fromIP == QStringLiteral("127.0.0.1"))
{
}

TQCommandHandlerBase::~TQCommandHandlerBase() = default;

QByteArray TQCommandHandlerBase::exec(const QByteArray &data)
{
    const TQPacket *reply = handle(data);
    return reply ? reply->toStream() : QByteArray();
}

const TQPacket *TQCommandHandlerBase::handle(const QByteArray &data)
{
    // Must come first: the phase tested below is read from the packet parsed here.
    execSub1(data);
    switch (m_RequestPacket.uPhaseType()) {
    case TQPacket::PhaseStart:
        execSub2();
        break;
    case TQPacket::PhaseContinue:
        execSub3();
        break;
    case TQPacket::PhaseFinish:
        execSub4();
        return nullptr;
    default:
        return nullptr;
    }
    return &m_ResponsePacket;
}

void TQCommandHandlerBase::execSub1(const QByteArray &data)
{
    m_RequestPacket.fromStream(data);
    m_ResponsePacket.setUCmdType(m_uCommandType);
}

void TQCommandHandlerBase::makeResponseError(quint8 code)
{
    errorCode = code;
    m_ResponsePacket.setUPhaseType(TQPacket::PhaseError);
    m_ResponsePacket.setUDataSize(1);
    // The payload is taken from the member, not the parameter, which is gone before the reply is
    // sent.
    m_ResponsePacket.setPData(reinterpret_cast<const char *>(&errorCode));
}

QString TQCommandHandlerBase::convertSeparator(const QString &wirePath)
{
    QString path = wirePath;
    // Done before makeFullPath looks for "..", so two dots separated by a null character are
    // recognised too.
    path.remove(QChar(0));
    path.replace(u'\\', u'/');
    return path;
}

std::optional<QString> TQCommandHandlerBase::confinementRoot() const
{
    const QString drive = zuvoDrivePath();
    if (!drive.isEmpty())
        return withoutTrailingSlashes(drive);
    // Reached only without a drive; with one, this computer's own requests are confined to it as
    // well.
    if (isCommandFromSelf())
        return std::nullopt;
    // Without a drive (client software) other computers reach only the
    // folder that receives multicast data; with none of that either, nothing.
    return withoutTrailingSlashes(TQGlobalData::sharedManager()->recvBoxPath());
}

std::optional<QString> TQCommandHandlerBase::makeFullPath(const QString &wirePath, TQPathCheck check)
{
    const QString relative = convertSeparator(wirePath);
    // Whole components are compared, after backslashes became slashes: "a\..\b" is refused, "a..b"
    // is not.
    if (relative.split(u'/').contains(QStringLiteral("..")))
        return std::nullopt;

    const QString drive = withoutTrailingSlashes(zuvoDrivePath());
    QString full;
    if (drive.isEmpty()) {
        full = relative;
    } else {
        QString tail = relative;
        // A leading slash on the wire means the top of the drive: "/docs/a" with drive "/srv/box"
        // becomes "/srv/box/docs/a".
        while (tail.startsWith(u'/'))
            tail.remove(0, 1);
        if (tail.isEmpty())
            full = drive;
        else if (drive == QStringLiteral("/"))
            full = drive + tail;
        else
            full = drive + u'/' + tail;
    }

    const auto confinedTo = confinementRoot();
    if (!confinedTo)
        return full;
    const QString root = *confinedTo;
    // An empty root refuses everything, unlike the absent root above, which sets no limit.
    if (root.isEmpty() || !isInside(QDir::cleanPath(full), root))
        return std::nullopt;
    if (check == TQPathCheck::Lexical)
        return full;

    // The root is resolved too, since a root that is itself a link would otherwise never match the
    // resolved paths.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonicalRoot.isEmpty())
        return full; // the root itself is missing: nothing can be reached anyway
    QString judged = QDir::cleanPath(full);
    // The root is judged as itself, because its parent lies outside and would get it refused. For
    // "/srv/box/a" the folder "/srv/box" is judged.
    if (check == TQPathCheck::ResolveParent && judged != root) {
        judged.truncate(judged.lastIndexOf(u'/'));
        if (judged.isEmpty())
            judged = QStringLiteral("/");
    }
    const QString resolved = resolvedPath(judged);
    if (resolved.isEmpty() || !isInside(resolved, canonicalRoot))
        return std::nullopt;
    // The unresolved path is returned, so a handler working on a link gets the link and not its
    // target.
    return full;
}

std::optional<QString> TQCommandHandlerBase::fullPathOrError(const QString &wirePath, TQPathCheck check)
{
    auto full = makeFullPath(wirePath, check);
    if (!full)
        makeResponseError(TQError::NotFound);
    return full;
}

QString TQCommandHandlerBase::removeZuvoDriveFromPathReturnEmpty(const QString &path)
{
    const QString drive = withoutTrailingSlashes(zuvoDrivePath());
    if (drive.isEmpty() || !(path == drive || path.startsWith(drive + u'/')))
        return QString();
    // "/srv/box/a" gives "/a" for drive "/srv/box"; the drive itself gives an empty text, just
    // like a path outside it.
    return path.mid(drive.size());
}

QString TQCommandHandlerBase::removeZuvoDriveFromPathReturnSelf(const QString &path)
{
    const QString drive = withoutTrailingSlashes(zuvoDrivePath());
    QString rest = path;
    // A path outside the drive stays whole, but its separators are still turned into backslashes.
    if (!drive.isEmpty() && (path == drive || path.startsWith(drive + u'/')))
        rest = path.mid(drive.size());
    rest.replace(u'/', u'\\');
    return rest;
}

bool TQCommandHandlerBase::isCommandFromSelf() const
{
    return m_fromSelf;
}

bool TQCommandHandlerBase::liesInDrive(const QString &path)
{
    const QString drive = zuvoDrivePath();
    if (drive.isEmpty())
        return true;
    // Cleaning settles ".." before the comparison: "/srv/box/../x" is judged as "/srv/x".
    const QString clean = QDir::cleanPath(path);
    if (isInside(clean, QDir::cleanPath(drive)))
        return true;
    // The access walk names the folders it really entered: a drive path
    // that passes through a link is met there in its resolved form.
    const QString real = QFileInfo(drive).canonicalFilePath();
    return !real.isEmpty() && isInside(clean, real);
}
