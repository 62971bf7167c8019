// A userspace stand-in for a Wi-Fi link between two members on loopback:
// every connection made to the listening address is forwarded to a target,
// through one link of a fixed one-way delay and a token-bucket rate per
// direction (shared by all connections, as one radio link is), keeping the
// order of the bytes. A new connection's first bytes reach the target one
// handshake round trip later than they would on an open connection.
//
//   velmora-delayline --listen ADDR:PORT --target ADDR:PORT [--source ADDR]
//                     [--delay-us N] [--rate-mbit N]
//
// Prints "listening ADDR PORT" once it accepts (PORT 0 picks one). On
// SIGTERM or SIGINT it prints how many connections it saw and how many were
// open at once at most, and ends.

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/epoll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Nanos = std::chrono::nanoseconds;

volatile std::sig_atomic_t stopping = 0;
void onSignal(int) { stopping = 1; }

// The bytes a direction holds at most before it stops reading its sender:
// far more than the link's bandwidth-delay product, so the link, not this
// buffer, sets the pace.
constexpr size_t QueueCap = 8u << 20;
constexpr size_t ReadSize = 16384; // 0.44 ms of the link at 300 Mbit/s

struct Piece
{
    Clock::time_point due;
    std::vector<char> bytes; // empty: the sender's end of stream
    size_t done = 0;
};

struct Direction
{
    int from = -1, to = -1;
    std::deque<Piece> queue;
    size_t queued = 0;
    bool ended = false;     // end of stream read from the sender
    bool delivered = false; // ... and passed on
    bool blocked = false;   // the receiver's buffer is full
};

struct Connection
{
    Direction up, down; // client to target, target to client
    Clock::time_point notBefore;
    bool dead = false;
};

struct Link
{
    double bytesPerNs = 0; // 0: unlimited
    Nanos delay{0};
    Clock::time_point free[2]; // when each direction's last byte has left

    // When n bytes read now in direction d arrive at the far end.
    Clock::time_point arrival(int d, size_t n, Clock::time_point now)
    {
        Clock::time_point start = std::max(now, free[d]);
        if (bytesPerNs > 0)
            start += Nanos(static_cast<long long>(double(n) / bytesPerNs));
        free[d] = start;
        return start + delay;
    }
};

bool parseAddress(const std::string &text, sockaddr_in &out)
{
    const auto colon = text.rfind(':');
    out = {};
    out.sin_family = AF_INET;
    const std::string host = colon == std::string::npos ? text : text.substr(0, colon);
    const int port = colon == std::string::npos ? 0 : std::atoi(text.c_str() + colon + 1);
    out.sin_port = htons(uint16_t(port));
    return ::inet_pton(AF_INET, host.c_str(), &out.sin_addr) == 1;
}

void nonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

