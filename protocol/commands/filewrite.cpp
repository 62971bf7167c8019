#include "protocol/commands/filewrite.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A fixed set of turns, one chosen by the file: two files rarely share one,
// and then only wait for each other's writes.
constexpr size_t Turns = 64;
// Shorter writes hold the file's lock too briefly for anybody to spin on
// it long, and do without the look at the file.
constexpr qsizetype TurnFrom = 256 * 1024;
std::array<std::mutex, Turns> turns;

std::mutex &turnOf(int fd)
{
    struct stat st{};
    if (::fstat(fd, &st) != 0)
        return turns[0];
    const size_t h = std::hash<quint64>()(quint64(st.st_ino)) ^ (std::hash<quint64>()(quint64(st.st_dev)) << 1);
    return turns[h % Turns];
}

} // namespace

bool TQFileWrite::writeAt(int fd, const char *bytes, qsizetype length, quint64 offset)
{
    if (length <= 0)
        return true;
    std::unique_lock<std::mutex> turn;
    if (length >= TurnFrom) {
        turn = std::unique_lock(turnOf(fd));
        // The blocks first, all at once, the file's size untouched: only
        // what is written below ever becomes its content. Where the file
        // system has no such call the write finds its own blocks.
        ::fallocate(fd, FALLOC_FL_KEEP_SIZE, off_t(offset), off_t(length));
    }
    qsizetype done = 0;
    while (done < length) {
        const ssize_t n = ::pwrite(fd, bytes + done, size_t(length - done), off_t(offset + quint64(done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}
