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
                      QT_TRANSLATE_NOOP("core", "データ交換サーバが起動できません。\n"
                                     "他のユーザーがヴェルモラを実行中の場合は終了してください。"));
}

QString peerAddress(const sockaddr_in &addr)
{
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
    return QString::fromLatin1(text);
}

enum class Ended { Read, Closed, FirstPacketLate, TooSlow, Refused };

// Reads one packet into buffer (only its own bytes are ever looked at);
// its length, or 0 when the connection must end (why in `ended`). credit
// is the conversation's waiting still to spend (TQServer's class comment).
qsizetype readPacket(int fd, QByteArray &buffer, const std::atomic<bool> *stopFlag, const QString &fromIP,
                     const TQServer::ConversationLimits &bounds, bool first, double &creditMs, Ended &ended)
{
    using namespace std::chrono;
    using Clock = TQServer::Clock;
    char *p = buffer.data();
    const Clock::time_point start = Clock::now();
    const int receiveMs = bounds.receiveMs > 0 ? bounds.receiveMs : TQServer::receiveTimeoutMs();
    Clock::time_point deadline = bounds.end;
    if (bounds.packetMs > 0)
        deadline = std::min(deadline, start + milliseconds(bounds.packetMs));
    Clock::time_point firstBy = Clock::time_point::max();
    if (first && bounds.firstPacketBy != Clock::time_point::max())
        // A connection that waited its turn past the limit still gets its
        // packet taken when it is already here.
        firstBy = std::max(bounds.firstPacketBy, start + milliseconds(50));
    const bool paced = bounds.windowMs > 0;
    const auto paceBy = [&](double extraMs) {
        return paced ? start + duration_cast<Clock::duration>(duration<double, std::milli>(creditMs + extraMs))
                     : Clock::time_point::max();
    };
    const auto readUntil = [&](char *at, qsizetype n, Clock::time_point paceEnd) {
        const Clock::time_point until = std::min({deadline, firstBy, paceEnd});
        TQSocketIO::ReadLimits limits{receiveMs, 30, until};
        if (TQSocketIO::readExactly(fd, at, n, stopFlag, limits))
            return true;
        const Clock::time_point now = Clock::now();
        if (now < until)
            ended = Ended::Closed; // silence, a close, an error or a stop
        else if (until == firstBy && firstBy < deadline)
            ended = Ended::FirstPacketLate;
        else if (until == paceEnd && paceEnd < deadline)
            ended = Ended::TooSlow;
        else
            ended = Ended::Closed;
        return false;
    };
    if (!readUntil(p, TQPacket::HeaderSize, paceBy(0)))
        return 0;
    const auto size = qFromLittleEndian<quint32>(p + 4);
    if (size > TQPacket::MaxDataSize) {
        TQLog::error(QStringLiteral("packet too large, connection closed: fromIP=%1 cmd=%2 size=%3")
                         .arg(fromIP, QString::number(quint8(p[2])), QString::number(size)));
        ended = Ended::Refused;
        return 0;
    }
    // The payload may take the time it needs at the paced rate.
    const double payloadMs = paced && bounds.bytesPerSecond > 0 ? 1000.0 * size / bounds.bytesPerSecond : 0;
    if (!readUntil(p + TQPacket::HeaderSize, size, paceBy(payloadMs)))
        return 0;
    if (paced) {
        const double spent = duration<double, std::milli>(Clock::now() - start).count();
        creditMs = std::min<double>(bounds.windowMs, creditMs - spent + payloadMs + bounds.packetCreditMs);
    }
    ended = Ended::Read;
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
    if (m_limits.firstPacketMs <= 0)
        m_limits.firstPacketMs = TQConfig::protocolTimeoutMs(FirstPacketLimitMs);
    if (m_limits.windowMs <= 0)
        m_limits.windowMs = TQConfig::protocolTimeoutMs(WindowMs);
    if (m_limits.packetCreditMs <= 0)
        m_limits.packetCreditMs = TQConfig::protocolTimeoutMs(PacketCreditMs);
    m_limits.bytesPerSecond = std::max(1, m_limits.bytesPerSecond);
    m_limits.reserved = std::clamp(m_limits.reserved, 0, m_limits.workers / 4);
    m_limits.queuedPerPeer = std::max(1, m_limits.queuedPerPeer);
    m_limits.queued = std::max(1, m_limits.queued);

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
    // Set once here, the accepted connections take them over from the
    // listening socket instead of a call each. (Not the receive time-out:
    // on a listening socket it bounds the wait in accept.)
    const int sendMs = TQConfig::protocolTimeoutMs(SendTimeoutMs);
    m_listenSendMs = TQSocketIO::setSendTimeout(fd, sendMs) ? sendMs : -1;
    m_listenNoDelay = TQSocketIO::setNoDelay(fd);
    serverSocket = fd;
    TQLog::debug(QStringLiteral("Ready to accept."));
    m_thread = std::thread([this] { beginAccept(); });
}