void noDelay(int fd)
{
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

class DelayLine
{
public:
    DelayLine(int listenFd, sockaddr_in target, bool bindSource, sockaddr_in source, Link link)
        : m_listen(listenFd), m_target(target), m_bindSource(bindSource), m_source(source), m_link(link)
    {
        m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
        m_timer = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        add(m_listen, EPOLLIN, nullptr);
        add(m_timer, EPOLLIN, &m_timer);
    }

    void run()
    {
        epoll_event events[64];
        while (!stopping) {
            armTimer();
            const int n = ::epoll_wait(m_epoll, events, 64, 200);
            const auto now = Clock::now();
            for (int i = 0; i < n; ++i) {
                void *tag = events[i].data.ptr;
                if (tag == nullptr)
                    acceptOne(now);
                else if (tag == &m_timer) {
                    uint64_t ticks;
                    (void)!::read(m_timer, &ticks, sizeof ticks);
                } else
                    onReady(static_cast<Endpoint *>(tag), events[i].events, now);
            }
            deliverDue();
            reap();
        }
        std::fprintf(stderr, "delayline: %zu connections, at most %zu at once\n", m_total, m_most);
    }

private:
    struct Endpoint
    {
        Connection *connection;
        bool client; // the accepted end
    };

    void add(int fd, uint32_t events, void *tag)
    {
        epoll_event e{};
        e.events = events;
        e.data.ptr = tag;
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &e);
    }

    void watch(Connection &c)
    {
        // Each end is read while its direction has room, and written to
        // while the other direction is blocked on it.
        for (const bool client : {true, false}) {
            Direction &out = client ? c.up : c.down;  // what this end sends
            Direction &in = client ? c.down : c.up;   // what this end receives
            uint32_t events = 0;
            if (!out.ended && out.queued < QueueCap)
                events |= EPOLLIN;
            if (in.blocked)
                events |= EPOLLOUT;
            epoll_event e{};
            e.events = events;
            e.data.ptr = client ? &m_ends[&c].first : &m_ends[&c].second;
            ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, client ? c.up.from : c.down.from, &e);
        }
    }

    void acceptOne(Clock::time_point now)
    {
        const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0)
            return;
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port is chosen at connect, for this target: thousands of small
        // files leave as many connections in TIME_WAIT, more than one
        // address has ports when each bind takes one of its own.
        const int on = 1;
        if (server >= 0 && m_bindSource)
            ::setsockopt(server, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
        if (server < 0 || (m_bindSource && ::bind(server, reinterpret_cast<sockaddr *>(&m_source), sizeof m_source) != 0)
            || ::connect(server, reinterpret_cast<const sockaddr *>(&m_target), sizeof m_target) != 0) {
            ::close(client);
            if (server >= 0)
                ::close(server);
            return;
        }
        nonBlocking(server);
        noDelay(client);
        noDelay(server);
        auto c = std::make_unique<Connection>();
        c->up.from = client;
        c->up.to = server;
        c->down.from = server;
        c->down.to = client;
        // The handshake's round trip before the first bytes can follow it.
        c->notBefore = now + 2 * m_link.delay;
        Connection *raw = c.get();
        m_ends[raw] = {Endpoint{raw, true}, Endpoint{raw, false}};
        add(client, EPOLLIN, &m_ends[raw].first);
        add(server, EPOLLIN, &m_ends[raw].second);
        m_connections.push_back(std::move(c));
        ++m_total;
        m_most = std::max(m_most, m_connections.size());
    }

    void onReady(Endpoint *end, uint32_t events, Clock::time_point now)
    {
        Connection &c = *end->connection;
        if (c.dead)
            return;
        Direction &out = end->client ? c.up : c.down;
        Direction &in = end->client ? c.down : c.up;
        if ((events & (EPOLLOUT | EPOLLERR | EPOLLHUP)) && in.blocked)
            in.blocked = false;
        if (events & (EPOLLIN | EPOLLHUP | EPOLLERR)) {
            while (!out.ended && out.queued < QueueCap) {
                std::vector<char> buffer(ReadSize);
                const ssize_t n = ::recv(out.from, buffer.data(), buffer.size(), 0);
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                    break;
                if (n < 0 && errno == EINTR)
                    continue;
                Piece p;
                const int d = end->client ? 0 : 1;
                if (n <= 0) {
                    out.ended = true;
                    p.due = m_link.arrival(d, 0, now);
                } else {
                    buffer.resize(size_t(n));
                    p.due = m_link.arrival(d, size_t(n), now);
                    p.bytes = std::move(buffer);
                    out.queued += size_t(n);
                }
                if (end->client)
                    p.due = std::max(p.due, c.notBefore);
                out.queue.push_back(std::move(p));
            }
        }
        watch(c);
    }

    // Hands every piece that is due to its receiver, in order.
    void deliverDue()
    {
        const auto now = Clock::now();
        for (auto &c : m_connections) {
            if (c->dead)
                continue;
            bool changed = false;
            for (Direction *d : {&c->up, &c->down}) {
                while (!d->blocked && !d->queue.empty() && d->queue.front().due <= now) {
                    Piece &p = d->queue.front();
                    if (p.bytes.empty()) {
                        ::shutdown(d->to, SHUT_WR);
                        d->delivered = true;
                        d->queue.pop_front();
                        changed = true;
                        continue;
                    }
                    const ssize_t n = ::send(d->to, p.bytes.data() + p.done, p.bytes.size() - p.done, MSG_NOSIGNAL);
                    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                        d->blocked = true;
                        changed = true;
                        break;
                    }
                    if (n < 0) {
                        c->dead = true;
                        break;
                    }
                    p.done += size_t(n);
                    d->queued -= size_t(n);
                    if (p.done == p.bytes.size())
                        d->queue.pop_front();
                    changed = true;
                }
            }
            if (c->up.delivered && c->down.delivered)
                c->dead = true;
            if (changed && !c->dead)
                watch(*c);
        }
    }

    void reap()
    {
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            if (!(*it)->dead) {
                ++it;
                continue;
            }
            ::close((*it)->up.from);
            ::close((*it)->down.from);
            m_ends.erase(it->get());
            it = m_connections.erase(it);
        }
    }

    void armTimer()
    {
        Clock::time_point next = Clock::time_point::max();
        for (auto &c : m_connections)
            for (Direction *d : {&c->up, &c->down})
                if (!d->blocked && !d->queue.empty())
                    next = std::min(next, d->queue.front().due);
        itimerspec spec{};
        if (next != Clock::time_point::max()) {
            // steady_clock is CLOCK_MONOTONIC on Linux.
            const auto ns = std::chrono::duration_cast<Nanos>(next.time_since_epoch()).count();
            spec.it_value.tv_sec = std::max<long long>(0, ns / 1000000000);
            spec.it_value.tv_nsec = ns % 1000000000;
            if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0)
                spec.it_value.tv_nsec = 1;
        }
        ::timerfd_settime(m_timer, TFD_TIMER_ABSTIME, &spec, nullptr);
    }

    int m_listen;
    sockaddr_in m_target;
    bool m_bindSource;
    sockaddr_in m_source;
    Link m_link;
    int m_epoll = -1;
    int m_timer = -1;
    std::vector<std::unique_ptr<Connection>> m_connections;
    std::unordered_map<Connection *, std::pair<Endpoint, Endpoint>> m_ends;
    size_t m_total = 0, m_most = 0;
};

} // namespace

