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
qsizetype readPacket(int fd, QByteArray &buffer, const std::atomic<bool> *stopFlag, const QString &fromIP)
{
    char *p = buffer.data();
    const TQSocketIO::ReadLimits limits{TQServer::receiveTimeoutMs(), 30};
    if (!TQSocketIO::readExactly(fd, p, TQPacket::HeaderSize, stopFlag, limits))
        return 0;
    const auto size = qFromLittleEndian<quint32>(p + 4);
    if (size > TQPacket::MaxDataSize) {
        TQLog::error(QStringLiteral("packet too large, connection closed: fromIP=%1 cmd=%2 size=%3")
                         .arg(fromIP)
                         .arg(quint8(p[2]))
                         .arg(size));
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
    if (fd < 0 || port < 0 || port > 65535 || ::inet_pton(AF_INET, bindAddress.constData(), &addr.sin_addr) != 1
        || ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, 5) != 0)
        startFailed(fd);

    socklen_t len = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        m_port = ntohs(addr.sin_port);
    serverSocket = fd;
    TQLog::debug(QStringLiteral("Ready to accept."));
    m_thread = std::thread([this] { beginAccept(); });
}

void TQServer::stop()
{
    stopFlag = true;
    if (serverSocket >= 0)
        ::shutdown(serverSocket, SHUT_RDWR); // wakes the pending accept
    // A handler may be handing a message to the windows: the join keeps the
    // main thread's events served, so it never waits for itself.
    TQMainThread::join(m_thread);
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
            break;
        }
        if (!TQSocketIO::setReceiveTimeout(fd, receiveTimeoutMs())) {
            ::close(fd);
            continue;
        }
        TQSocketIO::setSendTimeout(fd, TQConfig::protocolTimeoutMs(SendTimeoutMs));
        TQSocketIO::setNoDelay(fd);
        clientSocket = fd;
        serveConnection(fd, peerAddress(peer), &stopFlag);
        clientSocket = -1;
        ::close(fd);
    }
}

bool TQServer::readData(char *buffer, qsizetype length, const std::atomic<bool> *cancel)
{
    return TQSocketIO::readExactly(clientSocket, buffer, length, cancel, {receiveTimeoutMs(), 30});
}

void TQServer::serveConnection(int fd, const QString &fromIP, const std::atomic<bool> *stopFlag)
{
    std::unique_ptr<TQCommandHandlerBase> handler;
    QByteArray buffer(TQPacket::MaxSize, Qt::Uninitialized);
    // This computer is the owner's user on 127.0.0.1; any other local user
    // that connects there is just another member.
    const bool fromSelf = fromIP == QStringLiteral("127.0.0.1") && TQPeerUser::isOwnUser(fd);
    try {
        while (!(stopFlag && *stopFlag)) {
            const qsizetype length = readPacket(fd, buffer, stopFlag, fromIP);
            if (length == 0)
                return;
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
                                 .arg(fromIP)
                                 .arg(handler->commandType()));
                return;
            }
        }
    } catch (const TQException &e) {
        TQLog::error(QStringLiteral("exception at server: %1").arg(e.description()));
    } catch (const std::exception &e) {
        TQLog::error(QStringLiteral("exception at server: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}
