// Feeds arbitrary bytes, as one peer's side of a connection, to the
// server's per-connection loop: packet framing, handler choice, phase
// dispatch, the error reply and the path operations.

#include "core/globaldata.h"
#include "core/log.h"
#include "protocol/commandhandlerbuilder.h"
#include "protocol/errors.h"
#include "protocol/server.h"
#include "protocol/socketio.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdint>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Stands for the real handlers: resolves the payload as a wire path and
// answers with part of what it was sent, an error or a final reply.
class FuzzHandler : public TQCommandHandlerBase
{
public:
    FuzzHandler(const QString &ip, quint8 type) : TQCommandHandlerBase(ip) { m_uCommandType = type; }

    void execSub2() override { answer(); }
    void execSub3() override { answer(); }

private:
    void answer()
    {
        const QByteArray payload = m_RequestPacket.payload();
        if (payload.isEmpty()) {
            m_ResponsePacket.setUPhaseType(TQPacket::PhaseFinish);
            m_ResponsePacket.setUDataSize(0);
            return;
        }
        const QString wirePath = QString::fromUtf16(reinterpret_cast<const char16_t *>(payload.constData()),
                                                    payload.size() / 2);
        const auto check = TQPathCheck(quint8(payload[0]) % 3);
        const auto full = fullPathOrError(wirePath, check);
        if (!full)
            return;
        removeZuvoDriveFromPathReturnSelf(*full);
        m_pResponseData = payload.left(64);
        m_ResponsePacket.setUPhaseType(TQPacket::PhaseContinue);
        m_ResponsePacket.setPayload(m_pResponseData);
        (void)m_RequestPacket.description();
    }
};

QTemporaryDir *drive;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    TQLog::setLogFile(QString());
    drive = new QTemporaryDir;
    QDir(drive->path()).mkpath(QStringLiteral("Box1/Sub"));
    setZuvoDrivePath(drive->path());
    // Half of the catalogue is served by the stand-in, the rest stays unknown.
    TQCommandHandlerBuilder::setTestFactory([](quint8 type, const QString &ip) -> std::unique_ptr<TQCommandHandlerBase> {
        if (type < 1 || type > 10)
            return nullptr;
        return std::make_unique<FuzzHandler>(ip, type);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 128 * 1024)
        return 0; // more than the socket pair holds without a reader
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return 0;
    const int buffer = 1 << 20;
    ::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    ::setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    TQSocketIO::setSendTimeout(fds[0], 1000);
    TQSocketIO::sendAll(fds[1], reinterpret_cast<const char *>(data), qsizetype(size));
    ::shutdown(fds[1], SHUT_WR); // the peer has said everything
    // A peer from elsewhere on odd inputs, this computer on even ones.
    const QString from = size % 2 ? QStringLiteral("10.0.0.7") : QStringLiteral("127.0.0.1");
    TQGlobalData::sharedManager()->setRecvBoxPath(drive->path() + QStringLiteral("/Box1"));
    TQServer::serveConnection(fds[0], from, nullptr);
    ::close(fds[0]);
    ::close(fds[1]);
    return 0;
}
