// Transfers and listings between two members over loopback, with the real
// server (a member in a child process) and the real commands: fetch and
// upload of 1 GiB in 4 MiB pieces as the copy window moves files, against a
// plain TCP stream of the same bytes to the same file system; the time from
// request to item list for a 10,000-entry folder and for a walked tree; the
// server's peak memory during the fetch.
//
// Transfers run in rounds (VELMORA_BENCH_ROUNDS, 3 by default), each round
// the protocol transfer and then the plain stream, so that both meet the
// same moment of a shared machine; the figures are the medians over the
// rounds, with the lowest and highest ratio beside them.
#include "core/config.h"
#include "core/log.h"
#include "protocol/commands/createfile.h"
#include "protocol/commands/getfile.h"
#include "protocol/commands/getfilelist.h"
#include "protocol/commands/getfilelistforcopy.h"
#include "protocol/commands/putfile.h"
#include "tests/helpers/testmember.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// FileSize is an exact multiple of Piece (2^30 / 2^22 = 256 pieces), so loops stepping by Piece
// stop right at the end of the file and no request reaches past it. Keep that relation when
// changing either.
constexpr quint64 FileSize = 1ull << 30;
constexpr quint64 Piece = 4ull << 20;
const QString MemberAddress = QStringLiteral("127.0.0.3");

// Owns the child process and the temporary directory with its drive. Fields are destroyed in
// reverse order, so process goes before dir and the files are removed only after the child has
// ended.
struct Member
{
    QTemporaryDir dir;
    QString drive;
    QProcess process;
    int port = 0;

    Member()
    {
        TQLog::setLogFile(QString());
        drive = dir.path() + QStringLiteral("/drive");
        writeTestDrive(drive, {{QStringLiteral("Pub"), true}});
        // Tries one port after another until a child prints "ready" within 10 s. The loop variable
        // is the field itself, so after the break port holds the number the commands must use.
        for (port = 20101; port < 20200; ++port) {
            process.setProgram(QStringLiteral(VELMORA_BINARY_DIR "/tests/velmora_test_member"));
            process.setArguments({QStringLiteral("--bind"), MemberAddress, QStringLiteral("--port"), QString::number(port),
                                  QStringLiteral("--drive"), drive});
            process.start();
            if (process.waitForStarted() && process.waitForReadyRead(10000) && process.readAll().startsWith("ready"))
                break;
            // QProcess will not start again while its program is running, so the failed child has
            // to be gone before the next port is tried.
            process.kill();
            process.waitForFinished();
        }
        TQConfig::set(TQConfig::BindAddress, QStringLiteral("127.0.0.2"));
    }
    ~Member()
    {
        // Closing the child's standard input is the only stop signal sent here; the wait then
        // gives it up to 10 s to finish.
        process.closeWriteChannel();
        process.waitForFinished(10000);
    }
    // Peak resident memory of the member's process, in bytes.
    qint64 peakMemory() const
    {
        // The /proc entry exists only while the child lives, so this must be called before the
        // member is destroyed. An unreadable file or a missing field gives -1.
        QFile status(QStringLiteral("/proc/%1/status").arg(process.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        // The kernel reports the value in kB: "VmHWM:   20480 kB" loses its 6-character label, is
        // trimmed and split to 20480, and becomes 20,971,520 bytes.
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
        return -1;
    }
};

Member &member()
{
    // Created at the first call and kept until the program exits, so the benchmarks share one
    // child, one drive and the files already made on it. The child's peak memory therefore
    // accumulates from one benchmark to the next.
    static Member m;
    return m;
}

// Writes whole blocks only, so size is rounded up to a multiple of Piece: 5 MiB would produce an 8
// MiB file.
void makeFile(const QString &path, quint64 size)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray block(int(Piece), Qt::Uninitialized);
    // Only the low 8 bits are kept: 7, 38, 69 and so on. As 31 is odd, all 256 byte values occur
    // before the pattern repeats.
    for (int i = 0; i < block.size(); ++i)
        block[i] = char(i * 31 + 7);
    for (quint64 done = 0; done < size; done += Piece)
        f.write(block);
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The same bytes read from one file and written to another through one
// plain loopback TCP stream.
double plainStreamSeconds(const QString &from, const QString &to)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, so bind lets the kernel choose a free one; getsockname then writes it
    // back into a, which the sender uses to connect.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.3", &a.sin_addr);
    ::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len);
    ::listen(listener, 1);
    // The clock starts once the socket is listening, so the sender's connect can succeed even
    // before accept is reached. Connecting, both file sides and the join are all timed.
    const auto start = std::chrono::steady_clock::now();
    std::thread sender([&] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        QFile in(from);
        in.open(QIODevice::ReadOnly);
        QByteArray buf(int(Piece), Qt::Uninitialized);
        qint64 n;
        // send may take only part of a block, hence the inner loop from the unsent offset. Closing
        // the socket afterwards is what makes the receiver's recv return 0 and end its loop.
        while ((n = in.read(buf.data(), buf.size())) > 0)
            for (qint64 sent = 0; sent < n;)
                sent += ::send(fd, buf.constData() + sent, size_t(n - sent), 0);
        ::close(fd);
    });
    const int fd = ::accept(listener, nullptr, nullptr);
    QFile out(to);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray buf(int(Piece), Qt::Uninitialized);
    ssize_t n;
    while ((n = ::recv(fd, buf.data(), size_t(buf.size()), 0)) > 0)
        out.write(buf.constData(), n);
    // Closing inside the timed span counts the flush of QFile's own buffer as part of the
    // transfer.
    out.close();
    // The thread uses a and from by reference, so it must finish before this function returns.
    sender.join();
    ::close(fd);
    ::close(listener);
    return seconds(start);
}

