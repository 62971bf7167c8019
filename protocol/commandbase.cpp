#include "protocol/commandbase.h"

#include "core/config.h"
#include "core/exception.h"
#include "core/log.h"
#include "protocol/errors.h"
#include "protocol/socketio.h"

#include <QtEndian>
#include <algorithm>
#include <chrono>
#include <iterator>
#include <map>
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

void TQCommandBase::setCancel(bool value)
{
    m_cancel = value;
    if (!value)
        return;
    // A handshake waits for nothing but its answer: shut down, the wait
    // for it ends now instead of at the connect limit.
    std::lock_guard locker(m_sockLock);
    if (m_connecting && sock >= 0)
        ::shutdown(sock, SHUT_RDWR);
}

void TQCommandBase::joinConversation()
{
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void TQCommandBase::waitForEnd() { joinConversation(); }

namespace {

std::atomic<bool> traceConversations{false};

const char *commandName(int type)
{
    static const char *const names[] = {"?",          "get file",         "put file",     "file list",
                                        "file property", "file list for copy", "create file", "check file exist",
                                        "delete file", "rename file",      "file type",    "search file",
                                        "create link", "member info",      "chat message", "link info",
                                        "lock file",   "mode change time", "file system",  "disk capacity"};
    return type > 0 && type < int(std::size(names)) ? names[type] : names[0];
}

} // namespace

void TQCommandBase::setTraceConversations(bool on) { traceConversations = on; }

void TQCommandBase::traceConversation(int type)
{
    if (!traceConversations)
        return;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_begun);
    TQLog::debug(QStringLiteral("conversation with %1:%2: %3 (command %4), result %5, %6 ms")
                     .arg(m_szIP)
                     .arg(m_uPort)
                     .arg(QLatin1String(commandName(type)))
                     .arg(type)
                     .arg(int(m_lastError))
                     .arg(qint64(ms.count())));
}

void TQCommandBase::begin(const QString &ip, quint32 port)
{
    joinConversation();
    m_lastError = TQError::None;
    m_cancel = false;
    m_isEnd = false;
    closeSocket();
    m_szIP = ip;
    m_uPort = port;
    m_begun = std::chrono::steady_clock::now();
    m_deadline = m_totalLimitMs > 0 ? m_begun + std::chrono::milliseconds(m_totalLimitMs)
                                    : std::chrono::steady_clock::time_point::max();
    if (!connect()) {
        m_lastError = m_cancel ? TQError::Cancelled : TQError::Failed;
        // What it would have asked is not built yet: the connection is named.
        traceConversation(0);
        end();
        return;
    }
    if (m_waitUntilDone)
        exec();
    else
        m_thread = std::thread([this] { exec(); });
}

namespace {

// How long handshakes with each member take, smoothed over the connections
// made (one eighth of each new one, as TCP smooths its round trip).
class HandshakeTimes
{
public:
    static HandshakeTimes &shared()
    {
        static HandshakeTimes times;
        return times;
    }
    // When a second attempt joins a handshake not done yet: a few of this
    // member's handshakes, so that a lost SYN (or SYN-ACK), which the
    // kernel sends again only after a second, costs a few round trips.
    std::chrono::microseconds raceAfter(const QString &ip)
    {
        std::lock_guard locker(m_lock);
        const auto it = m_smoothed.find(ip);
        if (it == m_smoothed.end())
            return RaceUnknown;
        return std::clamp(it->second * RaceFactor, RaceMin, RaceMax);
    }
    void measured(const QString &ip, std::chrono::microseconds took)
    {
        std::lock_guard locker(m_lock);
        const auto [it, added] = m_smoothed.try_emplace(ip, took);
        if (!added)
            it->second += (took - it->second) / 8;
        if (m_smoothed.size() > 4096) // one entry per member; a bound all the same
            m_smoothed.clear();
    }

    static constexpr int RaceFactor = 4;
    static constexpr std::chrono::microseconds RaceMin{15000};
    static constexpr std::chrono::microseconds RaceMax{400000};
    static constexpr std::chrono::microseconds RaceUnknown{200000};

private:
    std::mutex m_lock;
    std::map<QString, std::chrono::microseconds> m_smoothed;
};

// A socket that starts connecting to addr; -1 when none could be made.
// done: the attempt ended at once, connected or refused.
int startConnect(const sockaddr_in &addr, bool &done)
{
    done = false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (!bindSource(fd) || !setBlocking(fd, false)) {
        ::close(fd);
        return -1;
    }
    const int rc = ::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr);
    // Done at once, well or refused: the conversation tells which (a
    // refused one fails at its first send, error 2).
    done = rc == 0 || (errno != EINPROGRESS && errno != EINTR);
    return fd;
}

// Closes an attempt that lost its race with a reset, not an orderly close:
// a member that accepted it reads an error at once rather than waiting
// for a request that never comes.
void dropAttempt(int fd)
{
    if (fd < 0)
        return;
    const linger now{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    ::close(fd);
}

} // namespace

