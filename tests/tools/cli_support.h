#pragma once

#include "tests/support/sandbox.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <memory>
#include <vector>

inline const QString kCli = QStringLiteral(VELMORA_BINARY_DIR "/tools/cli/velmora-cli");

// The programs these tests start speak the Japanese source texts the tests
// look for (any other locale gets the English catalogue).
inline const bool kJapaneseChildren = [] {
    // Children inherit this environment, so it is set while globals are initialised, before a test
    // starts a process. LC_ALL and LC_MESSAGES outrank LANG, and LANGUAGE can outrank it for
    // translations, so they have to go.
    qputenv("LANG", "ja_JP.UTF-8");
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qunsetenv("LANGUAGE");
    return true;
}();

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates missing parent folders and replaces an existing file. A failed ASSERT_TRUE leaves only
// this helper, and the calling test runs on.
inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    f.write(bytes);
}

// Repeatable bytes from an xorshift generator: the same size and seed give the same array, so
// tests can make it again for a comparison. The state must not become 0, since the shifts would
// keep it there.
inline QByteArray noise(qsizetype size, quint32 seed)
{
    QByteArray b(size, Qt::Uninitialized);
    quint32 x = 2463534242u ^ (seed * 2654435761u);
    for (qsizetype i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b[i] = char(x);
    }
    return b;
}

// Every entry below a folder, relative and sorted; files with a digest of their bytes.
inline QStringList treeOf(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // root must come without a trailing slash: with /x/local, 8 characters, mid(9) turns
        // /x/local/up/S into up/S.
        const QString rel = path.mid(root.size() + 1);
        out << (QFileInfo(path).isDir() ? QString(rel + u'/')
                                        : QString(rel + u'=' + QString::number(qHash(fileBytes(path)))));
    }
    out.sort();
    return out;
}

// exitCode stays -1 when the program had to be killed or ended by a signal, so it cannot be
// mistaken for a real exit status.
struct CliResult
{
    int exitCode = -1;
    QString out;
    QString err;
};

// What a started velmora-cli ends with (killed after the time limit:
// exit code -1, nothing read).
inline CliResult finishCli(QProcess &p, int timeoutMs = 60000)
{
    CliResult r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// velmora-cli with exactly these arguments, standard input closed.
inline CliResult runCli(const QStringList &args, int timeoutMs = 60000)
{
    QProcess p;
    p.setProgram(kCli);
    p.setArguments(args);
    p.start();
    p.closeWriteChannel();
    return finishCli(p, timeoutMs);
}

// A member in a process of its own: velmora-cli serve over a drive folder
// holding the published box "Pub" and the unpublished box "Priv".
class CliMember
{
public:
    CliMember(QString address, QString drive, QString userId = {})
        : m_address(std::move(address)), m_drive(std::move(drive)), m_userId(std::move(userId))
    {
        QDir().mkpath(m_drive + QStringLiteral("/Pub"));
        QDir().mkpath(m_drive + QStringLiteral("/Priv"));
        QDir().mkpath(m_drive + QStringLiteral("/Velmora System"));
        QFile box(m_drive + QStringLiteral("/Velmora System/Box.xml"));
        if (box.open(QIODevice::WriteOnly | QIODevice::Truncate))
            box.write("<?xml version=\"1.0\"?>\n<box name=\"Pub\" open=\"1\" />\n<box name=\"Priv\" open=\"0\" />\n");
    }
    ~CliMember() { stop(); }

    // True once it listens on the port. verbose: every request in its log.
    bool start(int port, bool verbose = false)
    {
        stop();
        m_process = std::make_unique<QProcess>();
        m_process->setProgram(kCli);
        QStringList args{QStringLiteral("serve"), QStringLiteral("--bind"), m_address, QStringLiteral("--port"),
                         QString::number(port), QStringLiteral("--drive"), m_drive};
        if (!m_userId.isEmpty())
            args << QStringLiteral("--user-id") << m_userId << QStringLiteral("--user-name")
                 << (userName.isEmpty() ? m_userId + u'-' : userName) << QStringLiteral("--data")
                 << m_drive + QStringLiteral("-data");
        if (!m_userId.isEmpty() && color >= 0)
            args << QStringLiteral("--color") << QString::number(color);
        if (verbose)
            args << QStringLiteral("--verbose");
        m_process->setArguments(args);
        m_process->setProcessChannelMode(QProcess::SeparateChannels);
        m_process->start();
        if (!m_process->waitForStarted(5000))
            return false;
        while (!m_process->canReadLine()) {
            if (m_process->state() != QProcess::Running || !m_process->waitForReadyRead(5000))
                return false;
        }
        const QString line = QString::fromUtf8(m_process->readLine()).trimmed();
        m_port = line.section(u' ', 2).toInt();
        return line.startsWith(QStringLiteral("listening")) && m_port > 0;
    }
    // Stops it as a user would (SIGTERM); its exit code.
    int stop()
    {
        if (!m_process)
            return -1;
        int code = -1;
        if (m_process->state() == QProcess::Running) {
            ::kill(pid_t(m_process->processId()), SIGTERM);
            if (!m_process->waitForFinished(5000))
                m_process->kill();
            m_process->waitForFinished(5000);
            code = m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
        }
        m_process.reset();
        return code;
    }
    void killNow()
    {
        if (m_process) {
            ::kill(pid_t(m_process->processId()), SIGKILL);
            m_process->waitForFinished(5000);
        }
    }

    // Who it says it is, from its next start (with a user id).
    QString userName;
    int color = -1; // -1: as the settings store says

    QString address() const { return m_address; }
    QString path(const QString &rel) const { return m_drive + u'/' + rel; }
    int port() const { return m_port; }
    // What it logged so far.
    QString log()
    {
        if (m_process) {
            m_process->waitForReadyRead(20);
            m_log += QString::fromUtf8(m_process->readAllStandardError());
        }
        return m_log;
    }

private:
    QString m_address;
    QString m_drive;
    QString m_userId;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    QString m_log;
};

// Two members on 127.0.0.2 and 127.0.0.3 that share a sharing port, and a
// folder on this computer.
class CliTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        QDir().mkpath(local());
        a = std::make_unique<CliMember>(QStringLiteral("127.0.0.2"), pathIn(QStringLiteral("memberA")),
                                        QStringLiteral("alice"));
        b = std::make_unique<CliMember>(QStringLiteral("127.0.0.3"), pathIn(QStringLiteral("memberB")));
        // A failed try starts over with a new port: start() stops the old process first, and B is
        // tried only once A has a port.
        bool up = false;
        // The port free on the first address may be taken on the second.
        for (int attempt = 0; attempt < 5 && !up; ++attempt)
            up = a->start(0) && b->start(a->port());
        ASSERT_TRUE(up) << "the members did not start";
    }
    void TearDown() override
    {
        b.reset();
        a.reset();
        SandboxedTest::TearDown();
    }

    QString local(const QString &rel = {}) const
    {
        return rel.isEmpty() ? pathIn(QStringLiteral("local")) : pathIn(QStringLiteral("local/") + rel);
    }
    QString onA(const QString &path) const { return a->address() + u':' + path; }
    QString onB(const QString &path) const { return b->address() + u':' + path; }

    CliResult cli(const QStringList &args)
    {
        return runCli(QStringList{QStringLiteral("--port"), QString::number(a->port())} + args);
    }

    std::unique_ptr<CliMember> a;
    std::unique_ptr<CliMember> b;
};

