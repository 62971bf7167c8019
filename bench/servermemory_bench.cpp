// How much memory a sharing server needs to answer another member about a
// folder of 200,000 entries: the folder listing (command 3), the copy list
// (command 5) and the property count (command 4); and to serve 32
// conversations at once that each get a 64 MiB piece (command 1), the most
// it serves together and the largest piece it serves. Each case starts a fresh
// `velmora-cli serve` over the same drive, asks it once from another
// loopback address (the pieces from four), and reads the server's peak resident size (VmHWM) and
// its resident size a moment after the conversation (VmRSS, and the part of
// it that is heap and stacks, RssAnon) from /proc.
//
//   bench_servermemory [--benchmark_filter=...]   VELMORA_BENCH_ENTRIES=N to change the count
//
// 32 conversations getting 64 MiB pieces, measured: a peak (VmHWM) of
// 2,067 MiB while each handler read its whole piece first, 21.6 MiB (19.0
// before the first request) now that it reads one chunk per reply; about
// 3 s for the 2 GiB either way.
#include "core/config.h"
#include "core/log.h"
#include "protocol/commands/getfilelist.h"
#include "protocol/commands/getfilelistforcopy.h"
#include "protocol/commands/getfileproperty.h"
#include "protocol/commands/requests.h"
#include "protocol/packet.h"
#include "protocol/socketio.h"
#include "tests/helpers/testmember.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString serverAddress = QStringLiteral("127.0.77.1");
const QString callerAddress = QStringLiteral("127.0.77.2");

int entryCount()
{
    bool ok = false;
    const int n = qEnvironmentVariable("VELMORA_BENCH_ENTRIES").toInt(&ok);
    return ok && n > 0 ? n : 200000;
}

// One drive for every case: a published box holding the big folder, its
// entries named as a camera or a download folder names them.
const QString &drive()
{
    static QTemporaryDir *dir = [] {
        auto *d = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/velmora-bench-XXXXXX"));
        const QString root = d->path() + QStringLiteral("/drive");
        writeTestDrive(root, {{QStringLiteral("Pub"), true}});
        const QByteArray folder = QFile::encodeName(root + QStringLiteral("/Pub/many"));
        QDir().mkpath(QString::fromLocal8Bit(folder));
        const int n = entryCount();
        for (int i = 0; i < n; ++i) {
            const QByteArray path = folder + "/IMG_" + QByteArray::number(100000 + i) + (i % 100 == 0 ? "" : ".JPG");
            if (i % 100 == 0)
                ::mkdir(path.constData(), 0777);
            else
                ::close(::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
        }
        return d;
    }();
    static const QString root = dir->path() + QStringLiteral("/drive");
    return root;
}

qint64 statusKiB(qint64 pid, const char *field)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// A server in a child process, stopped with the case.
class Server
{
public:
    Server()
    {
        m_process.setProgram(QStringLiteral(VELMORA_BINARY_DIR "/tools/cli/velmora-cli"));
        m_process.setArguments({QStringLiteral("serve"), QStringLiteral("--bind"), serverAddress,
                                QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--drive"), drive()});
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        while (m_process.waitForReadyRead(10000)) {
            const QList<QByteArray> words = m_process.readAllStandardOutput().trimmed().split(' ');
            if (words.value(0) == "listening") {
                m_port = words.value(2).toInt();
                break;
            }
        }
    }
    ~Server()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished();
    }
    int port() const { return m_port; }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    int m_port = 0;
};

template<typename Ask>
void measure(benchmark::State &state, Ask ask)
{
    TQLog::setLogFile(QString());
    TQConfig::set(TQConfig::BindAddress, callerAddress);
    drive();
    for (auto _ : state) {
        Server server;
        if (server.port() == 0) {
            state.SkipWithError("velmora-cli serve did not start");
            return;
        }
        const qint64 base = statusKiB(server.pid(), "VmRSS:");
        state.counters["base_anon_MiB"] = double(statusKiB(server.pid(), "RssAnon:")) / 1024;
        if (!ask(quint32(server.port()))) {
            state.SkipWithError("the conversation failed");
            return;
        }
        // The handler is released when the server sees the connection end.
        QThread::msleep(300);
        state.counters["base_MiB"] = double(base) / 1024;
        state.counters["peak_MiB"] = double(statusKiB(server.pid(), "VmHWM:")) / 1024;
        state.counters["after_MiB"] = double(statusKiB(server.pid(), "VmRSS:")) / 1024;
        // Of which the heap and stacks (the rest is library code and data touched once).
        state.counters["after_anon_MiB"] = double(statusKiB(server.pid(), "RssAnon:")) / 1024;
    }
}

void BM_ServerMemoryListing(benchmark::State &state)
{
    measure(state, [](quint32 port) {
        TQGetFileListCommand command;
        command.begin(serverAddress, port, 1, QStringLiteral("\\Pub\\many"));
        return command.lastError() == 0 && command.fileList() && command.fileList()->size() == entryCount();
    });
}

void BM_ServerMemoryCopyList(benchmark::State &state)
{
    measure(state, [](quint32 port) {
        TQGetFileListForCopyCommand command;
        command.begin(serverAddress, port, QStringLiteral("\\Pub\\many"));
        command.waitForEnd();
        return command.lastError() == 0 && command.fileCount() + command.foldCount() == quint32(entryCount());
    });
}

void BM_ServerMemoryPropertyCount(benchmark::State &state)
{
    measure(state, [](quint32 port) {
        TQGetFilePropertyCommand command;
        command.begin(serverAddress, port, QStringLiteral("\\Pub\\many"));
        command.waitForEnd();
        return command.lastError() == 0 && command.fileProperty().uFileCount() == quint32(entryCount());
    });
}

// The file the piece case gets from: 64 MiB in the published box.
constexpr quint32 PieceSize = 64u * 1024 * 1024;
const QString &pieceFile()
{
    static const QString path = [] {
        const QString p = drive() + QStringLiteral("/Pub/piece.bin");
        QFile f(p);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            const QByteArray block(1 << 20, 'p');
            for (quint32 i = 0; i < PieceSize / quint32(block.size()); ++i)
                f.write(block);
        }
        return p;
    }();
    return path;
}

// One raw conversation of the get command from a loopback address.
class RawGet
{
public:
    RawGet(const QByteArray &from, quint32 port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in source{}, target{};
        source.sin_family = target.sin_family = AF_INET;
        ::inet_pton(AF_INET, from.constData(), &source.sin_addr);
        ::inet_pton(AF_INET, serverAddress.toLatin1().constData(), &target.sin_addr);
        target.sin_port = htons(quint16(port));
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&source), sizeof source) != 0
            || ::connect(m_fd, reinterpret_cast<sockaddr *>(&target), sizeof target) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RawGet()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool send(quint8 phase, const QByteArray &payload = {})
    {
        TQPacket p;
        p.setUCmdType(1);
        p.setUPhaseType(phase);
        p.setPayload(payload);
        return m_fd >= 0 && TQSocketIO::sendPacket(m_fd, p);
    }
    // The phase of the next reply (0: none); its payload's length is added to received.
    quint8 receive()
    {
        char head[TQPacket::HeaderSize];
        const TQSocketIO::ReadLimits limits{10000, 30};
        if (!TQSocketIO::readExactly(m_fd, head, sizeof head, nullptr, limits))
            return 0;
        const auto size = qFromLittleEndian<quint32>(head + 4);
        if (size > TQPacket::MaxDataSize || !TQSocketIO::readExactly(m_fd, m_buffer, size, nullptr, limits))
            return 0;
        received += size;
        return quint8(head[3]);
    }
    quint64 received = 0;

private:
    int m_fd = -1;
    char m_buffer[TQPacket::MaxDataSize];
};

