#include "protocol/server.h"

#include "core/config.h"
#include "core/exception.h"
#include "core/log.h"
#include "core/mainthread.h"
#include "protocol/commandhandlerbuilder.h"
#include "protocol/packet.h"
#include "protocol/peeruser.h"
#include "protocol/socketio.h"

#include <QtEndian>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

[[noreturn]] void startFailed(int fd)
{
    if (fd >= 0)
        ::close(fd);
    throw TQException(QStringLiteral("start server failed."),
                      QStringLiteral("データ交換サーバが起動できません。\n"
                                     "他のユーザーがヴェルモラを実行中の場合は終了してください。"));
}

QString peerAddress(const sockaddr_in &addr)
{
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
    return QString::fromLatin1(text);
}

// Reads one packet into buffer (only its own bytes are ever looked at);
// its length, or 0 when the connection must end.
qsizetype readPacket(int fd, QByteArray &buffer, const std::atomic<bool> *stopFlag, const QString &fromIP,
                     TQServer::Clock::time_point conversationEnd, int packetMs)
{
    char *p = buffer.data();
    TQSocketIO::ReadLimits limits{TQServer::receiveTimeoutMs(), 30, conversationEnd};
    if (packetMs > 0)
        limits.deadline = std::min(conversationEnd, TQServer::Clock::now() + std::chrono::milliseconds(packetMs));
    if (!TQSocketIO::readExactly(fd, p, TQPacket::HeaderSize, stopFlag, limits))
        return 0;
    const auto size = qFromLittleEndian<quint32>(p + 4);
    if (size > TQPacket::MaxDataSize) {
        TQLog::error(QStringLiteral("packet too large, connection closed: fromIP=%1 cmd=%2 size=%3")
                         .arg(fromIP, QString::number(quint8(p[2])), QString::number(size)));
        return 0;
    }
    if (!TQSocketIO::readExactly(fd, p + TQPacket::HeaderSize, size, stopFlag, limits))
        return 0;
    return TQPacket::HeaderSize + size;
}

} // namespace

TQServer::~TQServer() { stop(); }

int TQServer::receiveTimeoutMs() { return TQConfig::protocolTimeoutMs(ReceiveTimeoutMs); }

void TQServer::startWithPort(int port)
{
    stop();
    stopFlag = false;
    m_port = port;
    m_limits = m_requested;
    m_limits.workers = std::max(1, m_limits.workers);
    m_limits.perPeer = std::clamp(m_limits.perPeer, 1, m_limits.workers);
    if (m_limits.packetMs <= 0)
        m_limits.packetMs = TQConfig::protocolTimeoutMs(PacketLimitMs);
    if (m_limits.conversationMs <= 0)
        m_limits.conversationMs = TQConfig::protocolTimeoutMs(ConversationLimitMs);

    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(port));
    const QByteArray bindAddress = TQConfig::bindAddress().toLatin1();
    // SO_REUSEADDR only lets a restarted server take the port while the
    // connections it closed last time sit in TIME_WAIT; on Linux it never lets
    // two listeners share the port, so a second instance still fails here.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int reuse = 1;
    if (fd >= 0)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    // The backlog holds the connections that come while the accept loop
    // waits for room in its queue: several members each with several
    // conversations opened ahead.
    if (fd < 0 || port < 0 || port > 65535 || ::inet_pton(AF_INET, bindAddress.constData(), &addr.sin_addr) != 1
        || ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, ListenBacklog) != 0)
        startFailed(fd);

    socklen_t len = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        m_port = ntohs(addr.sin_port);
    serverSocket = fd;
    TQLog::debug(QStringLiteral("Ready to accept."));
    m_thread = std::thread([this] { beginAccept(); });
}

void TQServer::closeWaiting()
{
    for (const Waiting &w : m_waiting)
        ::close(w.fd);
    m_waiting.clear();
    m_queuedOf.clear();
}

void TQServer::stop()
{
    stopFlag = true;
    if (serverSocket >= 0)
        ::shutdown(serverSocket, SHUT_RDWR); // wakes the pending accept
    {
        std::lock_guard l(m_lock);
        // Wakes every read and send in progress; the workers close them.
        for (const int fd : m_servedSockets)
            ::shutdown(fd, SHUT_RDWR);
        closeWaiting();
    }
    m_changed.notify_all();
    // A handler may be handing a message to the windows: the joins keep the
    // main thread's events served, so it never waits for itself. The accept
    // loop goes first: after it nobody adds a worker or a waiting connection.
    TQMainThread::join(m_thread);
    {
        std::lock_guard l(m_lock);
        closeWaiting();
    }
    m_changed.notify_all();
    for (std::thread &worker : m_workers)
        TQMainThread::join(worker);
    {
        std::lock_guard l(m_lock);
        m_workers.clear();
        m_idle = 0;
        m_served.clear();
    }
    if (serverSocket >= 0) {
        ::close(serverSocket);
        serverSocket = -1;
    }
}