int main(int argc, char **argv)
{
    std::string listen, target, source;
    long long delayUs = 0;
    double rateMbit = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--listen")
            listen = argv[i + 1];
        else if (key == "--target")
            target = argv[i + 1];
        else if (key == "--source")
            source = argv[i + 1];
        else if (key == "--delay-us")
            delayUs = std::atoll(argv[i + 1]);
        else if (key == "--rate-mbit")
            rateMbit = std::atof(argv[i + 1]);
    }
    sockaddr_in listenAddr{}, targetAddr{}, sourceAddr{};
    if (!parseAddress(listen, listenAddr) || !parseAddress(target, targetAddr)
        || (!source.empty() && !parseAddress(source + ":0", sourceAddr))) {
        std::fprintf(stderr, "usage: %s --listen ADDR:PORT --target ADDR:PORT [--source ADDR] "
                             "[--delay-us N] [--rate-mbit N]\n", argv[0]);
        return 2;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&listenAddr), sizeof listenAddr) != 0 || ::listen(fd, 128) != 0) {
        std::perror("delayline: listen");
        return 1;
    }
    socklen_t len = sizeof listenAddr;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&listenAddr), &len);
    // Deliveries are due to the microsecond; the default slack of 50 us
    // per timer would add to every hop.
    ::prctl(PR_SET_TIMERSLACK, 1UL);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    std::signal(SIGPIPE, SIG_IGN);
    Link link;
    link.delay = std::chrono::microseconds(delayUs);
    link.bytesPerNs = rateMbit > 0 ? rateMbit * 1e6 / 8 / 1e9 : 0;
    char text[INET_ADDRSTRLEN];
    ::inet_ntop(AF_INET, &listenAddr.sin_addr, text, sizeof text);
    std::printf("listening %s %d\n", text, ntohs(listenAddr.sin_port));
    std::fflush(stdout);
    DelayLine line(fd, targetAddr, !source.empty(), sourceAddr, link);
    line.run();
    return 0;
}
