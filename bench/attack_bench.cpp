// An honest member's listings while nine addresses attack the serving
// member, which runs with its default limits (a velmora_test_member child
// process): each address keeps 8 conversations that send a byte every
// 0.5 s, 8 that send a whole packet every 0.9 s, and 64 connections that
// send nothing, and reopens them as soon as they are closed. Each
// iteration is one listing of a folder by the real calling side; its time
// is the figure, the listings that failed are counted.
#include "core/config.h"
#include "core/log.h"
#include "protocol/commands/getfilelist.h"
#include "tests/helpers/testmember.h"
#include "tests/protocol/attackers.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

const QString MemberAddress = QStringLiteral("127.0.0.3");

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
        for (int i = 0; i < 10; ++i)
            QFile(drive + QStringLiteral("/Pub/file %1.txt").arg(i)).open(QIODevice::WriteOnly);
        for (port = 20301; port < 20400; ++port) {
            process.setProgram(QStringLiteral(VELMORA_BINARY_DIR "/tests/velmora_test_member"));
            process.setArguments({QStringLiteral("--bind"), MemberAddress, QStringLiteral("--port"),
                                  QString::number(port), QStringLiteral("--drive"), drive});
            process.start();
            if (process.waitForStarted() && process.waitForReadyRead(10000) && process.readAll().startsWith("ready"))
                break;
            process.kill();
            process.waitForFinished();
        }
        TQConfig::set(TQConfig::BindAddress, QStringLiteral("127.0.0.2"));
    }
    ~Member()
    {
        process.closeWriteChannel();
        process.waitForFinished(10000);
    }
};

void BM_ListingWhileNineAddressesAttack(benchmark::State &state)
{
    Member m;
    peers::Attack::Plan plan;
    plan.trickling = 8;
    plan.spaced = 8;
    plan.silent = 64;
    plan.byteGap = std::chrono::milliseconds(500);
    plan.packetGap = std::chrono::milliseconds(900);
    peers::Attack attack(m.port, plan, MemberAddress.toLatin1());
    // The attack in place, and longer than any of its conversations may last.
    std::this_thread::sleep_for(std::chrono::seconds(8));
    std::vector<double> times;
    int failed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        TQGetFileListCommand list;
        list.begin(MemberAddress, quint32(m.port), 1, QStringLiteral("/Pub"));
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (list.lastError() != 0 || !list.fileList() || list.fileList()->size() != 10)
            ++failed;
        times.push_back(s);
        state.SetIterationTime(s);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    std::sort(times.begin(), times.end());
    state.counters["failed"] = failed;
    state.counters["median_ms"] = times[times.size() / 2] * 1000;
    state.counters["max_ms"] = times.back() * 1000;
    state.counters["attack_connections"] = attack.connections();
    attack.stop();
}

} // namespace

BENCHMARK(BM_ListingWhileNineAddressesAttack)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
