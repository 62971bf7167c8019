#include "protocol/socketio.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace {

using Clock = std::chrono::steady_clock;

// Cancel flags are looked at this often while a receive waits, so that
// stopping the server or cancelling a command does not wait out a time-out.
constexpr int CancelCheckMs = 50;

bool cancelled(const std::atomic<bool> *cancel) { return cancel && cancel->load(); }

enum class Wait { Ready, TimedOut, Cancelled, Failed };

Wait waitReadable(int fd, Clock::time_point deadline, const std::atomic<bool> *cancel)
{
    for (;;) {
        if (cancelled(cancel))
            return Wait::Cancelled;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return Wait::TimedOut;
        pollfd p{fd, POLLIN, 0};
        const int n = ::poll(&p, 1, int(std::min<long long>(left, cancel ? CancelCheckMs : left)));
        if (n > 0)
            return Wait::Ready; // also POLLHUP/POLLERR: the receive reports them
        if (n < 0 && errno != EINTR)
            return Wait::Failed;
    }
}

bool setTimeout(int fd, int option, int ms)
{
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    return ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) == 0;
}

} // namespace

namespace TQSocketIO {

bool readExactly(int fd, char *buffer, qsizetype length, const std::atomic<bool> *cancel,
                 ReadLimits limits)
{
    if (length <= 0)
        return true;
    qsizetype got = 0;
    for (int attempt = 0; attempt < limits.attempts; ++attempt) {
        if (cancelled(cancel))
            return false;
        const auto deadline = Clock::now() + std::chrono::milliseconds(limits.receiveTimeoutMs);
        const qsizetype before = got;
        while (got < length) {
            const Wait w = waitReadable(fd, deadline, cancel);
            if (w == Wait::TimedOut)
                break;
            if (w != Wait::Ready)
                return false;
            const ssize_t n = ::recv(fd, buffer + got, size_t(length - got), MSG_DONTWAIT);
            if (n == 0)
                return false; // the peer has closed the connection
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                    continue;
                return false;
            }
            got += n;
        }
        if (got == length)
            return true;
        if (got == before)
            return false; // nothing at all within the time-out
    }
    return got == length;
}

bool sendAll(int fd, const char *data, qsizetype length)
{
    qsizetype sent = 0;
    while (sent < length) {
        const ssize_t n = ::send(fd, data + sent, size_t(length - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

bool setReceiveTimeout(int fd, int ms) { return setTimeout(fd, SO_RCVTIMEO, ms); }
bool setSendTimeout(int fd, int ms) { return setTimeout(fd, SO_SNDTIMEO, ms); }

} // namespace TQSocketIO
