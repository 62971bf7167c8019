#include "protocol/commandbase.h"

#include "core/config.h"
#include "core/exception.h"
#include "core/log.h"
#include "protocol/errors.h"
#include "protocol/socketio.h"

#include <QtEndian>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool setBlocking(int fd, bool blocking)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}

// True when the socket became writable within the limit.
bool waitConnected(int fd, int limitMs)
{
    pollfd p{fd, POLLOUT, 0};
    for (;;) {
        const int n = ::poll(&p, 1, limitMs);
        if (n >= 0)
            return n > 0;
        if (errno != EINTR)
            return false;
    }
}

// A member bound to one address of this computer (several members on one
// machine, each on its own loopback address) also calls from that address,
// so that its peers see who is asking.
bool bindSource(int fd)
{
    const QString address = TQConfig::bindAddress();
    sockaddr_in source{};
    source.sin_family = AF_INET;
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &source.sin_addr) != 1
        || source.sin_addr.s_addr == htonl(INADDR_ANY))
        return true;
    // The port is left to connect(), which picks it for this peer alone: a
    // port taken at bind() time must be free towards every peer, and one
    // closed a minute ago still is not (TIME_WAIT), so a copy of some ten
    // thousand small files (each one conversation or more) used up every
    // port there is and the calls after it failed.
    const int noPort = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &noPort, sizeof noPort);
    return ::bind(fd, reinterpret_cast<sockaddr *>(&source), sizeof source) == 0;
}

} // namespace

TQCommandBase::~TQCommandBase()
{
    stopConversation();
    closeSocket();
}

void TQCommandBase::stopConversation()
{
    if (!m_thread.joinable())
        return;
    m_cancel = true;
    {
        std::lock_guard locker(m_sockLock);
        if (sock >= 0)
            ::shutdown(sock, SHUT_RDWR);
    }
    joinConversation();
}

void TQCommandBase::joinConversation()
{
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void TQCommandBase::waitForEnd() { joinConversation(); }

void TQCommandBase::begin(const QString &ip, quint32 port)
{
    joinConversation();
    m_lastError = TQError::None;
    m_cancel = false;
    m_isEnd = false;
    closeSocket();
    m_szIP = ip;
    m_uPort = port;
    if (!connect()) {
        m_lastError = TQError::Failed;
        end();
        return;
    }
    if (m_waitUntilDone)
        exec();
    else
        m_thread = std::thread([this] { exec(); });
}

bool TQCommandBase::connect()
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(m_uPort));
    if (m_uPort > 65535 || ::inet_pton(AF_INET, m_szIP.toLatin1().constData(), &addr.sin_addr) != 1) {
        TQLog::error(QStringLiteral("bad member address. ip=%1 port=%2").arg(m_szIP).arg(m_uPort));
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    {
        std::lock_guard locker(m_sockLock);
        sock = fd;
    }
    if (!bindSource(fd) || !setBlocking(fd, false)) {
        closeSocket();
        return false;
    }
    const int rc = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    if (rc != 0 && errno != EINPROGRESS && errno != EINTR) {
        // Refused at once: the conversation fails at its first send (error 2).
    } else if (rc != 0 && !waitConnected(fd, connectTimeoutMs())) {
        TQLog::debug(QStringLiteral("connect timeout. ip=%1").arg(m_szIP));
        closeSocket();
        return false;
    }
    TQSocketIO::setNoDelay(fd); // only a matter of speed
    if (!setBlocking(fd, true) || !TQSocketIO::setReceiveTimeout(fd, socketTimeoutMs())
        || !TQSocketIO::setSendTimeout(fd, socketTimeoutMs())) {
        closeSocket();
        return false;
    }
    int error = 0;
    socklen_t len = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error != 0)
        TQLog::debug(QStringLiteral("connect error. ip=%1 errno=%2").arg(m_szIP).arg(error));
    return true;
}

