#pragma once

// Raw-socket peers and a scriptable handler for the protocol tests: the
// real server and the real command engine talk to these on loopback.

#include "protocol/commandhandlerbase.h"
#include "protocol/packet.h"

#include "protocol/commandhandlerbuilder.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace peers {

inline QByteArray packet(quint8 cmd, quint8 phase, const QByteArray &payload = {});
inline QByteArray header(char f1, char f2, quint8 cmd, quint8 phase, quint32 size);

// A bare client socket.
class RawClient
{
public:
    // source: the loopback address the client calls from (none: the
    // kernel's choice), so that one test can be several members.
    explicit RawClient(int port, const char *address = "127.0.0.1", const char *source = nullptr);
    ~RawClient();
    bool connected() const { return m_fd >= 0; }
    bool send(const QByteArray &bytes);
    // Exactly n bytes within the limit.
    bool read(qsizetype n, QByteArray &out, std::chrono::milliseconds limit = std::chrono::seconds(5));
    // One whole packet within the limit.
    bool readPacket(QByteArray &out, std::chrono::milliseconds limit = std::chrono::seconds(5));
    // True when the peer closed (end of stream or reset) within the limit
    // without sending anything first.
    bool waitClosed(std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Nothing arrived (and no close) within the limit.
    bool staysQuiet(std::chrono::milliseconds limit);
    void close();
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
};

// A listening socket on 127.0.0.1 whose single accepted connection is given
// to a script on a thread this object owns and joins.
class RawServer
{
public:
    explicit RawServer(std::function<void(int fd)> script);
    ~RawServer();
    int port() const { return m_port; }
    bool accepted() const { return m_accepted; }

private:
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_accepted{false};
    std::thread m_thread;
};

// Reads one packet from fd within the limit (true on success).
inline bool readPacketFrom(int fd, QByteArray &out, std::chrono::milliseconds limit = std::chrono::seconds(5));

// What the scripted handler saw, shared with the test.
struct HandlerRecord
{
    std::mutex lock;
    QList<QByteArray> requests; // whole packets, in order
    std::atomic<int> finishes{0};
    std::atomic<int> handlersMade{0};
    std::atomic<int> handlersGone{0};
};

// A handler whose replies a test decides: reply(request packet, handler)
// is called for phases 1 and 2 and sets the response through the helpers.
class ScriptedHandler : public TQCommandHandlerBase
{
public:
    using Script = std::function<void(const TQPacket &request, ScriptedHandler &self)>;
    ScriptedHandler(const QString &fromIP, quint8 type, HandlerRecord *record, Script script);
    ~ScriptedHandler() override;

    void execSub1(const QByteArray &data) override;
    void execSub2() override { m_script(m_RequestPacket, *this); }
    void execSub3() override { m_script(m_RequestPacket, *this); }
    void execSub4() override { ++m_record->finishes; }

    void replyWith(quint8 phase, const QByteArray &payload);
    void replyError(quint8 code) { makeResponseError(code); }
    int packetsSeen() const { return m_packets; }

private:
    HandlerRecord *m_record;
    Script m_script;
    int m_packets = 0;
};

// Installs a test factory serving `types` with scripted handlers for the
// lifetime of this object.
class ScriptedHandlers
{
public:
    ScriptedHandlers(ScriptedHandler::Script script, QList<quint8> types = {1});
    ~ScriptedHandlers();
    HandlerRecord record;
};


inline QByteArray header(char f1, char f2, quint8 cmd, quint8 phase, quint32 size)
{
    QByteArray h(8, '\0');
    h[0] = f1;
    h[1] = f2;
    h[2] = char(cmd);
    h[3] = char(phase);
    qToLittleEndian<quint32>(size, h.data() + 4);
    return h;
}

inline QByteArray packet(quint8 cmd, quint8 phase, const QByteArray &payload)
{
    return header('H', 'B', cmd, phase, quint32(payload.size())) + payload;
}

// Reads n bytes from fd within the limit; false on close, error or time-out.
inline bool readFrom(int fd, qsizetype n, QByteArray &out, std::chrono::milliseconds limit)
{
    out.clear();
    const auto end = std::chrono::steady_clock::now() + limit;
    while (out.size() < n) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(left.count())) <= 0)
            continue;
        char buf[65536];
        const ssize_t got = ::recv(fd, buf, size_t(std::min<qsizetype>(n - out.size(), sizeof buf)), 0);
        if (got <= 0)
            return false;
        out.append(buf, got);
    }
    return true;
}

