/*
 * Opens the path once and does everything through that descriptor: the file system check first,
 * then the reading and writing of the attribute bits. Both steps therefore concern the same file
 * even if the path is renamed meanwhile.
 */
#include "boxes/hiddenflag.h"

#include "core/log.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

QString errorText() { return QString::fromLocal8Bit(std::strerror(errno)); }

bool setAttribute(int fd, const QString &path)
{
    quint32 attributes = 0;
    if (::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attributes) != 0) {
        TQLog::error(QStringLiteral("hidden attribute not read. path=%1 , error=%2").arg(path, errorText()));
        return false;
    }
    // The ioctl replaces the whole attribute set, so the bit is added to what was just read;
    // read-only or archive bits survive.
    attributes |= ATTR_HIDDEN;
    if (::ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &attributes) != 0) {
        TQLog::error(QStringLiteral("hidden attribute not set. path=%1 , error=%2").arg(path, errorText()));
        return false;
    }
    return true;
}

} // namespace

bool setHiddenAttribute(const QString &path)
{
    // With O_NOFOLLOW a symbolic link in last place makes the open fail, so its target is never
    // marked. O_RDONLY also lets folders be opened.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        TQLog::error(QStringLiteral("hidden attribute not set. path=%1 , error=%2").arg(path, errorText()));
        return false;
    }
    struct statfs fs{};
    bool done = false;
    if (::fstatfs(fd, &fs) == 0 && fs.f_type == MSDOS_SUPER_MAGIC)
        done = setAttribute(fd, path);
    else
        TQLog::debug(QStringLiteral("no hidden attribute on this file system. path=%1").arg(path));
    ::close(fd);
    return done;
}