// velmora-cli on a pseudo-terminal of its own, as a user's shell starts it:
// standard input, output and error are the terminal, which is its
// controlling terminal, so that Ctrl-C typed there and a change of the
// window's size reach it as signals.
class CliOnPty
{
public:
    CliOnPty(const QStringList &args, int columns = 80, int rows = 24)
    {
        winsize size{};
        size.ws_col = quint16(columns);
        size.ws_row = quint16(rows);
        QList<QByteArray> words{QFile::encodeName(kCli)};
        for (const QString &a : args)
            words << a.toUtf8();
        std::vector<char *> argv;
        for (QByteArray &w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        m_pid = ::forkpty(&m_master, nullptr, nullptr, &size);
        if (m_pid == 0) {
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~CliOnPty()
    {
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &m_status, 0);
        }
        if (m_master >= 0)
            ::close(m_master);
    }
    bool started() const { return m_pid > 0; }

    // Reads until the output holds `text` (true) or the process ended or
    // the limit passed (false). Everything read stays in output().
    bool waitFor(const QByteArray &text, int timeoutMs = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!m_output.contains(text)) {
            if (timer.elapsed() > timeoutMs || !readSome(200))
                return m_output.contains(text);
        }
        return true;
    }
    // Reads until the terminal closes; the wait status of the process
    // (-1 when it did not end within the limit).
    int finish(int timeoutMs = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs && readSome(200)) {
        }
        for (;;) {
            const pid_t done = ::waitpid(m_pid, &m_status, WNOHANG);
            if (done == m_pid) {
                m_reaped = true;
                return m_status;
            }
            if (timer.elapsed() > timeoutMs)
                return -1;
            QThread::msleep(20);
        }
    }
    void type(const QByteArray &keys) { [[maybe_unused]] const auto n = ::write(m_master, keys.constData(), size_t(keys.size())); }
    // The window changes size: the terminal tells the program (SIGWINCH).
    void resize(int columns, int rows = 24)
    {
        winsize size{};
        size.ws_col = quint16(columns);
        size.ws_row = quint16(rows);
        ::ioctl(m_master, TIOCSWINSZ, &size);
    }
    QByteArray output() const { return m_output; }

private:
    // False once the terminal is closed (the program ended).
    bool readSome(int waitMs)
    {
        pollfd p{m_master, POLLIN, 0};
        const int ready = ::poll(&p, 1, waitMs);
        if (ready == 0)
            return true;
        char buffer[65536];
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            return errno == EINTR || errno == EAGAIN;
        m_output.append(buffer, n);
        return true;
    }

    int m_master = -1;
    pid_t m_pid = -1;
    int m_status = 0;
    bool m_reaped = false;
    QByteArray m_output;
};