void TQServer::beginAccept()
{
    while (!stopFlag) {
        {
            // No room in the queue: the rest wait in the kernel's backlog.
            std::unique_lock l(m_lock);
            m_changed.wait(l, [this] { return stopFlag || qsizetype(m_waiting.size()) < m_limits.queued; });
        }
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        const int fd = ::accept4(serverSocket, reinterpret_cast<sockaddr *>(&peer), &len, SOCK_CLOEXEC);
        if (fd < 0) {
            if (!stopFlag && (errno == EINTR || errno == ECONNABORTED || errno == EPROTO))
                continue; // that one connection went away before we took it
            if (!stopFlag && (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)) {
                // Out of descriptors for now: the conversations being served
                // give theirs back; the peer waits in the backlog meanwhile.
                std::unique_lock l(m_lock);
                m_changed.wait_for(l, std::chrono::milliseconds(50), [this] { return bool(stopFlag); });
                continue;
            }
            break;
        }
        if (!TQSocketIO::setReceiveTimeout(fd, receiveTimeoutMs())) {
            ::close(fd);
            continue;
        }
        TQSocketIO::setSendTimeout(fd, TQConfig::protocolTimeoutMs(SendTimeoutMs));
        TQSocketIO::setNoDelay(fd);

        Waiting w{fd, ntohl(peer.sin_addr.s_addr), peerAddress(peer)};
        std::lock_guard l(m_lock);
        if (stopFlag) {
            ::close(fd);
            break;
        }
        int &queued = m_queuedOf[w.peer];
        if (queued >= m_limits.queuedPerPeer) {
            // No member opens that many conversations at once.
            TQLog::error(QStringLiteral("too many connections waiting, connection closed: fromIP=%1").arg(w.fromIP));
            ::close(fd);
            continue;
        }
        ++queued;
        m_waiting.push_back(std::move(w));
        // One worker for each connection that no idle one will take
        // (some of them may wait for their peer's other conversations).
        if (qsizetype(m_waiting.size()) > m_idle && int(m_workers.size()) < m_limits.workers) {
            ++m_idle; // counts as idle until it takes its first connection
            m_workers.emplace_back([this] { work(); });
        }
        m_changed.notify_all();
    }
}

bool TQServer::takeServable(Waiting &out)
{
    for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it) {
        if (m_served.value(it->peer) >= m_limits.perPeer)
            continue;
        out = std::move(*it);
        m_waiting.erase(it);
        if (--m_queuedOf[out.peer] <= 0)
            m_queuedOf.remove(out.peer);
        return true;
    }
    return false;
}

void TQServer::work()
{
    std::unique_lock l(m_lock);
    for (;;) {
        Waiting w;
        m_changed.wait(l, [&] { return stopFlag || takeServable(w); });
        if (stopFlag) {
            if (w.fd >= 0)
                ::close(w.fd);
            return;
        }
        --m_idle;
        ++m_served[w.peer];
        m_servedSockets.insert(w.fd);
        // Room in the queue again for the accept loop.
        m_changed.notify_all();
        l.unlock();

        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(m_limits.conversationMs);
        serveConnection(w.fd, w.fromIP, &stopFlag, end, m_limits.packetMs);

        l.lock();
        // Closed under the lock: stop() never shuts down a descriptor
        // number that another connection has taken meanwhile.
        m_servedSockets.erase(w.fd);
        ::close(w.fd);
        if (--m_served[w.peer] <= 0)
            m_served.remove(w.peer);
        ++m_idle;
        // That peer may have a connection waiting for this one.
        m_changed.notify_all();
    }
}

void TQServer::serveConnection(int fd, const QString &fromIP, const std::atomic<bool> *stopFlag,
                               Clock::time_point deadline, int packetMs)
{
    std::unique_ptr<TQCommandHandlerBase> handler;
    QByteArray buffer(TQPacket::MaxSize, Qt::Uninitialized);
    // This computer is the owner's user on 127.0.0.1; any other local user
    // that connects there is just another member.
    const bool fromSelf = fromIP == QStringLiteral("127.0.0.1") && TQPeerUser::isOwnUser(fd);
    try {
        while (!(stopFlag && *stopFlag)) {
            const qsizetype length = readPacket(fd, buffer, stopFlag, fromIP, deadline, packetMs);
            if (length == 0) {
                if (Clock::now() >= deadline)
                    TQLog::info(QStringLiteral("conversation time limit reached, connection closed: fromIP=%1")
                                    .arg(fromIP));
                return;
            }
            // The handler sees exactly the packet, pointing into the buffer.
            const QByteArray packet = QByteArray::fromRawData(buffer.constData(), length);
            if (!handler) {
                handler = TQCommandHandlerBuilder::createHandler(packet, fromIP);
                if (!handler) {
                    TQLog::error(QStringLiteral("unknown command."));
                    return;
                }
                handler->setFromSelf(fromSelf);
            }
            const TQPacket *reply = handler->handle(packet);
            if (!reply)
                return;
            if (!TQSocketIO::sendPacket(fd, *reply)) {
                TQLog::error(QStringLiteral("socket send error:fromIP=%1 cmd=%2")
                                 .arg(fromIP, QString::number(handler->commandType())));
                return;
            }
        }
    } catch (const TQException &e) {
        TQLog::error(QStringLiteral("exception at server: %1").arg(e.description()));
    } catch (const std::exception &e) {
        TQLog::error(QStringLiteral("exception at server: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}
