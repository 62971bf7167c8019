// A member's folder of 10,000 entries opened in an explorer pane on
// loopback: the time from the request to the sorted rows shown in the
// list (the listing over the sharing protocol, the merge into the folder
// item, the sort and the view's layout), in this process with the window
// on the offscreen platform.
#include "boxes/boxmanager.h"
#include "core/config.h"
#include "protocol/server.h"
#include "tests/helpers/testmember.h"
#include "ui/explorer/explorerview.h"
#include "ui/explorer/explorerviews.h"
#include "ui/explorer/fileitemmodel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int Entries = 10000;

struct Member
{
    QTemporaryDir dir;
    std::unique_ptr<TQServer> server;
    QString ip = QStringLiteral("127.0.16.2");

    Member()
    {
        const QString drive = dir.path() + QStringLiteral("/drive");
        writeTestDrive(drive, {{QStringLiteral("Pub"), true}});
        QDir().mkpath(drive + QStringLiteral("/Pub/big"));
        for (int i = 0; i < Entries; ++i) {
            QFile f(drive + QStringLiteral("/Pub/big/document %1.%2").arg(Entries - i).arg(i % 7 ? "txt" : "pdf"));
            if (f.open(QIODevice::WriteOnly))
                f.write(QByteArray(i % 97, 'x'));
        }
        becomeServerMember(drive);
        TQConfig::set(TQConfig::BindAddress, ip);
        server = std::make_unique<TQServer>();
        server->startWithPort(0);
        TQConfig::set(TQConfig::SharingPort, QString::number(server->port()));
        // Requests from another address of this machine: another member's.
        TQConfig::set(TQConfig::BindAddress, QStringLiteral("127.0.16.1"));
    }
};

void BM_OpenFolderOf10000Sorted(benchmark::State &state)
{
    static Member member;
    TQExplorerViewController pane(TQExplorerViewController::Member, member.ip, 1);
    pane.resize(800, 600);
    pane.show();
    while (pane.loading() || pane.currentDir().isEmpty())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    for (auto _ : state) {
        pane.openDir(QStringLiteral("/Pub/big"));
        while (pane.loading() || pane.sortModel()->rowCount() != Entries)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        // Shown: the view has laid the sorted rows out and painted them.
        pane.listView()->viewport()->repaint();
        QApplication::processEvents();
        if (pane.sortModel()->index(0, 0).data().toString() != u"document 1.txt")
            state.SkipWithError("not sorted by name");
        state.PauseTiming();
        pane.openDir(QStringLiteral("/Pub"));
        while (pane.loading())
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenFolderOf10000Sorted)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