void TQCommandBase::exec()
{
    try {
        TQPacket requestPacket;
        TQPacket responsePacket;
        QByteArray buffer(TQPacket::MaxSize, Qt::Uninitialized);
        m_unanswered = 0;
        if (doSubJob1(requestPacket) && sendRequest(requestPacket)) {
            for (;;) {
                if (!readReply(buffer))
                    break;
                --m_unanswered;
                responsePacket.fromStream(buffer);
                if (handleReply(responsePacket, requestPacket) == Step::Stop)
                    break;
                if (requestPacket.uPhaseType() == TQPacket::PhaseFinish) {
                    // Every request sent ahead has its reply read before the
                    // finish (a file that shrank ends before the chunks
                    // asked for), so the member reads the finish where it
                    // expects it.
                    while (m_unanswered > 0 && readReply(buffer))
                        --m_unanswered;
                    if (m_unanswered == 0)
                        sendRequest(requestPacket);
                    break;
                }
                // A request that went ahead stands for this one.
                if (m_unanswered == 0 && !sendRequest(requestPacket))
                    break;
                // A request sent ahead that does not go out is no failure yet:
                // the member may have ended the conversation early, and what
                // it sent before is still to be read. The conversation goes
                // on with the replies to those that went.
                TQPacket ahead;
                while (m_unanswered < MaxInFlight && doSubJobAhead(ahead) && sendRequest(ahead, true)) {
                }
            }
        }
    } catch (const TQException &e) {
        TQLog::error(QStringLiteral("exception at commnad: %1").arg(e.description()));
    } catch (const std::exception &e) {
        TQLog::error(QStringLiteral("exception at commnad: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    m_unanswered = 0;
    end();
}

bool TQCommandBase::sendRequest(const TQPacket &requestPacket, bool ahead)
{
    int fd;
    {
        std::lock_guard locker(m_sockLock);
        fd = sock;
    }
    const bool sent = TQSocketIO::sendPacket(fd, requestPacket);
    if (sent) {
        ++m_unanswered;
    } else if (ahead) {
        TQLog::debug(QStringLiteral("request ahead not sent. ip=%1 cmd=%2").arg(m_szIP).arg(commandType));
    } else {
        TQLog::error(QStringLiteral("socket send error:fromIP=%1 cmd=%2").arg(m_szIP).arg(commandType));
        m_lastError = TQError::SendFailed;
    }
    return sent;
}

// Reads one reply into buffer, trimmed to the packet (every byte of it is
// read, so nothing stale is left to clear).
bool TQCommandBase::readReply(QByteArray &buffer)
{
    if (m_cancel) {
        m_lastError = TQError::Cancelled;
        return false;
    }
    buffer.resize(TQPacket::MaxSize);
    char *p = buffer.data();
    const bool ok = readData(p, TQPacket::HeaderSize, &m_cancel);
    // Flags are judged before the size: a reply that is not ours has no
    // meaningful size to wait for.
    if (ok && (quint8(p[0]) != TQPacket::Flag1 || quint8(p[1]) != TQPacket::Flag2)) {
        TQLog::error(QStringLiteral("response header ZUVO FLAG error."));
        m_lastError = TQError::Failed;
        return false;
    }
    const auto size = ok ? qFromLittleEndian<quint32>(p + 4) : 0;
    if (ok && size > TQPacket::MaxDataSize) {
        TQLog::error(QStringLiteral("response too large. ip=%1 size=%2").arg(m_szIP).arg(size));
        m_lastError = TQError::Failed;
        return false;
    }
    if (!ok || !readData(p + TQPacket::HeaderSize, size, &m_cancel)) {
        if (m_cancel)
            m_lastError = TQError::Cancelled;
        return false;
    }
    buffer.resize(TQPacket::HeaderSize + size);
    return true;
}

TQCommandBase::Step TQCommandBase::handleReply(const TQPacket &responsePacket, TQPacket &requestPacket)
{
    switch (responsePacket.uPhaseType()) {
    case TQPacket::PhaseError:
        return doSubJob4(responsePacket, requestPacket) ? Step::Next : Step::Stop;
    case TQPacket::PhaseFinish:
        if (doSubJob3(responsePacket, requestPacket))
            return Step::Next;
        TQLog::error(QStringLiteral("command sub job 3 error."));
        return Step::Stop;
    case TQPacket::PhaseContinue:
        if (doSubJob2(responsePacket, requestPacket))
            return Step::Next;
        TQLog::error(QStringLiteral("command sub job 2 error."));
        return Step::Stop;
    default:
        TQLog::error(QStringLiteral("command default case error."));
        return Step::Stop;
    }
}

bool TQCommandBase::doSubJob1(TQPacket &requestPacket) { return true; }

bool TQCommandBase::doSubJob2(const TQPacket &, TQPacket &) { return true; }

bool TQCommandBase::doSubJob3(const TQPacket &, TQPacket &) { return true; }

bool TQCommandBase::doSubJobAhead(TQPacket &) { return false; }

bool TQCommandBase::doSubJob4(const TQPacket &responsePacket, TQPacket &requestPacket)
{
    m_lastError = responsePacket.uDataSize() == 1 && responsePacket.pData()
                      ? quint8(responsePacket.pData()[0])
                      : TQError::Failed;
    makeFinishPacket(requestPacket);
    return true;
}

void TQCommandBase::makeFinishPacket(TQPacket &requestPacket)
{
    requestPacket.setUPhaseType(TQPacket::PhaseFinish);
    requestPacket.setUDataSize(0);
    requestPacket.setPData(nullptr);
}

void TQCommandBase::end()
{
    closeSocket();
    m_isEnd = true;
}

void TQCommandBase::closeSocket()
{
    std::lock_guard locker(m_sockLock);
    if (sock >= 0) {
        ::close(sock);
        sock = -1;
    }
}

bool TQCommandBase::readData(char *buffer, qsizetype length, const std::atomic<bool> *cancel)
{
    int fd;
    {
        std::lock_guard locker(m_sockLock);
        fd = sock;
    }
    return TQSocketIO::readExactly(fd, buffer, length, cancel, {socketTimeoutMs(), 30});
}

void TQCommandBase::redo() { begin(m_szIP, m_uPort); }
