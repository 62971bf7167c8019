// How much memory a sharing server needs to answer another member about a
// folder of 200,000 entries: the folder listing (command 3), the copy list
// (command 5) and the property count (command 4). Each case starts a fresh
// `velmora-cli serve` over the same drive, asks it once from another
// loopback address, and reads the server's peak resident size (VmHWM) and
// its resident size a moment after the conversation (VmRSS, and the part of
// it that is heap and stacks, RssAnon) from /proc.
//
//   bench_servermemory [--benchmark_filter=...]   VELMORA_BENCH_ENTRIES=N to change the count
#include "core/config.h"
#include "core/log.h"
#include "protocol/commands/getfilelist.h"
#include "protocol/commands/getfilelistforcopy.h"
#include "protocol/commands/getfileproperty.h"
#include "tests/helpers/testmember.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <fcntl.h>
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

} // namespace

BENCHMARK(BM_ServerMemoryListing)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerMemoryCopyList)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerMemoryPropertyCount)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
