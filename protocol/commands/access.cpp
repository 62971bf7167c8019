#include "protocol/commands/access.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <shared_mutex>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

using Op = TQAccessRules::Operation;

bool followsLast(Op op)
{
    return op == Op::List || op == Op::Read || op == Op::Write || op == Op::Create;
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
    if (op == Op::Probe || op == Op::Volume || (writes && inside)) {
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


namespace {

// More links than the kernel itself follows in one path is a loop.
constexpr int MaxLinks = 40;

QByteArrayList componentsOf(const QString &path)
{
    QByteArrayList out;
    for (const QString &part : path.split(u'/', Qt::SkipEmptyParts))
        if (part != u".")
            out << QFile::encodeName(part);
    return out;
}

QString trimmed(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

bool startsWith(const QByteArrayList &list, const QByteArrayList &prefix)
{
    if (prefix.size() > list.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i)
        if (list[i] != prefix[i])
            return false;
    return true;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::optional<struct stat> statOf(const QString &path)
{
    struct stat st{};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return st;
}

// The root folders of the walks: each walk opens its root afresh (nothing
// is held open between walks, so a drive can always be unmounted), and the
// real path of a root is worked out again only when the root's path leads
// to another folder than last time (device and inode). Saves each walk
// resolving every component of the root's path.
class RootFolders
{
public:
    struct Root
    {
        TQFd fd;
        struct stat st{};
        QByteArrayList realParts; // the real path's components ("/": none)
    };

    static RootFolders &instance()
    {
        static RootFolders roots;
        return roots;
    }

    // The folder path names now, open (O_PATH), with its real path.
    bool open(const QString &path, Root &out)
    {
        const QByteArray encoded = QFile::encodeName(path);
        out.fd.reset(::open(encoded.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!out.fd || ::fstat(out.fd.get(), &out.st) != 0)
            return false;
        {
            std::shared_lock l(m_lock);
            for (const Known &k : m_known) {
                if (k.path == encoded && sameFile(k.st, out.st)) {
                    out.realParts = k.realParts;
                    return true;
                }
            }
        }
        out.realParts = componentsOf(realPath(path));
        Known k{encoded, out.st, out.realParts};
        std::lock_guard l(m_lock);
        std::erase_if(m_known, [&](const Known &old) { return old.path == encoded; });
        if (m_known.size() >= MaxKnown)
            m_known.erase(m_known.begin());
        m_known.push_back(std::move(k));
        return true;
    }

private:
    static constexpr size_t MaxKnown = 8;
    struct Known
    {
        QByteArray path;
        struct stat st{};
        QByteArrayList realParts;
    };
    std::shared_mutex m_lock; // walks at once only read
    std::vector<Known> m_known;
};

// One walk of a path below a root folder (see the class comment).
class Walk
{
public:
    // fromDrive: a walk for this computer's own user that starts at the
    // drive's folder rather than at "/" when the path lies inside it (the
    // same folders, fewer steps). It gives up (restart()) where a link
    // leads above the drive or to an absolute path; the caller then walks
    // again from "/".
    Walk(const TQAccessRules::Context &context, Op op, bool fromDrive)
        : m_context(context), m_op(op), m_mayStartAtDrive(fromDrive)
    {
    }

    TQAccessRules::Result run(const QString &full);
    bool restart() const { return m_restart; }

private:
    struct Step
    {
        TQFd fd;
        QByteArray name;
        struct stat st{};
    };
    struct Part
    {
        QByteArray name;
        bool fromLink = false;
    };
    enum class Root { Drive, RecvBox, Everything };

    bool chooseRoot(const QString &full, QByteArrayList &rest);
    bool openRoot();
    // Follows the link fd (the entry named name in the top folder); false
    // when it may not be followed.
    bool follow(int fd, std::deque<Part> &queue);
    // Refuses a step into an area the peer may never pass through.
    bool mayEnter(const Step &step) const;
    TQAccessRules::Result finish(TQAccessRules::Result r);
    TQAccessRules::Result refuse(bool hidden) const
    {
        TQAccessRules::Result r;
        r.error = 3;
        r.hidden = hidden;
        r.fullPath = m_full;
        return r;
    }
    int top() const { return m_stack.back().fd.get(); }
    bool inRecvBox() const { return m_recvIndex >= 0; }

    const TQAccessRules::Context &m_context;
    const Op m_op;
    QString m_full;
    Root m_root = Root::Drive;
    QString m_rootPath;
    QByteArrayList m_rootParts, m_rootRealParts;
    std::vector<Step> m_stack;
    std::optional<struct stat> m_recv;
    qsizetype m_recvIndex = -1; // where the receive-only box is on the stack
    int m_links = 0;
    const bool m_mayStartAtDrive;
    bool m_startsAtDrive = false; // an Everything walk from the drive's folder
    bool m_restart = false;
};

bool Walk::chooseRoot(const QString &full, QByteArrayList &rest)
{
    const QByteArrayList parts = componentsOf(full);
    const QString drive = trimmed(m_context.drivePath);
    if (m_context.fromSelf) {
        m_root = Root::Everything;
        m_rootPath = QStringLiteral("/");
        rest = parts;
        const QByteArrayList driveParts = componentsOf(drive);
        if (m_mayStartAtDrive && !drive.isEmpty() && parts.size() > driveParts.size()
            && startsWith(parts, driveParts)) {
            m_startsAtDrive = true;
            m_rootPath = drive;
            m_rootParts = driveParts;
            rest = parts.mid(driveParts.size());
        }
        return true;
    }
    const QString recv = trimmed(m_context.recvBoxPath);
    if (!drive.isEmpty() && startsWith(parts, componentsOf(drive))) {
        m_root = Root::Drive;
        m_rootPath = drive;
    } else if (!recv.isEmpty() && startsWith(parts, componentsOf(recv))) {
        m_root = Root::RecvBox;
        m_rootPath = recv;
    } else {
        return false;
    }
    m_rootParts = componentsOf(m_rootPath);
    rest = parts.mid(m_rootParts.size());
    return true;
}

bool Walk::openRoot()
{
    // The roots are this computer's own settings, taken as they are.
    Step root;
    if (m_root == Root::Everything && !m_startsAtDrive) {
        root.fd.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!root.fd || ::fstat(root.fd.get(), &root.st) != 0)
            return false;
    } else {
        RootFolders::Root found;
        const bool opened = RootFolders::instance().open(m_rootPath, found);
        // From the drive only where its path is its real one: the folders
        // entered are then named as a walk from "/" names them.
        if (m_startsAtDrive && (!opened || found.realParts != m_rootParts)) {
            m_restart = true;
            return false;
        }
        if (!opened)
            return false;
        root.fd = std::move(found.fd);
        root.st = found.st;
        if (m_root != Root::Everything)
            m_rootRealParts = std::move(found.realParts);
    }
    m_recv = statOf(m_context.recvBoxPath);
    if (m_root == Root::RecvBox)
        m_recvIndex = 0;
    m_stack.push_back(std::move(root));
    return true;
}

bool Walk::mayEnter(const Step &step) const
{
    if (m_root != Root::Drive || m_stack.size() != 1)
        return true;
    if (m_recv && sameFile(step.st, *m_recv))
        return true;
    const QString box = QFile::decodeName(step.name);
    return m_context.isPublished && m_context.isPublished(box);
}

bool Walk::follow(int fd, std::deque<Part> &queue)
{
    if (++m_links > MaxLinks)
        return false;
    QByteArray text(PATH_MAX, '\0');
    const ssize_t n = ::readlinkat(fd, "", text.data(), size_t(text.size()));
    if (n <= 0 || n >= ssize_t(text.size()))
        return false;
    text.truncate(n);
    const QByteArrayList parts = componentsOf(QFile::decodeName(text));
    if (text.startsWith('/')) {
        if (m_startsAtDrive) {
            m_restart = true;
            return false;
        }
        QByteArrayList rest;
        if (m_root == Root::Everything) {
            rest = parts;
        } else if (startsWith(parts, m_rootParts)) {
            rest = parts.mid(m_rootParts.size());
        } else if (!m_rootRealParts.isEmpty() && startsWith(parts, m_rootRealParts)) {
            rest = parts.mid(m_rootRealParts.size());
        } else {
            return false; // leads outside the drive path
        }
        m_stack.resize(1);
        if (m_recvIndex > 0)
            m_recvIndex = -1;
        for (auto it = rest.crbegin(); it != rest.crend(); ++it)
            queue.push_front(Part{*it, true});
        return true;
    }
    for (auto it = parts.crbegin(); it != parts.crend(); ++it)
        queue.push_front(Part{*it, true});
    return true;
}

TQAccessRules::Result Walk::run(const QString &full)
{
    m_full = full;
    QByteArrayList rest;
    if (!chooseRoot(full, rest) || !openRoot())
        return refuse(false);
    std::deque<Part> queue;
    for (const QByteArray &part : rest)
        queue.push_back(Part{part, false});
    const bool followLast = followsLast(m_op);

    TQAccessRules::Result r;
    r.fullPath = full;
    while (!queue.empty()) {
        const Part part = queue.front();
        queue.pop_front();
        if (part.name == "..") {
            // Only link texts bring these; they step back along the folders
            // already open, never above the root.
            if (m_stack.size() == 1) {
                if (m_startsAtDrive) {
                    m_restart = true;
                    return refuse(false);
                }
                if (m_root == Root::Everything)
                    continue;
                return refuse(false);
            }
            if (m_recvIndex == qsizetype(m_stack.size()) - 1)
                m_recvIndex = -1;
            m_stack.pop_back();
            continue;
        }
        const bool last = queue.empty();
        Step step;
        step.name = part.name;
        step.fd.reset(::openat(top(), part.name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!step.fd || ::fstat(step.fd.get(), &step.st) != 0
            || (!last && !S_ISDIR(step.st.st_mode) && !S_ISLNK(step.st.st_mode))) {
            // Nothing there (or no folder to go on in): the rest is missing.
            // A link that leads nowhere tells nothing about where it would
            // lead, so what it names is refused.
            if (!m_context.fromSelf && part.fromLink)
                return refuse(false);
            r.missing << part.name;
            for (const Part &p : queue) {
                if (p.name == "..")
                    return refuse(false);
                if (!m_context.fromSelf && p.fromLink)
                    return refuse(false);
                r.missing << p.name;
            }
            queue.clear();
            break;
        }
        if (S_ISLNK(step.st.st_mode) && (!last || followLast)) {
            if (last && !part.fromLink)
                r.throughLink = true;
            if (!follow(step.fd.get(), queue))
                return refuse(false);
            continue;
        }
        if (!mayEnter(step))
            return refuse(true);
        if (m_recv && S_ISDIR(step.st.st_mode) && sameFile(step.st, *m_recv) && m_recvIndex < 0)
            m_recvIndex = qsizetype(m_stack.size());
        m_stack.push_back(std::move(step));
    }
    return finish(std::move(r));
}

TQAccessRules::Result Walk::finish(TQAccessRules::Result r)
{
    // Back at the drive's folder itself: its name and its parent are only
    // known to a walk from "/".
    if (m_startsAtDrive && m_stack.size() == 1 && r.missing.isEmpty()) {
        m_restart = true;
        return refuse(false);
    }
    // Where the entry is: the folders entered, then the missing names.
    QByteArrayList position;
    if (m_startsAtDrive)
        position = m_rootParts;
    for (size_t i = 1; i < m_stack.size(); ++i)
        position << m_stack[i].name;
    position += r.missing;
    const qsizetype rootLength = position.size();
    if (r.missing.isEmpty() && m_stack.size() > 1) {
        Step entry = std::move(m_stack.back());
        m_stack.pop_back();
        if (m_recvIndex == qsizetype(m_stack.size()))
            m_recvIndex = -2; // the entry is the receive-only box itself
        r.entry = std::move(entry.fd);
        r.st = entry.st;
        r.name = entry.name;
        r.dir = std::move(m_stack.back().fd);
    } else if (r.missing.isEmpty()) {
        r.entry = std::move(m_stack.front().fd);
        r.st = m_stack.front().st;
    } else {
        r.name = r.missing.last();
        r.missing.removeLast();
        r.dir = std::move(m_stack.back().fd);
    }
    // A trailing separator names a folder: a file there does not answer it.
    if (m_full.endsWith(u'/') && r.exists() && !S_ISDIR(r.st.st_mode) && !r.name.isEmpty())
        r.entry.reset();
    QString relative;
    for (const QByteArray &p : position)
        relative += u'/' + QFile::decodeName(p);
    if (m_root == Root::RecvBox)
        relative.prepend(trimmed(m_rootPath));
    r.relative = relative.isEmpty() ? QStringLiteral("/") : relative;

    // Nobody removes or renames the folders this software stands on, nor
    // what the system folder holds (the box catalogue among it).
    // (An alias placed with mode 2 removes what is at its path first.)
    if ((m_op == Op::Delete || m_op == Op::Rename || m_op == Op::PlaceAlias) && r.exists()) {
        const QString drive = trimmed(m_context.drivePath);
        const auto system = drive.isEmpty() ? std::nullopt : statOf(drive + u'/' + TQAccessRules::systemFolderName());
        bool guarded = r.name.isEmpty();
        for (const QString &path : {drive.isEmpty() ? QStringLiteral("/") : drive, m_context.recvBoxPath}) {
            const auto st = statOf(path);
            guarded = guarded || (st && sameFile(*st, r.st) && !S_ISLNK(r.st.st_mode));
        }
        guarded = guarded || (system && sameFile(*system, r.st) && !S_ISLNK(r.st.st_mode));
        for (const Step &folder : m_stack)
            guarded = guarded || (system && sameFile(*system, folder.st));
        if (guarded) {
            TQAccessRules::Result refused = refuse(!m_context.fromSelf);
            if (m_context.fromSelf)
                refused.error = 4;
            return refused;
        }
    }
    if (m_context.fromSelf) {
        r.driveTop = !m_context.drivePath.isEmpty()
            && QDir::cleanPath(m_full) == QDir::cleanPath(m_context.drivePath);
        return r;
    }

    if (m_recvIndex != -1) {
        // m_recvIndex -2: the box itself; otherwise something inside it.
        const bool inside = m_recvIndex >= 0 && !(m_root == Root::RecvBox && rootLength == 0);
        TQAccessRules::Result rule = recvBoxRule(m_op, inside, m_full);
        if (!rule.allowed())
            return rule;
        return r;
    }
    if (m_root != Root::Drive)
        return refuse(false);
    if (rootLength == 0) {
        if (m_op != Op::List && m_op != Op::Volume)
            return refuse(true);
        r.driveTop = true;
        return r;
    }
    const QString box = QFile::decodeName(position.first());
    if (!m_context.isPublished || !m_context.isPublished(box))
        return refuse(true);
    if (rootLength == 1 && changesBoxItself(m_op))
        return refuse(true);
    return r;
}

} // namespace

QString TQAccessRules::systemFolderName() { return QStringLiteral("Velmora System"); }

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
    if (!full.startsWith(u'/'))
        return refused(false, full);
    Walk fromDrive(context, op, true);
    TQAccessRules::Result r = fromDrive.run(full);
    if (!fromDrive.restart())
        return r;
    return Walk(context, op, false).run(full);
}

bool TQAccessRules::reachable(const Context &context, const QString &localPath, Operation op)
{
    return check(context, localPath, op).allowed();
}

int TQAccessRules::Result::open(int flags) const
{
    if (!entry) {
        errno = ENOENT;
        return -1;
    }
    if (S_ISDIR(st.st_mode))
        return ::openat(entry.get(), ".", flags | O_DIRECTORY | O_CLOEXEC);
    if (S_ISLNK(st.st_mode) || !dir) {
        errno = ELOOP;
        return -1;
    }
    // Not blocking on a FIFO put in its place meanwhile; the check below
    // then refuses it.
    const int fd = ::openat(dir.get(), name.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat now{};
    if (::fstat(fd, &now) != 0 || !sameFile(now, st)) {
        ::close(fd);
        errno = ESTALE;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}
