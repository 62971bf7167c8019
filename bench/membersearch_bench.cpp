// A search across 20 members on loopback (each a velmora-cli serve over a
// drive of 2,000 files in a published box, the file looked for on three of
// them), asked the way the search window asks, against asking the members
// one after the other:
//
//   one after the other: each member's own search time (the fastest and
//   the slowest), when the first hit arrives and when the last member is done;
//   all at once (8 and 20 conversations in flight): the first hit and all done;
//   both on loopback and with each member behind a Wi-Fi-like link of 2 ms
//   round trip (velmora-delayline, "wifi:1").
//
//   bench_membersearch [--benchmark_filter=...]
//
// The target: all done within 1.5 x the slowest single member's search,
// the first hit within the fastest member's.
//
// Measured on a 15-core machine shared with other builds (load average
// 8 to 10), medians of 5 runs:
//
//                         single member   one after the other   all at once (8 / 20 in flight)
//   loopback              0.82 to 0.98 ms first 3.5, all 17.4   first 1.11 / 1.27, all 3.22 / 2.83 ms
//   Wi-Fi link, 2 ms RTT  6.12 to 6.32    first 24.7, all 123.7 first 6.36 / 6.55, all 18.96 / 8.62 ms
//
// Behind the links, 20 in flight: all done 1.32 x the slowest single
// member, first hit 1.07 x the fastest (1.04 x with 8 in flight). On
// loopback: 2.9 x and 1.5 x. members_cpu_ms shows what holds loopback back:
// the 20 servers spend about 18 ms of CPU on one search (2,000 entries
// each; member_cpu_ms_per_search: 0.73 ms for one member's whole drive,
// 0.13 ms for one folder of 100), all on this one machine, so the end
// cannot come before that over the cores left free; on a network each
// member searches on its own computer and only the caller's share
// (cpu_time, about 1 ms) is here.
//
// Before a search looked only at the entries whose names match (it looked
// at every one, and decoded every name) and before its conversations ran
// on threads kept from earlier searches, the same runs gave: one member's
// search 3.37 ms of its CPU (single 4.2 to 4.7 ms on loopback, 9.3 to 10.7
// behind the links); all at once, 20 in flight: loopback first 5.90, all
// 13.52 ms, 89 ms of the members' CPU; behind the links first 11.04, all
// 18.18 ms (1.72 x the slowest single, first hit 1.18 x the fastest).
#include "core/config.h"
#include "core/log.h"
#include "members/membersearch.h"
#include "tests/helpers/testmember.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace {

constexpr int Members = 20;
constexpr int FilesPerMember = 2000;
const QString callerAddress = QStringLiteral("127.0.78.1");
const QString needle = QStringLiteral("needle");

QString memberAddress(int i) { return QStringLiteral("127.0.78.%1").arg(10 + i); }
bool holdsHit(int i) { return i == 3 || i == 9 || i == 15; }