inline bool readPacketFrom(int fd, QByteArray &out, std::chrono::milliseconds limit)
{
    QByteArray head, body;
    if (!readFrom(fd, 8, head, limit))
        return false;
    const auto size = qFromLittleEndian<quint32>(head.constData() + 4);
    if (!readFrom(fd, size, body, limit))
        return false;
    out = head + body;
    return true;
}

inline RawClient::RawClient(int port, const char *address, const char *source)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (source) {
        sockaddr_in s{};
        s.sin_family = AF_INET;
        ::inet_pton(AF_INET, source, &s.sin_addr);
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&s), sizeof s) != 0) {
            close();
            return;
        }
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    ::inet_pton(AF_INET, address, &a.sin_addr);
    if (::connect(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
        close();
}

inline RawClient::~RawClient() { close(); }

inline void RawClient::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

inline bool RawClient::send(const QByteArray &bytes)
{
    return ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
}

inline bool RawClient::read(qsizetype n, QByteArray &out, std::chrono::milliseconds limit)
{
    return readFrom(m_fd, n, out, limit);
}

inline bool RawClient::readPacket(QByteArray &out, std::chrono::milliseconds limit)
{
    return readPacketFrom(m_fd, out, limit);
}

inline bool RawClient::waitClosed(std::chrono::milliseconds limit)
{
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, int(limit.count())) <= 0)
        return false;
    char c;
    return ::recv(m_fd, &c, 1, MSG_DONTWAIT) <= 0;
}

inline bool RawClient::staysQuiet(std::chrono::milliseconds limit)
{
    pollfd p{m_fd, POLLIN, 0};
    return ::poll(&p, 1, int(limit.count())) == 0;
}

inline RawServer::RawServer(std::function<void(int fd)> script)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(m_listen, 5);
    socklen_t len = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this, script = std::move(script)] {
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            return;
        m_accepted = true;
        script(fd);
        ::close(fd);
    });
}

inline RawServer::~RawServer()
{
    ::shutdown(m_listen, SHUT_RDWR);
    m_thread.join();
    ::close(m_listen);
}

inline ScriptedHandler::ScriptedHandler(const QString &fromIP, quint8 type, HandlerRecord *record, Script script)
    : TQCommandHandlerBase(fromIP), m_record(record), m_script(std::move(script))
{
    m_uCommandType = type;
    ++m_record->handlersMade;
}

inline ScriptedHandler::~ScriptedHandler() { ++m_record->handlersGone; }

inline void ScriptedHandler::execSub1(const QByteArray &data)
{
    TQCommandHandlerBase::execSub1(data);
    ++m_packets;
    std::lock_guard locker(m_record->lock);
    m_record->requests << QByteArray(data.constData(), data.size());
}

inline void ScriptedHandler::replyWith(quint8 phase, const QByteArray &payload)
{
    m_pResponseData = payload;
    m_ResponsePacket.setUPhaseType(phase);
    m_ResponsePacket.setPayload(m_pResponseData);
}

inline ScriptedHandlers::ScriptedHandlers(ScriptedHandler::Script script, QList<quint8> types)
{
    TQCommandHandlerBuilder::setTestFactory(
        [this, script = std::move(script), types](quint8 type, const QString &ip) -> std::unique_ptr<TQCommandHandlerBase> {
            if (!types.contains(type))
                return nullptr;
            return std::make_unique<ScriptedHandler>(ip, type, &record, script);
        });
}

inline ScriptedHandlers::~ScriptedHandlers() { TQCommandHandlerBuilder::setTestFactory({}); }

} // namespace peers
