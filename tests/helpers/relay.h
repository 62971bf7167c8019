#pragma once

// A stand-in on loopback between clients and one member: every
// conversation is passed on to the member unchanged, from an address of
// its own (so that the member judges it as another member's), unless a
// script answers the conversation's first packet itself, as a member with
// other software or a full disk would. It counts what clients send, and it
// can hold every conversation still at a chosen moment, so that a test can
// kill either side right there.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtEndian>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class TestRelay
{
public:
    // The whole reply packet to send instead of the member, or nothing to
    // pass the conversation on.
    using Script = std::function<std::optional<QByteArray>(quint8 type, const QByteArray &payload)>;

    TestRelay(const QString &memberAddress, int memberPort, const QString &fromAddress = QStringLiteral("127.0.0.5"))
        : m_member(memberAddress), m_memberPort(memberPort), m_from(fromAddress)
    {
    }
    ~TestRelay() { stop(); }

    // Listens on address (port 0: any free port, else that one, as the
    // sharing port every member shares); true when it does.
    bool listen(const QString &address = QStringLiteral("127.0.0.4"), int port = 0)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = addressOf(address, port);
        socklen_t len = sizeof a;
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0
            || ::listen(m_listen, m_backlog > 0 ? m_backlog : 16) != 0
            || ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return false;
        m_port = ntohs(a.sin_port);
        m_address = address;
        if (m_backlog == 0)
            m_acceptor = std::thread([this] { acceptLoop(); });
        if (m_serial)
            m_turns = std::thread([this] { serialLoop(); });
        return true;
    }
    // Before listen(): one conversation at a time, in the order they
    // connected, as a member whose server takes one connection at a time
    // does; the others wait their turn, connected and unanswered. Each turn
    // begins after turnDelay.
    //
    // With a backlog, a connection is only accepted once the one before it
    // is over, as such a server does, and the kernel's listen backlog of
    // that size holds the others: past it, the kernel drops what arrives
    // and the caller waits for its second try, a second or more.
    void serveOneAtATime(std::chrono::milliseconds turnDelay = {}, int backlog = 0)
    {
        m_serial = true;
        m_turnDelay = turnDelay;
        m_backlog = backlog;
    }
    // The most conversations open at once, those waiting their turn included.
    int mostAtOnce() const { return m_mostOpen; }
    int port() const { return m_port; }
    QString address() const { return m_address; }

    void setScript(Script script)
    {
        std::lock_guard l(m_lock);
        m_script = std::move(script);
    }
    // Holds everything still once clients have sent this many bytes, until release().
    void holdAfterClientBytes(qint64 bytes)
    {
        std::lock_guard l(m_lock);
        m_holdAfter = bytes;
    }
    // Holds the nth conversation (from 1, counted from now) of a command
    // type before it reaches the member, until release().
    void holdAtConversation(quint8 type, int nth)
    {
        std::lock_guard l(m_lock);
        m_holdType = type;
        m_holdNth = nth;
        m_held = false;
        m_released = false;
    }
    bool held() const
    {
        std::lock_guard l(m_lock);
        return m_held;
    }
    bool waitHeld(std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        std::unique_lock l(m_lock);
        return m_wake.wait_for(l, limit, [this] { return m_held; });
    }
    void release()
    {
        {
            std::lock_guard l(m_lock);
            m_released = true;
        }
        m_wake.notify_all();
    }

    qint64 clientBytes() const { return m_clientBytes; }
    // The command type of every conversation so far, in order.
    QList<quint8> conversations() const
    {
        std::lock_guard l(m_lock);
        return m_types;
    }

    void stop()
    {
        if (m_stop.exchange(true))
            return;
        release();
        if (m_acceptor.joinable())
            m_acceptor.join();
        if (m_turns.joinable())
            m_turns.join();
        for (const int fd : m_waiting)
            ::close(fd);
        m_waiting.clear();
        std::vector<std::thread> workers;
        {
            std::lock_guard l(m_lock);
            workers.swap(m_workers);
        }
        for (auto &t : workers)
            t.join();
        if (m_listen >= 0)
            ::close(m_listen);
        m_listen = -1;
    }

