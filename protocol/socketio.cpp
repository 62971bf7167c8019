#include "protocol/socketio.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/time.h>

namespace {

using Clock = std::chrono::steady_clock;

// Cancel flags are looked at this often while a receive waits, so that
// stopping the server or cancelling a command does not wait out a time-out.
constexpr int CancelCheckMs = 50;

bool cancelled(const std::atomic<bool> *cancel) { return cancel && cancel->load(); }
bool cancelled(const std::atomic<bool> *cancel, const std::atomic<bool> *stop)
{
    return cancelled(cancel) || cancelled(stop);
}

enum class Wait { Ready, TimedOut, Cancelled, Failed };

Wait waitReadable(int fd, Clock::time_point deadline, const std::atomic<bool> *cancel,
                  const std::atomic<bool> *stop = nullptr)
{
    for (;;) {
        if (cancelled(cancel, stop))
            return Wait::Cancelled;
        // Rounded up: a wait never ends before its deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return Wait::TimedOut;
        pollfd p{fd, POLLIN, 0};
        const int n = ::poll(&p, 1, int(std::min<long long>(left, cancel || stop ? CancelCheckMs : left)));
        if (n > 0)
            return Wait::Ready; // also POLLHUP/POLLERR: the receive reports them
        if (n < 0 && errno != EINTR)
            return Wait::Failed;
    }
}

// Within a conversation the peer answers each packet at once, typically
// within a few tens of microseconds. Sleeping in poll and being woken costs
// more than that (a cross-CPU wake-up, dear on virtual machines), and it is
// paid twice per chunk, so a read first keeps asking for a short while and
// only then sleeps. The spin yields the CPU between tries, so a peer on the
// same CPU is not held up by it.
constexpr auto SpinLimit = std::chrono::microseconds(50);

enum class Take { Got, Nothing, Failed };

// Takes what is queued into buffer + got, trying until SpinLimit passes.
Take take(int fd, char *buffer, qsizetype &got, qsizetype length, const std::atomic<bool> *cancel,
          const std::atomic<bool> *stop)
{
    const auto until = Clock::now() + SpinLimit;
    for (;;) {
        if (cancelled(cancel, stop))
            return Take::Failed;
        const ssize_t n = ::recv(fd, buffer + got, size_t(length - got), MSG_DONTWAIT);
        if (n > 0) {
            got += n;
            return Take::Got;
        }
        if (n == 0)
            return Take::Failed; // the peer has closed the connection
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return Take::Failed;
        if (Clock::now() >= until)
            return Take::Nothing;
        ::sched_yield();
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
        if (cancelled(cancel, limits.stop))
            return false;
        if (Clock::now() >= limits.deadline)
            return false;
        const auto deadline = std::min(limits.deadline, Clock::now() + std::chrono::milliseconds(limits.receiveTimeoutMs));
        const qsizetype before = got;
        while (got < length) {
            const Take t = take(fd, buffer, got, length, cancel, limits.stop);
            if (t == Take::Got)
                continue;
            if (t == Take::Failed)
                return false;
            const Wait w = waitReadable(fd, deadline, cancel, limits.stop);
            if (w == Wait::TimedOut)
                break;
            if (w != Wait::Ready)
                return false;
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

bool sendPacket(int fd, const TQPacket &packet)
{
    if (packet.uDataSize() > 0 && !packet.pData())
        return sendAll(fd, packet.toStream());
    char header[TQPacket::HeaderSize];
    packet.writeHeader(header);
    iovec parts[2] = {{header, sizeof header},
                      {const_cast<char *>(packet.pData()), size_t(packet.uDataSize())}};
    const size_t total = sizeof header + packet.uDataSize();
    size_t sent = 0;
    while (sent < total) {
        // Skip what has gone already; at most the header part is left partly sent.
        iovec rest[2];
        int count = 0;
        size_t skip = sent;
        for (const iovec &part : parts) {
            if (skip >= part.iov_len) {
                skip -= part.iov_len;
                continue;
            }
            rest[count++] = {static_cast<char *>(part.iov_base) + skip, part.iov_len - skip};
            skip = 0;
        }
        msghdr message{};
        message.msg_iov = rest;
        message.msg_iovlen = size_t(count);
        const ssize_t n = ::sendmsg(fd, &message, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

bool setNoDelay(int fd)
{
    const int on = 1;
    return ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
}

bool setReceiveTimeout(int fd, int ms) { return setTimeout(fd, SO_RCVTIMEO, ms); }
bool setSendTimeout(int fd, int ms) { return setTimeout(fd, SO_SNDTIMEO, ms); }

} // namespace TQSocketIO