void TQServer::closeWaiting()
{
    for (Peer &peer : m_peers)
        for (const Waiting &w : peer.waiting)
            ::close(w.fd);
    for (auto it = m_peers.begin(); it != m_peers.end();) {
        it->waiting.clear();
        it = it->served > 0 ? std::next(it) : m_peers.erase(it);
    }
    m_turns.clear();
    m_waitingCount = 0;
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
        for (auto &worker : m_workers)
            worker->wake.notify_one();
    }
    // A handler may be handing a message to the windows: the joins keep the
    // main thread's events served, so it never waits for itself. The accept
    // loop goes first: after it nobody adds a worker or a waiting connection.
    TQMainThread::join(m_thread);
    {
        std::lock_guard l(m_lock);
        closeWaiting();
        for (auto &worker : m_workers)
            worker->wake.notify_one();
    }
    for (auto &worker : m_workers)
        TQMainThread::join(worker->thread);
    {
        std::lock_guard l(m_lock);
        m_workers.clear();
        m_idle.clear();
        m_peers.clear();
        m_servedCount = 0;
    }
    if (serverSocket >= 0) {
        ::close(serverSocket);
        serverSocket = -1;
    }
}

void TQServer::beginAccept()
{
    while (!stopFlag) {
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        const int fd = ::accept4(serverSocket, reinterpret_cast<sockaddr *>(&peer), &len, SOCK_CLOEXEC);
        if (fd < 0) {
            if (!stopFlag && (errno == EINTR || errno == ECONNABORTED || errno == EPROTO))
                continue; // that one connection went away before we took it
            if (!stopFlag && (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)) {
                // Out of descriptors for now: the conversations being served
                // give theirs back; the peer waits in the backlog meanwhile.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            break;
        }
        if (!TQSocketIO::setReceiveTimeout(fd, receiveTimeoutMs())) {
            ::close(fd);
            continue;
        }
        // What the listening socket did not hand down (or a time-out
        // configured since) is set on the connection itself.
        const int sendMs = TQConfig::protocolTimeoutMs(SendTimeoutMs);
        if (sendMs != m_listenSendMs)
            TQSocketIO::setSendTimeout(fd, sendMs);
        if (!m_listenNoDelay)
            TQSocketIO::setNoDelay(fd);

        Waiting w{fd, ntohl(peer.sin_addr.s_addr), peerAddress(peer), Clock::now()};
        std::lock_guard l(m_lock);
        if (stopFlag) {
            ::close(fd);
            break;
        }
        enqueue(std::move(w));
        dispatch();
    }
}

void TQServer::enqueue(Waiting w)
{
    Peer &peer = m_peers[w.peer];
    if (qsizetype(peer.waiting.size()) >= m_limits.queuedPerPeer) {
        // No member opens that many conversations at once.
        TQLog::error(QStringLiteral("too many connections waiting, connection closed: fromIP=%1").arg(w.fromIP));
        ::close(w.fd);
        if (peer.served == 0 && peer.waiting.empty())
            m_peers.remove(w.peer);
        return;
    }
    if (m_waitingCount >= m_limits.queued) {
        // Full: the address with the most waiting gives up its oldest, as
        // long as that is more than this one has; a few addresses never
        // keep everybody else out.
        quint32 most = 0;
        qsizetype mostWaiting = 0;
        for (const quint32 address : m_turns) {
            const qsizetype n = m_peers.value(address).waiting.size();
            if (n > mostWaiting) {
                most = address;
                mostWaiting = n;
            }
        }
        Peer &own = m_peers[w.peer];
        if (mostWaiting <= qsizetype(own.waiting.size()) + 1) {
            TQLog::error(QStringLiteral("too many connections waiting, connection closed: fromIP=%1").arg(w.fromIP));
            ::close(w.fd);
            if (own.served == 0 && own.waiting.empty())
                m_peers.remove(w.peer);
            return;
        }
        Peer &hog = m_peers[most];
        TQLog::error(QStringLiteral("too many connections waiting, connection closed: fromIP=%1")
                         .arg(hog.waiting.front().fromIP));
        ::close(hog.waiting.front().fd);
        hog.waiting.pop_front();
        --m_waitingCount;
        if (hog.waiting.empty())
            m_turns.erase(std::find(m_turns.begin(), m_turns.end(), most));
    }
    Peer &own = m_peers[w.peer];
    if (own.waiting.empty())
        m_turns.push_back(w.peer);
    own.waiting.push_back(std::move(w));
    ++m_waitingCount;
}

bool TQServer::mayServe(const Peer &peer) const
{
    if (peer.served >= m_limits.perPeer)
        return false;
    if (m_servedCount < m_limits.workers)
        return true;
    return peer.served == 0 && m_servedCount < m_limits.workers + m_limits.reserved;
}

bool TQServer::takeServable(Waiting &out)
{
    for (auto it = m_turns.begin(); it != m_turns.end(); ++it) {
        const quint32 address = *it;
        Peer &peer = m_peers[address];
        if (!mayServe(peer))
            continue;
        out = std::move(peer.waiting.front());
        peer.waiting.pop_front();
        --m_waitingCount;
        ++peer.served;
        ++m_servedCount;
        // Its next connection waits for the others' turns.
        m_turns.erase(it);
        if (!peer.waiting.empty())
            m_turns.push_back(address);
        return true;
    }
    return false;
}

void TQServer::dispatch()
{
    Waiting w;
    while (!m_idle.empty() && takeServable(w)) {
        Worker *worker = m_idle.back();
        m_idle.pop_back();
        worker->job = std::move(w);
        worker->hasJob = true;
        worker->wake.notify_one();
    }
    while (m_idle.empty() && int(m_workers.size()) < m_limits.workers + m_limits.reserved && takeServable(w)) {
        auto worker = std::make_unique<Worker>();
        worker->job = std::move(w);
        worker->hasJob = true;
        Worker *me = worker.get();
        worker->thread = std::thread([this, me] { work(me); });
        m_workers.push_back(std::move(worker));
    }
}

void TQServer::work(Worker *me)
{
    std::unique_lock l(m_lock);
    for (;;) {
        me->wake.wait(l, [&] { return stopFlag || me->hasJob; });
        if (stopFlag) {
            if (me->hasJob)
                ::close(me->job.fd);
            me->hasJob = false;
            return;
        }
        const Waiting w = std::move(me->job);
        me->hasJob = false;
        m_servedSockets.insert(w.fd);
        l.unlock();

        ConversationLimits bounds;
        bounds.end = Clock::now() + std::chrono::milliseconds(m_limits.conversationMs);
        bounds.firstPacketBy = w.accepted + std::chrono::milliseconds(m_limits.firstPacketMs);
        bounds.packetMs = m_limits.packetMs;
        bounds.windowMs = m_limits.windowMs;
        bounds.packetCreditMs = m_limits.packetCreditMs;
        bounds.bytesPerSecond = m_limits.bytesPerSecond;
        bounds.receiveMs = receiveTimeoutMs(); // once, not per packet (a look into the settings)
        serveConnection(w.fd, w.fromIP, &stopFlag, bounds);

        l.lock();
        // Closed under the lock: stop() never shuts down a descriptor
        // number that another connection has taken meanwhile.
        m_servedSockets.erase(w.fd);
        ::close(w.fd);
        --m_servedCount;
        if (auto it = m_peers.find(w.peer); it != m_peers.end() && --it->served <= 0 && it->waiting.empty())
            m_peers.erase(it);
        // The room this one made is taken here, without waking anybody.
        Waiting next;
        if (!stopFlag && takeServable(next)) {
            me->job = std::move(next);
            me->hasJob = true;
            continue;
        }
        m_idle.push_back(me);
    }
}

void TQServer::serveConnection(int fd, const QString &fromIP, const std::atomic<bool> *stopFlag)
{
    serveConnection(fd, fromIP, stopFlag, ConversationLimits());
}

void TQServer::serveConnection(int fd, const QString &fromIP, const std::atomic<bool> *stopFlag,
                               const ConversationLimits &bounds)
{
    std::unique_ptr<TQCommandHandlerBase> handler;
    QByteArray buffer(TQPacket::MaxSize, Qt::Uninitialized);
    // This computer is the owner's user on 127.0.0.1; any other local user
    // that connects there is just another member.
    const bool fromSelf = fromIP == QStringLiteral("127.0.0.1") && TQPeerUser::isOwnUser(fd);
    double creditMs = bounds.windowMs;
    try {
        while (!(stopFlag && *stopFlag)) {
            Ended ended = Ended::Read;
            const qsizetype length = readPacket(fd, buffer, stopFlag, fromIP, bounds, !handler, creditMs, ended);
            if (length == 0) {
                if (Clock::now() >= bounds.end)
                    TQLog::info(QStringLiteral("conversation time limit reached, connection closed: fromIP=%1")
                                    .arg(fromIP));
                else if (ended == Ended::FirstPacketLate)
                    TQLog::info(QStringLiteral("no first packet in time, connection closed: fromIP=%1").arg(fromIP));
                else if (ended == Ended::TooSlow)
                    TQLog::info(QStringLiteral("peer too slow, connection closed: fromIP=%1").arg(fromIP));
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
