#include "protocol/peeruser.h"

#include <cerrno>
#include <cstring>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// The kernel's socket-diagnosis socket of this thread, kept for its next
// question (a server asks once per connection); -1 when none can be had.
// A socket that failed is closed, so nothing of an earlier question stays.
class DiagSocket
{
public:
    ~DiagSocket() { reset(); }
    int get()
    {
        if (m_fd < 0) {
            m_fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
            const timeval tv{1, 0};
            if (m_fd >= 0)
                ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        }
        return m_fd;
    }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    __u32 nextSequence() { return ++m_sequence; }

private:
    int m_fd = -1;
    __u32 m_sequence = 0;
};

thread_local DiagSocket diag;

// The peer's socket as the kernel sees it: the one whose own end is the
// peer's address and port and whose far end is ours.
bool peerSocketOwner(const sockaddr_in &peer, const sockaddr_in &local, uid_t &owner)
{
    const int nl = diag.get();
    if (nl < 0)
        return false;
    const __u32 sequence = diag.nextSequence();

    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.header.nlmsg_seq = sequence;
    message.request.sdiag_family = AF_INET;
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = ~0u;
    message.request.id.idiag_sport = peer.sin_port;
    message.request.id.idiag_dport = local.sin_port;
    message.request.id.idiag_src[0] = peer.sin_addr.s_addr;
    message.request.id.idiag_dst[0] = local.sin_addr.s_addr;
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    bool found = false;
    bool answered = false;
    if (::sendto(nl, &message, sizeof message, 0, reinterpret_cast<sockaddr *>(&kernel), sizeof kernel)
        != ssize_t(sizeof message)) {
        diag.reset();
        return false;
    }
    // Answers to an earlier question that came too late are passed over.
    for (int reads = 0; !answered && reads < 8; ++reads) {
        alignas(nlmsghdr) char buffer[8192];
        ssize_t n = ::recv(nl, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        for (auto *h = reinterpret_cast<nlmsghdr *>(buffer); n > 0 && NLMSG_OK(h, n); h = NLMSG_NEXT(h, n)) {
            if (h->nlmsg_seq != sequence)
                continue;
            answered = true;
            if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY || h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                break;
            const auto *d = static_cast<const inet_diag_msg *>(NLMSG_DATA(h));
            // Exactly that connection, and a full socket: a closed one in
            // TIME_WAIT (or a half-open request) reports the owner 0.
            const bool same = d->idiag_family == AF_INET && d->id.idiag_sport == peer.sin_port
                && d->id.idiag_dport == local.sin_port && d->id.idiag_src[0] == peer.sin_addr.s_addr
                && d->id.idiag_dst[0] == local.sin_addr.s_addr;
            const bool full = d->idiag_state == TCP_ESTABLISHED || d->idiag_state == TCP_FIN_WAIT1
                || d->idiag_state == TCP_FIN_WAIT2;
            if (same && full) {
                owner = d->idiag_uid;
                found = true;
            }
            break;
        }
    }
    // No answer in time: a later one must not meet the next question.
    if (!answered)
        diag.reset();
    return found;
}

} // namespace

bool TQPeerUser::isOwnUser(int fd)
{
    sockaddr_storage peer{}, local{};
    socklen_t peerLength = sizeof peer, localLength = sizeof local;
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localLength) != 0)
        return false;
    if (peer.ss_family == AF_UNIX) {
        ucred cred{};
        socklen_t length = sizeof cred;
        return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 && cred.uid == ::geteuid();
    }
    if (peer.ss_family != AF_INET || local.ss_family != AF_INET)
        return false;
    // Compared only after a successful lookup, so this initial 0 is never mistaken for root.
    uid_t owner = 0;
    return peerSocketOwner(reinterpret_cast<const sockaddr_in &>(peer), reinterpret_cast<const sockaddr_in &>(local),
                           owner)
        && owner == ::geteuid();
}
