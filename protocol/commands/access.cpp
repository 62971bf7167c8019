#include "protocol/commands/access.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace {

using Op = TQAccessRules::Operation;

bool followsLast(Op op)
{
    return op == Op::List || op == Op::Read || op == Op::Write || op == Op::Create;
}

bool isInside(const QString &path, const QString &folder)
{
    return path.size() > folder.size() && path.startsWith(folder)
        && (folder.endsWith(u'/') || path[folder.size()] == u'/');
}

bool isAtOrInside(const QString &path, const QString &folder)
{
    return path == folder || isInside(path, folder);
}

QString realPath(const QString &path)
{
    char buffer[PATH_MAX];
    if (!::realpath(QFile::encodeName(path).constData(), buffer))
        return {};
    return QFile::decodeName(buffer);
}

bool entryExists(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

TQAccessRules::Result refused(bool hidden, const QString &full)
{
    TQAccessRules::Result r;
    r.error = 3;
    r.hidden = hidden;
    r.fullPath = full;
    return r;
}

TQAccessRules::Result recvBoxRule(Op op, bool inside, const QString &full)
{
    // Renaming inside the box is no more than the delete it allows: an
    // upload writes under a part name and renames it once it is whole.
    const bool writes = op == Op::Create || op == Op::Write || op == Op::Delete || op == Op::Rename;
    if (op == Op::Probe || (writes && inside)) {
        TQAccessRules::Result r;
        r.fullPath = full;
        return r;
    }
    return refused(true, full);
}

// Changes to a box folder itself belong to the owner: the catalogue names
// it, and a peer that renames or removes it would silently drop the box.
bool changesBoxItself(Op op)
{
    return op == Op::Delete || op == Op::Rename || op == Op::PlaceAlias || op == Op::Create;
}

} // namespace

QString TQAccessRules::fullPath(const QString &drivePath, const QString &wirePath, bool *ok)
{
    QString relative = wirePath;
    relative.remove(QChar(0));
    relative.replace(u'\\', u'/');
    const QStringList parts = relative.split(u'/');
    if (parts.contains(QStringLiteral(".."))) {
        if (ok)
            *ok = false;
        return {};
    }
    if (ok)
        *ok = true;
    QString drive = drivePath;
    while (drive.size() > 1 && drive.endsWith(u'/'))
        drive.chop(1);
    while (relative.startsWith(u'/'))
        relative.remove(0, 1);
    // A server has no working folder of its own that a peer could mean, so
    // with an empty drive path the result is rooted at "/".
    if (drive.isEmpty() || drive == u"/")
        return u'/' + relative;
    return relative.isEmpty() ? drive : drive + u'/' + relative;
}

QString TQAccessRules::resolvedPath(const QString &path, bool followLast)
{
    const QString clean = QDir::cleanPath(path);
    if (clean.isEmpty() || !clean.startsWith(u'/'))
        return {};
    if (clean == u"/")
        return clean;
    if (followLast) {
        const QString real = realPath(clean);
        if (!real.isEmpty())
            return real;
        // Something is there that cannot be resolved (a dangling or looping
        // link): whatever it would reach is unknown, so it is refused.
        // A name too long for the file system cannot be there either; the
        // operation itself then fails on it.
        if ((errno != ENOENT && errno != ENAMETOOLONG) || entryExists(clean))
            return {};
    }
    const qsizetype slash = clean.lastIndexOf(u'/');
    const QString parent = resolvedPath(slash == 0 ? QStringLiteral("/") : clean.left(slash), true);
    if (parent.isEmpty())
        return {};
    return (parent == u"/" ? QString() : parent) + u'/' + clean.mid(slash + 1);
}

TQAccessRules::Result TQAccessRules::resolve(const Context &context, const QString &wirePath, Operation op)
{
    bool ok = false;
    const QString full = fullPath(context.drivePath, wirePath, &ok);
    if (!ok)
        return refused(false, {});
    return check(context, full, op);
}

TQAccessRules::Result TQAccessRules::check(const Context &context, const QString &full, Operation op)
{
    if (context.fromSelf) {
        Result r;
        r.fullPath = full;
        r.driveTop = !context.drivePath.isEmpty()
            && QDir::cleanPath(full) == QDir::cleanPath(context.drivePath);
        return r;
    }
    const QString resolved = resolvedPath(full, followsLast(op));
    if (resolved.isEmpty())
        return refused(false, full);

    const QString recv = context.recvBoxPath.isEmpty() ? QString() : resolvedPath(context.recvBoxPath, true);
    if (!recv.isEmpty() && isAtOrInside(resolved, recv))
        return recvBoxRule(op, resolved != recv, full);

    const QString drive = context.drivePath.isEmpty() ? QString() : resolvedPath(context.drivePath, true);
    if (drive.isEmpty() || !isAtOrInside(resolved, drive))
        return refused(false, full);
    if (resolved == drive) {
        if (op != Op::List)
            return refused(true, full);
        Result r;
        r.fullPath = full;
        r.driveTop = true;
        return r;
    }
    const QString relative = resolved.mid(drive == u"/" ? 1 : drive.size() + 1);
    const QString box = relative.section(u'/', 0, 0);
    if (!context.isPublished || !context.isPublished(box))
        return refused(true, full);
    if (!relative.contains(u'/') && changesBoxItself(op))
        return refused(true, full);
    Result r;
    r.fullPath = full;
    return r;
}

bool TQAccessRules::reachable(const Context &context, const QString &localPath, Operation op)
{
    return check(context, localPath, op).allowed();
}