int rounds()
{
    // An unset or non-numeric variable reads as 0 and so falls back to 3, as do negative values.
    // At least one round always runs, which median relies on.
    const int n = qEnvironmentVariableIntValue("VELMORA_BENCH_ROUNDS");
    return n > 0 ? n : 3;
}

// Takes a copy because sorting reorders it. The input must not be empty; an even count averages
// the middle two, so {1, 2, 4, 10} gives 3.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Seconds of the protocol transfer and of the plain stream, round by round.
struct Rounds
{
    // Entry i here and entry i of plain come from the same round; report pairs them by index, so
    // both must be filled together.
    std::vector<double> protocol;
    std::vector<double> plain;

    void report(benchmark::State &state) const
    {
        const double mb = double(FileSize) / 1e6;
        std::vector<double> ratios;
        // Plain time over protocol time: 1.5 s against 2 s gives 0.75, meaning the protocol
        // reaches 75% of the plain speed. Ratios are formed per round before taking their median,
        // so a slow moment affects both halves of a pair.
        for (size_t i = 0; i < protocol.size(); ++i)
            ratios.push_back(plain[i] / protocol[i]);
        state.counters["MB/s"] = mb / median(protocol);
        state.counters["plain_MB/s"] = mb / median(plain);
        state.counters["ratio"] = median(ratios);
        state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
        state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
        // Reports one median transfer as the iteration's time, leaving out the plain stream and
        // the other rounds. It works together with UseManualTime at registration.
        state.SetIterationTime(median(protocol));
    }
};

// Fetches the member's file in pieces into local (nowhere when empty).
bool fetch(Member &m, const QString &local)
{
    // Each piece gets its own command and is waited for before the next starts, so pieces travel
    // one at a time: offsets 0, 4194304, 8388608 and on. The first error ends the fetch.
    for (quint64 at = 0; at < FileSize; at += Piece) {
        TQGetFileCommand get;
        get.begin(MemberAddress, quint32(m.port), QStringLiteral("/Pub/big.bin"), local, nullptr, nullptr, at, Piece);
        get.waitForEnd();
        if (get.lastError() != 0)
            return false;
    }
    return true;
}

const QString &bigFile(Member &m)
{
    // Built once, on the first call, and reused by later benchmarks. Callers ask for it before
    // their loop, which keeps the writing of 1 GiB out of the timings.
    static const QString remote = [&] {
        const QString path = m.drive + QStringLiteral("/Pub/big.bin");
        makeFile(path, FileSize);
        return path;
    }();
    return remote;
}

void BM_Fetch1GiB(benchmark::State &state)
{
    Member &m = member();
    const QString &remote = bigFile(m);
    const QString local = m.dir.path() + QStringLiteral("/fetched.bin");
    const QString plain = m.dir.path() + QStringLiteral("/plain.bin");
    for (auto _ : state) {
        Rounds r;
        for (int i = 0; i < rounds(); ++i) {
            // Both targets are removed before the clock starts, so each round creates new files
            // instead of overwriting old ones.
            QFile::remove(local);
            QFile::remove(plain);
            const auto start = std::chrono::steady_clock::now();
            if (!fetch(m, local))
                state.SkipWithError("fetch failed");
            r.protocol.push_back(seconds(start));
            r.plain.push_back(plainStreamSeconds(remote, plain));
        }
        r.report(state);
    }
    state.counters["server_peak_MiB"] = double(m.peakMemory()) / (1 << 20);
}