// Four callers with eight conversations each: all 32 ask first, so that
// every one is under way before the first chunk travels; then each is asked
// for its next chunk in turn until all have their whole piece.
void BM_ServerMemoryGetPieces(benchmark::State &state)
{
    pieceFile();
    measure(state, [](quint32 port) {
        constexpr int Conversations = 32;
        std::vector<std::unique_ptr<RawGet>> gets;
        const QByteArray request =
            TQPieceRequest{0, PieceSize, ~quint64(0), QStringLiteral("\\Pub\\piece.bin")}.encode();
        for (int i = 0; i < Conversations; ++i) {
            gets.push_back(std::make_unique<RawGet>("127.0.77." + QByteArray::number(2 + i % 4), port));
            if (!gets.back()->send(TQPacket::PhaseStart, request))
                return false;
        }
        for (auto &g : gets)
            if (g->receive() != TQPacket::PhaseContinue)
                return false;
        std::vector<bool> done(Conversations, false);
        for (int left = Conversations; left > 0;) {
            for (int i = 0; i < Conversations; ++i) {
                if (done[i])
                    continue;
                if (!gets[i]->send(TQPacket::PhaseContinue))
                    return false;
                const quint8 phase = gets[i]->receive();
                if (phase == TQPacket::PhaseFinish) {
                    done[i] = true;
                    --left;
                    gets[i]->send(TQPacket::PhaseFinish);
                } else if (phase != TQPacket::PhaseContinue) {
                    return false;
                }
            }
        }
        for (auto &g : gets)
            if (g->received != PieceSize)
                return false;
        return true;
    });
}

} // namespace

BENCHMARK(BM_ServerMemoryListing)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerMemoryCopyList)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerMemoryPropertyCount)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerMemoryGetPieces)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