bool TQCommandBase::connect()
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(m_uPort));
    if (m_uPort > 65535 || ::inet_pton(AF_INET, m_szIP.toLatin1().constData(), &addr.sin_addr) != 1) {
        TQLog::error(QStringLiteral("bad member address. ip=%1 port=%2").arg(m_szIP, QString::number(m_uPort)));
        return false;
    }
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto limit = start + std::chrono::milliseconds(connectTimeoutMs());
    bool done = false;
    int fd = startConnect(addr, done);
    auto began = start; // when the attempt that fd is began
    if (fd < 0)
        return false;
    {
        std::lock_guard locker(m_sockLock);
        sock = fd;
        m_connecting = !done;
    }
    if (!done && m_cancel) {
        std::lock_guard locker(m_sockLock);
        ::shutdown(fd, SHUT_RDWR); // a cancel that came before the handshake began
    }
    if (!done) {
        // The first attempt alone for a few handshakes' time, then a second
        // one beside it; the first to complete is the connection.
        const auto raceAt = std::min(limit, start + HandshakeTimes::shared().raceAfter(m_szIP));
        const auto msUntil = [](Clock::time_point t) {
            return int(std::max<Clock::rep>(0, std::chrono::ceil<std::chrono::milliseconds>(t - Clock::now()).count()));
        };
        done = waitConnected(fd, msUntil(raceAt));
        int second = -1;
        Clock::time_point secondStart = start;
        if (!done && Clock::now() < limit) {
            bool secondDone = false;
            secondStart = Clock::now();
            second = startConnect(addr, secondDone);
            if (second >= 0)
                TQLog::debug(QStringLiteral("connect raced. ip=%1").arg(m_szIP));
            if (secondDone) {
                std::swap(fd, second);
                std::swap(began, secondStart);
                done = true;
            }
        }
        while (!done) {
            pollfd p[2] = {{fd, POLLOUT, 0}, {second, POLLOUT, 0}};
            const int n = ::poll(p, second >= 0 ? 2 : 1, msUntil(limit));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            // The first attempt wins a tie: it began first.
            if (!(p[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
                std::swap(fd, second);
                std::swap(began, secondStart);
            }
            done = true;
        }
        {
            std::lock_guard locker(m_sockLock);
            sock = fd;
            m_connecting = false;
        }
        dropAttempt(second);
        if (m_cancel) {
            closeSocket();
            return false;
        }
        if (!done) {
            TQLog::debug(QStringLiteral("connect timeout. ip=%1").arg(m_szIP));
            closeSocket();
            return false;
        }
    }
    int error = 0;
    socklen_t len = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error != 0) {
        TQLog::debug(QStringLiteral("connect error. ip=%1 errno=%2").arg(m_szIP, QString::number(error)));
    } else {
        HandshakeTimes::shared().measured(m_szIP,
                                          std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - began));
    }
    TQSocketIO::setNoDelay(fd); // only a matter of speed
    if (!setBlocking(fd, true) || !TQSocketIO::setReceiveTimeout(fd, socketTimeoutMs())
        || !TQSocketIO::setSendTimeout(fd, socketTimeoutMs())) {
        closeSocket();
        return false;
    }
    return true;
}

void TQCommandBase::exec()
{
    int type = 0;
    try {
        TQPacket requestPacket;
        TQPacket responsePacket;
        QByteArray buffer(TQPacket::MaxSize, Qt::Uninitialized);
        m_unanswered = 0;
        const bool built = doSubJob1(requestPacket);
        type = requestPacket.uCmdType();
        if (built && sendRequest(requestPacket)) {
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
    traceConversation(type);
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
        TQLog::debug(QStringLiteral("request ahead not sent. ip=%1 cmd=%2").arg(m_szIP, QString::number(commandType)));
    } else {
        TQLog::error(QStringLiteral("socket send error:fromIP=%1 cmd=%2").arg(m_szIP, QString::number(commandType)));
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
        TQLog::error(QStringLiteral("response too large. ip=%1 size=%2").arg(m_szIP, QString::number(size)));
        m_lastError = TQError::Failed;
        return false;
    }
    if (!ok || !readData(p + TQPacket::HeaderSize, size, &m_cancel)) {
        if (m_cancel || (m_stop && *m_stop))
            m_lastError = TQError::Cancelled;
        else if (std::chrono::steady_clock::now() >= m_deadline)
            m_lastError = TQError::TimeLimit;
        return false;
    }
    buffer.resize(TQPacket::HeaderSize + size);
    return true;
}

TQCommandBase::Step TQCommandBase::handleReply(const TQPacket &responsePacket, TQPacket &requestPacket)
{
    switch (responsePacket.uPhaseType()) {
    case TQPacket::PhaseError:
        m_refused = true;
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
    return TQSocketIO::readExactly(fd, buffer, length, cancel, {socketTimeoutMs(), 30, m_deadline, m_stop});
}

int TQCommandBase::totalTimeLimitMs()
{
    return TQConfig::protocolTimeoutMs(TQConfig::integer(TQConfig::ReplyTimeLimit, 120000));
}

void TQCommandBase::redo() { begin(m_szIP, m_uPort); }