// The members' drives, made once: 20 folders of 100 files in "Pub".
QString driveOf(int i)
{
    static QTemporaryDir *dir = [] {
        auto *d = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/velmora-bench-XXXXXX"));
        for (int m = 0; m < Members; ++m) {
            const QString root = d->path() + QStringLiteral("/drive%1").arg(m);
            writeTestDrive(root, {{QStringLiteral("Pub"), true}});
            for (int f = 0; f < FilesPerMember; ++f) {
                const QString folder = root + QStringLiteral("/Pub/folder %1").arg(f / 100);
                if (f % 100 == 0)
                    QDir().mkpath(folder);
                const QByteArray path = QFile::encodeName(folder + QStringLiteral("/document %1.txt").arg(f));
                ::close(::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
            }
            if (holdsHit(m)) {
                const QByteArray path = QFile::encodeName(root + QStringLiteral("/Pub/folder 7/needle report.txt"));
                ::close(::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
            }
        }
        return d;
    }();
    return dir->path() + QStringLiteral("/drive%1").arg(i);
}

// The 20 members, started once for every case, on one port.
class Network
{
public:
    static Network &instance()
    {
        static Network n;
        return n;
    }
    bool up() const { return m_port > 0; }
    int port() const { return m_port; }
    QList<TQSearchTarget> targets() const
    {
        QList<TQSearchTarget> out;
        for (int i = 0; i < Members; ++i)
            out << TQSearchTarget{QString::number(i), QString::number(i), i % 7, memberAddress(i), quint32(m_port),
                                  QStringLiteral("/")};
        return out;
    }

    // The members behind a Wi-Fi-like link of 2 ms round trip each
    // (velmora-delayline), started on first use.
    QList<TQSearchTarget> linkedTargets()
    {
        if (m_linked.isEmpty() && up()) {
            for (int i = 0; i < Members; ++i) {
                auto p = std::make_unique<QProcess>();
                p->setProgram(QStringLiteral(VELMORA_BINARY_DIR "/bench/velmora-delayline"));
                p->setArguments({QStringLiteral("--listen"), QStringLiteral("127.0.79.%1:0").arg(10 + i),
                                 QStringLiteral("--target"), QStringLiteral("%1:%2").arg(memberAddress(i)).arg(m_port),
                                 QStringLiteral("--source"), QStringLiteral("127.0.78.2"), QStringLiteral("--delay-us"),
                                 QStringLiteral("1000")});
                p->setProcessChannelMode(QProcess::SeparateChannels);
                p->start();
                int port = 0;
                while (port == 0 && p->waitForReadyRead(10000)) {
                    const QList<QByteArray> words = p->readAllStandardOutput().trimmed().split(' ');
                    if (words.value(0) == "listening")
                        port = words.value(2).toInt();
                }
                if (port == 0)
                    return {};
                m_linked << TQSearchTarget{QString::number(i), QString::number(i), i % 7,
                                           QStringLiteral("127.0.79.%1").arg(10 + i), quint32(port), QStringLiteral("/")};
                m_processes.push_back(std::move(p));
            }
        }
        return m_linked;
    }

    // CPU time the members spent so far, in milliseconds (user and system);
    // only member `only` when given.
    double cpuMs(int only = -1) const
    {
        double ms = 0;
        const long tick = ::sysconf(_SC_CLK_TCK);
        for (size_t i = 0; i < m_processes.size() && i < size_t(Members); ++i) {
            if (only >= 0 && i != size_t(only))
                continue;
            const auto &p = m_processes[i];
            QFile f(QStringLiteral("/proc/%1/stat").arg(p->processId()));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray stat = f.readAll();
            const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
            ms += double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) * 1000.0 / double(tick);
        }
        return ms;
    }

private:
    Network()
    {
        for (int i = 0; i < Members; ++i)
            driveOf(i);
        for (int i = 0; i < Members; ++i) {
            auto p = std::make_unique<QProcess>();
            p->setProgram(QStringLiteral(VELMORA_BINARY_DIR "/tools/cli/velmora-cli"));
            p->setArguments({QStringLiteral("serve"), QStringLiteral("--bind"), memberAddress(i), QStringLiteral("--port"),
                             QString::number(m_port), QStringLiteral("--drive"), driveOf(i)});
            p->setProcessChannelMode(QProcess::SeparateChannels);
            p->start();
            int port = 0;
            while (port == 0 && p->waitForReadyRead(10000)) {
                const QList<QByteArray> words = p->readAllStandardOutput().trimmed().split(' ');
                if (words.value(0) == "listening")
                    port = words.value(2).toInt();
            }
            if (port == 0) {
                m_port = 0;
                return;
            }
            m_port = port;
            m_processes.push_back(std::move(p));
        }
    }
    ~Network()
    {
        for (auto &p : m_processes) {
            p->terminate();
            if (!p->waitForFinished(5000))
                p->kill();
            p->waitForFinished();
        }
    }

    int m_port = 0;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    QList<TQSearchTarget> m_linked;
};

struct Run
{
    double firstHitMs = -1;
    double allDoneMs = 0;
    int hits = 0;
    bool ok = true;
};

// One search over the targets, timed from its start.
Run searchOnce(const QList<TQSearchTarget> &targets, int inFlight)
{
    Run run;
    TQMemberSearch search(needle, targets, {inFlight, 60000});
    QElapsedTimer clock;
    std::atomic<qint64> first{-1};
    std::atomic<int> hits{0};
    QObject receiver;
    QObject::connect(&search, &TQMemberSearch::hitsArrived, &receiver, [&](const TQSearchHitList &batch) {
        qint64 none = -1;
        first.compare_exchange_strong(none, clock.nsecsElapsed());
        hits += int(batch.size());
    }, Qt::DirectConnection);
    clock.start();
    search.start();
    search.wait();
    run.allDoneMs = double(clock.nsecsElapsed()) / 1e6;
    run.firstHitMs = first < 0 ? -1 : double(first) / 1e6;
    run.hits = hits;
    for (int i = 0; i < targets.size(); ++i)
        run.ok = run.ok && search.end(i) == TQMemberSearch::End::Done;
    return run;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void setUp()
{
    TQLog::setLogFile(QString());
    TQConfig::set(TQConfig::BindAddress, callerAddress);
}

// state.range(0): 0 on loopback, 1 behind the Wi-Fi-like links.
QList<TQSearchTarget> targetsFor(benchmark::State &state, Network &net)
{
    return state.range(0) == 0 ? net.targets() : net.linkedTargets();
}

// Per setting (loopback, linked): the one-after-the-other figures.
double slowestSingle[2] = {0, 0};
double fastestSingle[2] = {0, 0};

void BM_SearchMembersOneAfterTheOther(benchmark::State &state)
{
    setUp();
    Network &net = Network::instance();
    const QList<TQSearchTarget> targets = net.up() ? targetsFor(state, net) : QList<TQSearchTarget>{};
    if (targets.size() != Members) {
        state.SkipWithError("the members did not start");
        return;
    }
    std::vector<std::vector<double>> single(Members);
    std::vector<double> firsts, totals;
    const double cpuBefore = net.cpuMs();
    for (auto _ : state) {
        double elapsed = 0, first = -1;
        for (int i = 0; i < Members; ++i) {
            const Run r = searchOnce({targets[i]}, 1);
            if (!r.ok || r.hits != (holdsHit(i) ? 1 : 0)) {
                state.SkipWithError("a member's search failed");
                return;
            }
            if (first < 0 && r.firstHitMs >= 0)
                first = elapsed + r.firstHitMs;
            elapsed += r.allDoneMs;
            single[size_t(i)].push_back(r.allDoneMs);
        }
        firsts.push_back(first);
        totals.push_back(elapsed);
        state.SetIterationTime(elapsed / 1000);
    }
    std::vector<double> perMember;
    for (const auto &s : single)
        perMember.push_back(median(s));
    const int k = int(state.range(0));
    slowestSingle[k] = *std::max_element(perMember.begin(), perMember.end());
    fastestSingle[k] = *std::min_element(perMember.begin(), perMember.end());
    state.counters["fastest_single_ms"] = fastestSingle[k];
    state.counters["slowest_single_ms"] = slowestSingle[k];
    state.counters["first_hit_ms"] = median(firsts);
    state.counters["all_done_ms"] = median(totals);
    // What one member spends on one search of its 2,000 entries.
    state.counters["member_cpu_ms_per_search"] = (net.cpuMs() - cpuBefore) / double(state.iterations() * Members);
}

// state.range(0) as above; state.range(1): conversations in flight.
void BM_SearchMembersAllAtOnce(benchmark::State &state)
{
    setUp();
    Network &net = Network::instance();
    const QList<TQSearchTarget> targets = net.up() ? targetsFor(state, net) : QList<TQSearchTarget>{};
    if (targets.size() != Members) {
        state.SkipWithError("the members did not start");
        return;
    }
    std::vector<double> firsts, totals;
    const double cpuBefore = net.cpuMs();
    for (auto _ : state) {
        const Run r = searchOnce(targets, int(state.range(1)));
        if (!r.ok || r.hits != 3) {
            state.SkipWithError("the search failed");
            return;
        }
        firsts.push_back(r.firstHitMs);
        totals.push_back(r.allDoneMs);
        state.SetIterationTime(r.allDoneMs / 1000);
    }
    state.counters["first_hit_ms"] = median(firsts);
    state.counters["all_done_ms"] = median(totals);
    // What the 20 members together spend on one search: the floor of the
    // all-done time is this over the cores free for them.
    state.counters["members_cpu_ms"] = (net.cpuMs() - cpuBefore) / double(state.iterations());
    const int k = int(state.range(0));
    if (slowestSingle[k] > 0) {
        state.counters["done_vs_slowest_single"] = median(totals) / slowestSingle[k];
        state.counters["first_vs_fastest_single"] = median(firsts) / fastestSingle[k];
    }
}

// What one member's search costs the member: its CPU time per search over
// many searches, of its whole drive (2,000 files in 20 folders) and of one
// folder of 100 files (what a search costs besides the entries).
// state.range(0): 0 the whole drive, 1 one folder.
void BM_OneMemberCpuPerSearch(benchmark::State &state)
{
    setUp();
    Network &net = Network::instance();
    if (!net.up()) {
        state.SkipWithError("the members did not start");
        return;
    }
    TQSearchTarget target = net.targets().at(0);
    if (state.range(0) == 1)
        target.folder = QStringLiteral("/Pub/folder 7");
    std::vector<double> times;
    const double cpuBefore = net.cpuMs(0);
    for (auto _ : state) {
        const Run r = searchOnce({target}, 1);
        if (!r.ok) {
            state.SkipWithError("the search failed");
            return;
        }
        times.push_back(r.allDoneMs);
        state.SetIterationTime(r.allDoneMs / 1000);
    }
    state.counters["search_ms"] = median(times);
    state.counters["member_cpu_ms_per_search"] = (net.cpuMs(0) - cpuBefore) / double(state.iterations());
}

BENCHMARK(BM_OneMemberCpuPerSearch)->ArgName("one_folder")->Arg(0)->Arg(1)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_SearchMembersOneAfterTheOther)->ArgName("wifi")->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SearchMembersAllAtOnce)->ArgNames({"wifi", "inflight"})->Args({0, 8})->Args({0, 20})->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_SearchMembersOneAfterTheOther)->ArgName("wifi")->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SearchMembersAllAtOnce)->ArgNames({"wifi", "inflight"})->Args({1, 8})->Args({1, 20})->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