// The same pieces fetched and dropped: what the chunk exchange itself
// costs, without writing to the disk.
void BM_FetchExchangeOnly1GiB(benchmark::State &state)
{
    Member &m = member();
    // Called only to make sure the file exists on the member's drive.
    bigFile(m);
    for (auto _ : state) {
        std::vector<double> times;
        for (int i = 0; i < rounds(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            if (!fetch(m, QString()))
                state.SkipWithError("fetch failed");
            times.push_back(seconds(start));
        }
        state.counters["MB/s"] = double(FileSize) / 1e6 / median(times);
        state.SetIterationTime(median(times));
    }
}

void BM_Upload1GiB(benchmark::State &state)
{
    Member &m = member();
    const QString local = m.dir.path() + QStringLiteral("/source.bin");
    if (!QFile::exists(local))
        makeFile(local, FileSize);
    const QString plain = m.drive + QStringLiteral("/Pub/plain-up.bin");
    for (auto _ : state) {
        Rounds r;
        for (int i = 0; i < rounds(); ++i) {
            QFile::remove(m.drive + QStringLiteral("/Pub/up.bin"));
            QFile::remove(plain);
            const auto start = std::chrono::steady_clock::now();
            // The target is created with its full size before any piece is put, and this step
            // counts towards the protocol's time.
            TQCreateFileCommand create;
            create.begin(MemberAddress, quint32(m.port), false, true, 1, FileSize, QStringLiteral("/Pub/up.bin"));
            for (quint64 at = 0; at < FileSize; at += Piece) {
                TQPutFileCommand put;
                put.begin(MemberAddress, quint32(m.port), local, QStringLiteral("/Pub/up.bin"), nullptr, nullptr, at, Piece,
                          false);
                put.waitForEnd();
                if (put.lastError() != 0)
                    state.SkipWithError("upload failed");
            }
            r.protocol.push_back(seconds(start));
            r.plain.push_back(plainStreamSeconds(local, plain));
        }
        r.report(state);
    }
}

void BM_List10000(benchmark::State &state)
{
    Member &m = member();
    const QString folder = m.drive + QStringLiteral("/Pub/ten-thousand");
    if (!QDir(folder).exists()) {
        QDir().mkpath(folder);
        for (int i = 0; i < 10000; ++i)
            QFile(folder + QStringLiteral("/document %1.txt").arg(i)).open(QIODevice::WriteOnly);
    }
    for (auto _ : state) {
        TQGetFileListCommand list;
        // The result is read straight after begin, with no waitForEnd as in the tree walk.
        list.begin(MemberAddress, quint32(m.port), 1, QStringLiteral("/Pub/ten-thousand"));
        if (!list.fileList() || list.fileList()->size() != 10000)
            state.SkipWithError("listing failed");
    }
}

void BM_CopyListTree(benchmark::State &state)
{
    Member &m = member();
    const QString tree = m.drive + QStringLiteral("/Pub/tree");
    if (!QDir(tree).exists())
        for (int d = 0; d < 100; ++d) {
            const QString folder = tree + QStringLiteral("/folder %1").arg(d);
            QDir().mkpath(folder);
            for (int f = 0; f < 100; ++f)
                QFile(folder + QStringLiteral("/file %1.txt").arg(f)).open(QIODevice::WriteOnly);
        }
    for (auto _ : state) {
        TQGetFileListForCopyCommand walk;
        walk.begin(MemberAddress, quint32(m.port), QStringLiteral("\\Pub\\tree"));
        walk.waitForEnd();
        QStringList paths;
        walk.getFileList(paths);
        // 100 folders plus 100 * 100 files make 10,100 paths; the tree folder itself is not
        // counted.
        if (paths.size() != 10100)
            state.SkipWithError("walk failed");
    }
}

} // namespace

// One iteration is enough because the rounds repeat the transfer inside it.
BENCHMARK(BM_Fetch1GiB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FetchExchangeOnly1GiB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Upload1GiB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
// These two listings use the library's own clock, which runs only during the state loop, so
// creating the folders is not measured.
BENCHMARK(BM_List10000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyListTree)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