private:
    static sockaddr_in addressOf(const QString &address, int port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(port));
        ::inet_pton(AF_INET, address.toLatin1().constData(), &a.sin_addr);
        return a;
    }

    void acceptLoop()
    {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            std::lock_guard l(m_lock);
            const int open = ++m_open;
            if (open > m_mostOpen)
                m_mostOpen = open;
            if (m_serial) {
                m_waiting.push_back(client);
                m_wake.notify_all();
                continue;
            }
            m_workers.emplace_back([this, client] {
                serve(client);
                ::close(client);
                --m_open;
            });
        }
    }
    void serialLoop()
    {
        for (;;) {
            int client = -1;
            if (m_backlog > 0) {
                pollfd p{m_listen, POLLIN, 0};
                if (m_stop)
                    return;
                if (::poll(&p, 1, 20) <= 0 || (client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC)) < 0)
                    continue;
                ++m_open;
            } else {
                std::unique_lock l(m_lock);
                m_wake.wait_for(l, std::chrono::milliseconds(20), [this] { return m_stop || !m_waiting.empty(); });
                if (m_stop)
                    return;
                if (m_waiting.empty())
                    continue;
                client = m_waiting.front();
                m_waiting.pop_front();
            }
            std::this_thread::sleep_for(m_turnDelay);
            serve(client);
            ::close(client);
            --m_open;
        }
    }

    // Exactly n bytes, unless the peer goes or the relay stops.
    bool readExactly(int fd, qsizetype n, QByteArray &out)
    {
        out.clear();
        while (out.size() < n && !m_stop) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char buffer[65536];
            const ssize_t got = ::recv(fd, buffer, size_t(qMin<qsizetype>(n - out.size(), sizeof buffer)), 0);
            if (got <= 0)
                return false;
            out.append(buffer, got);
        }
        return out.size() == n;
    }
    bool readPacket(int fd, QByteArray &packet)
    {
        QByteArray head;
        QByteArray body;
        if (!readExactly(fd, 8, head) || !readExactly(fd, qFromLittleEndian<quint32>(head.constData() + 4), body))
            return false;
        packet = head + body;
        return true;
    }
    static bool sendAll(int fd, const char *data, qsizetype n)
    {
        while (n > 0) {
            const ssize_t sent = ::send(fd, data, size_t(n), MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            data += sent;
            n -= sent;
        }
        return true;
    }

    static bool gone(int fd)
    {
        pollfd p{fd, POLLIN, 0};
        char byte;
        return ::poll(&p, 1, 0) > 0 && ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
    }

    // Waits while held; false when the relay stops meanwhile.
    bool holdHere(std::unique_lock<std::mutex> &l)
    {
        m_held = true;
        m_wake.notify_all();
        m_wake.wait(l, [this] { return m_released || m_stop; });
        return !m_stop;
    }

    void countAndMaybeHold(qint64 bytes)
    {
        const qint64 total = m_clientBytes += bytes;
        std::unique_lock l(m_lock);
        if (m_holdAfter > 0 && total >= m_holdAfter && !m_released)
            holdHere(l);
    }

    void serve(int client)
    {
        QByteArray first;
        if (!readPacket(client, first))
            return;
        const auto type = quint8(first[2]);
        std::optional<QByteArray> scripted;
        {
            std::unique_lock l(m_lock);
            m_types << type;
            if (m_script)
                scripted = m_script(type, first.mid(8));
            if (type == m_holdType && --m_holdNth == 0 && !holdHere(l))
                return;
        }
        // A client killed while held never gets its request carried out.
        if (gone(client))
            return;
        if (scripted) {
            QByteArray finish;
            if (sendAll(client, scripted->constData(), scripted->size()))
                readPacket(client, finish);
            return;
        }
        countAndMaybeHold(first.size());
        const int member = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in from = addressOf(m_from, 0);
        sockaddr_in to = addressOf(m_member, m_memberPort);
        if (member < 0 || ::bind(member, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0
            || ::connect(member, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0
            || !sendAll(member, first.constData(), first.size())) {
            if (member >= 0)
                ::close(member);
            return;
        }
        pollfd fds[2] = {{client, POLLIN, 0}, {member, POLLIN, 0}};
        char buffer[65536];
        while (!m_stop) {
            if (::poll(fds, 2, 20) <= 0)
                continue;
            bool over = false;
            for (int i = 0; i < 2 && !over; ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t got = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
                over = got <= 0 || !sendAll(fds[1 - i].fd, buffer, got);
                if (!over && i == 0)
                    countAndMaybeHold(got);
            }
            if (over)
                break;
        }
        ::close(member);
    }

    QString m_member;
    int m_memberPort;
    QString m_from;
    QString m_address;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_clientBytes{0};
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    Script m_script;
    qint64 m_holdAfter = 0;
    int m_holdType = -1;
    int m_holdNth = 0;
    bool m_held = false;
    bool m_released = false;
    QList<quint8> m_types;
    std::vector<std::thread> m_workers;
    std::thread m_acceptor;
    bool m_serial = false;
    int m_backlog = 0; // serial: the kernel's backlog holds those waiting
    std::chrono::milliseconds m_turnDelay{0};
    std::deque<int> m_waiting; // connected, waiting their turn (serial)
    std::thread m_turns;
    std::atomic<int> m_open{0};
    std::atomic<int> m_mostOpen{0};
};

// A member's reply packet.
inline QByteArray relayReply(quint8 type, quint8 phase, const QByteArray &payload = {})
{
    QByteArray h(8, '\0');
    h[0] = 'H';
    h[1] = 'B';
    h[2] = char(type);
    h[3] = char(phase);
    qToLittleEndian<quint32>(quint32(payload.size()), h.data() + 4);
    return h + payload;
}
