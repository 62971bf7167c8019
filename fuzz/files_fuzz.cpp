// Whole conversations of every file command against a temporary drive,
// served by the real handlers as they would serve another member: the
// input is read as a series of packets (command, phase, payload length,
// payload), framed and sent down one connection.

#include "core/log.h"
#include "protocol/server.h"
#include "protocol/socketio.h"
#include "tests/helpers/testmember.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdint>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QTemporaryDir *root;
QString drive;

void resetDrive()
{
    for (const char *box : {"Pub", "Priv", "_RECVBOX"})
        QDir(drive + u'/' + QString::fromLatin1(box)).removeRecursively();
    QDir().mkpath(drive + QStringLiteral("/Pub/sub"));
    QDir().mkpath(drive + QStringLiteral("/Priv"));
    QDir().mkpath(drive + QStringLiteral("/_RECVBOX"));
    QFile f(drive + QStringLiteral("/Pub/a.txt"));
    if (f.open(QIODevice::WriteOnly))
        f.write(QByteArray(70000, 'a'));
    QFile::link(root->path(), drive + QStringLiteral("/Pub/out"));
}

// [cmd][phase][length lo][length hi][payload...] repeated.
QByteArray framed(const uint8_t *data, size_t size)
{
    QByteArray out;
    size_t at = 0;
    while (at + 4 <= size && out.size() < 1024 * 1024) {
        const quint8 cmd = data[at], phase = data[at + 1];
        const size_t length = qMin<size_t>(data[at + 2] | (data[at + 3] << 8), size - at - 4);
        char header[8] = {'H', 'B', char(cmd), char(phase)};
        qToLittleEndian<quint32>(quint32(length), header + 4);
        out.append(header, 8);
        out.append(reinterpret_cast<const char *>(data + at + 4), qsizetype(length));
        at += 4 + length;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    TQLog::setLogFile(QString());
    root = new QTemporaryDir;
    drive = root->path() + QStringLiteral("/drive");
    writeTestDrive(drive, {{QStringLiteral("Pub"), true}, {QStringLiteral("Priv"), false}});
    becomeServerMember(drive);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    resetDrive();
    const QByteArray stream = framed(data, size);
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return 0;
    const int buffer = 4 << 20;
    ::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    ::setsockopt(fds[0], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    ::setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    ::setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    TQSocketIO::setSendTimeout(fds[0], 1000);
    // Replies are drained by a reader so that large ones never block the server.
    std::thread drain([fd = fds[1]] {
        char sink[65536];
        while (::recv(fd, sink, sizeof sink, 0) > 0) {
        }
    });
    TQSocketIO::sendAll(fds[1], stream);
    ::shutdown(fds[1], SHUT_WR);
    TQServer::serveConnection(fds[0], QStringLiteral("10.0.0.7"), nullptr);
    ::shutdown(fds[0], SHUT_RDWR);
    drain.join();
    ::close(fds[0]);
    ::close(fds[1]);
    // Nothing may have been made outside the drive.
    if (QDir(root->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size() != 1)
        __builtin_trap();
    return 0;
}
