// Feeds arbitrary bytes, as one peer's side of a connection, to the
// server's per-connection loop with the real handlers: packet framing, the
// handler builder, phase dispatch and every command's handling, over a
// temporary drive with a published and an unpublished box. The first byte
// chooses who is asking (this computer or another member) and whether this
// is the server software (a drive) or the client software (only the
// receive-only box); the rest is the byte stream itself.

#include "core/globaldata.h"
#include "core/log.h"
#include "protocol/server.h"
#include "protocol/socketio.h"
#include "tests/helpers/testmember.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdint>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

QTemporaryDir *root;
QString drive;
unsigned runs = 0;

// Puts the drive back as it was every so often: inputs create and delete
// files, and a drive that only grows would slow every later listing.
void resetDrive()
{
    // This computer may make anything at the top of the drive: all of it goes.
    const QDir top(drive);
    for (const QFileInfo &entry : top.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (entry.fileName() == QStringLiteral("Velmora System"))
            continue;
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
    QDir().mkpath(drive + QStringLiteral("/Pub/sub/deeper"));
    QDir().mkpath(drive + QStringLiteral("/Priv"));
    QDir().mkpath(drive + QStringLiteral("/_RECVBOX"));
    for (const char *name : {"/Pub/a.txt", "/Pub/sub/b & c.txt", "/Priv/secret"}) {
        QFile f(drive + QString::fromLatin1(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(70000, 'a'));
    }
    QFile::link(root->path(), drive + QStringLiteral("/Pub/out"));
    QFile::link(drive + QStringLiteral("/Pub"), drive + QStringLiteral("/Pub/sub/loop"));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    TQLog::setLogFile(QString());
    root = new QTemporaryDir;
    drive = root->path() + QStringLiteral("/drive");
    writeTestDrive(drive, {{QStringLiteral("Pub"), true}, {QStringLiteral("Priv"), false}});
    becomeServerMember(drive);
    resetDrive();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 256 * 1024)
        return 0;
    if (++runs % 64 == 0)
        resetDrive();
    const quint8 mode = data[0];
    // Client software has no drive: other members reach only the receive-only box.
    setZuvoDrivePath(mode & 2 ? QString() : drive);
    TQGlobalData::sharedManager()->setSoftType(mode & 2 ? TQSoftType::Client : TQSoftType::Server);
    // This computer asking its own client software reaches the whole file
    // system by design, so it is asked only of the server software.
    const bool self = (mode & 1) && !(mode & 2);
    const QString from = self ? QStringLiteral("127.0.0.1") : QStringLiteral("10.0.0.7");

    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return 0;
    const int buffer = 4 << 20;
    for (int fd : fds) {
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    }
    TQSocketIO::setSendTimeout(fds[0], 1000);
    // Replies are drained by a reader so that large ones never block the server.
    std::thread drain([fd = fds[1]] {
        char sink[65536];
        while (::recv(fd, sink, sizeof sink, 0) > 0) {
        }
    });
    TQSocketIO::sendAll(fds[1], reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    ::shutdown(fds[1], SHUT_WR); // the peer has said everything
    TQServer::serveConnection(fds[0], from, nullptr);
    ::shutdown(fds[0], SHUT_RDWR);
    drain.join();
    ::close(fds[0]);
    ::close(fds[1]);
    setZuvoDrivePath(drive);
    // Nothing may have been made outside the drive.
    if (QDir(root->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size() != 1)
        __builtin_trap();
    return 0;
}
