/*
 * Provides a fixture and a raw socket client for driving the member protocol end to end. SetUp
 * writes two drives with the same two boxes, then startMembers starts serverA here and the child
 * on the same port number; TearDown ends the child before it stops serverA. Tests share driveA,
 * driveB and port: they change files under a drive directly and watch what commands sent to that
 * port report. BindAddress has to hold memberA whenever no asSelf call is running. RawConversation
 * goes past the command classes and exchanges single packets over its own socket.
 */
#pragma once

// Two real members on loopback for the file-command tests: member A is this
// test process (server bound to 127.0.0.2), member B a child process
// (127.0.0.3), each with its own drive folder and box catalogue. Calls made
// here come from 127.0.0.2, so B judges them as another member's; asSelf()
// makes them come from 127.0.0.1.

#include "core/config.h"
#include "core/exception.h"
#include "protocol/commands/payload.h"
#include "protocol/packet.h"
#include "protocol/server.h"
#include "tests/helpers/testmember.h"
#include "tests/support/sandbox.h"

#include <QFile>
#include <QProcess>
#include <QtEndian>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <functional>

inline const QString memberA = QStringLiteral("127.0.0.2");
inline const QString memberB = QStringLiteral("127.0.0.3");

// Binds to port 0 so that the kernel picks a number, then reads that number back. Returns 0 if
// either step fails.
inline int freePort(const char *address)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, address, &a.sin_addr);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

class TwoMembersTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        driveA = pathIn(QStringLiteral("memberA"));
        driveB = pathIn(QStringLiteral("memberB"));
        const QList<TQTestMemberBox> boxes = {{QStringLiteral("Pub"), true}, {QStringLiteral("Priv"), false}};
        writeTestDrive(driveA, boxes);
        writeTestDrive(driveB, boxes);
        // A successful attempt leaves child open; a failed one closes it or never opens it, so
        // isOpen tells success from failure.
        for (int attempt = 0; attempt < 5 && !child.isOpen(); ++attempt)
            startMembers();
        ASSERT_TRUE(child.isOpen()) << "member B did not start";
    }

    void TearDown() override
    {
        // Closing the child's standard input comes first and leaves it five seconds to end by
        // itself before it is killed.
        child.closeWriteChannel();
        if (!child.waitForFinished(5000))
            child.kill();
        child.waitForFinished(5000);
        serverA.stop();
        SandboxedTest::TearDown();
    }

    void startMembers()
    {
        port = freePort("127.0.0.2");
        TQConfig::set(TQConfig::BindAddress, memberA);
        TQConfig::set(TQConfig::SharingPort, QString::number(port));
        becomeServerMember(driveA);
        // The port was free a moment ago; a test running beside this one
        // may have taken it since: then the next attempt picks another.
        try {
            serverA.startWithPort(port);
        } catch (const TQException &) {
            return;
        }
        child.setProgram(QStringLiteral(VELMORA_BINARY_DIR "/tests/velmora_test_member"));
        child.setArguments({QStringLiteral("--bind"), memberB, QStringLiteral("--port"), QString::number(port),
                            QStringLiteral("--drive"), driveB});
        // Only error output is forwarded; standard output stays readable here for the ready line.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start();
        if (child.waitForStarted(5000) && child.waitForReadyRead(10000) && child.readAll().startsWith("ready"))
            return;
        child.kill();
        child.waitForFinished(5000);
        child.close();
        // The next attempt starts serverA again on another port, so it must not be left running.
        serverA.stop();
    }

    // Runs f as if this were the member's own computer (from 127.0.0.1).
    template<typename F>
    auto asSelf(F &&f)
    {
        TQConfig::set(TQConfig::BindAddress, QStringLiteral("127.0.0.1"));
        // The destructor restores memberA after f has returned or thrown, so the result of f can
        // be returned directly.
        struct Restore { ~Restore() { TQConfig::set(TQConfig::BindAddress, memberA); } } restore;
        return f();
    }

    QString b(const QString &rel) const { return driveB + u'/' + rel; }
    // A failed open marks the test as failed but returns only from this helper; the caller carries
    // on.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
        f.write(bytes);
    }
    // A file that can't be opened and an empty file both give an empty array.
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Repeatable bytes: equal n and seed give equal content. The top byte of each state is used
    // because the low bits of such a generator repeat in short cycles; the lowest one merely
    // alternates.
    static QByteArray pattern(qsizetype n, int seed = 1)
    {
        QByteArray out(n, Qt::Uninitialized);
        quint32 x = quint32(seed) * 2654435761u;
        for (qsizetype i = 0; i < n; ++i) {
            x = x * 1103515245u + 12345u;
            out[i] = char(x >> 24);
        }
        return out;
    }

    QString driveA, driveB;
    int port = 0;
    TQServer serverA;
    QProcess child;
};

// A bare conversation with a member from 127.0.0.2: send packets, read replies.
class RawConversation
{
public:
    RawConversation(const QString &address, int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in source{}, target{};
        source.sin_family = target.sin_family = AF_INET;
        ::inet_pton(AF_INET, "127.0.0.2", &source.sin_addr);
        ::inet_pton(AF_INET, address.toLatin1().constData(), &target.sin_addr);
        target.sin_port = htons(quint16(port));
        // Limits each recv to five seconds, so a silent member can't hang the test.
        timeval tv{5, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&source), sizeof source) != 0
            || ::connect(m_fd, reinterpret_cast<sockaddr *>(&target), sizeof target) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RawConversation() { close(); }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    // True only if the whole packet went out in one call. MSG_NOSIGNAL turns a write to a closed
    // connection into an error instead of a signal that ends the process.
    bool send(quint8 cmd, quint8 phase, const QByteArray &payload = {})
    {
        TQPacket p;
        p.setUCmdType(cmd);
        p.setUPhaseType(phase);
        p.setPayload(payload);
        const QByteArray bytes = p.toStream();
        return m_fd >= 0 && ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    // One reply: its phase and payload; phase 0 when nothing came.
    std::pair<quint8, QByteArray> receive()
    {
        // The phase is at offset 3 and the little-endian payload size at offset 4. A payload cut
        // short is returned as far as it came.
        QByteArray head = readExactly(8);
        if (head.size() != 8)
            return {0, {}};
        const quint32 size = qFromLittleEndian<quint32>(head.constData() + 4);
        return {quint8(head[3]), readExactly(size)};
    }

private:
    // TCP may deliver less than asked for, hence the loop. It stops early on close, error or
    // timeout, so the caller has to compare sizes.
    QByteArray readExactly(qsizetype n)
    {
        QByteArray out;
        while (out.size() < n) {
            char buf[65536];
            const ssize_t got = ::recv(m_fd, buf, size_t(qMin<qsizetype>(n - out.size(), sizeof buf)), 0);
            if (got <= 0)
                break;
            out.append(buf, got);
        }
        return out;
    }
    int m_fd = -1;
};
