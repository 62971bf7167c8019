// The steps of a 10,000-entry folder listing between members, each on its
// own, in this process: the serving side building the text, the tree
// reader alone, the whole reading of the text into items, making the
// remote items, and listing a local folder of 10,000 files as items.
#include "boxes/fileoperationmanager.h"
#include "boxes/filesystemitem.h"
#include "core/log.h"
#include "core/xmlparser.h"
#include "protocol/commands/filelistxml.h"
#include "protocol/commands/getfilelist.h"
#include "protocol/commands/requests.h"
#include "protocol/commandhandlerbuilder.h"
#include "tests/helpers/testmember.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int Entries = 10000;

QString listingDocument()
{
    QList<TQFileListEntry> entries;
    for (int i = 0; i < Entries; ++i) {
        TQFileListEntry e;
        e.name = QStringLiteral("document %1.%2").arg(i).arg(i % 7 == 0 ? QStringLiteral("pdf") : QStringLiteral("txt"));
        e.isDir = i % 50 == 0;
        e.size = quint64(i) * 1013;
        // Modification times a few minutes apart, as in a real folder.
        e.utime = e.ctime = 133000000000000000ULL + quint64(i) * 1370000000ULL;
        entries << e;
    }
    return TQFileListXml::document(entries, TQFileListXml::Form::Listing);
}

void BM_TreeReader10000(benchmark::State &state)
{
    const QByteArray document = listingDocument().toUtf8();
    for (auto _ : state) {
        TQXmlParser parser;
        const auto tree = parser.dictionaryForXMLData(document);
        if (!tree || TQXmlParser::nodeList(tree->value(QStringLiteral("file_list")).toMap().value(QStringLiteral("item"))).size() != Entries)
            state.SkipWithError("tree reader failed");
    }
}

void BM_ParseFilelist10000(benchmark::State &state)
{
    const QString document = listingDocument();
    for (auto _ : state) {
        const TQFileSystemItemList items =
            TQGetFileListCommand::parseFilelist(document, QStringLiteral("\\Pub\\folder"), QStringLiteral("127.0.0.3"));
        if (items.size() != Entries)
            state.SkipWithError("list reader failed");
    }
}

void BM_RemoteItems10000(benchmark::State &state)
{
    for (auto _ : state) {
        TQFileSystemItemList items;
        items.reserve(Entries);
        for (int i = 0; i < Entries; ++i)
            items << TQFileSystemItem::remoteItem(QStringLiteral("/Pub/folder"), QStringLiteral("127.0.0.3"),
                                                  QStringLiteral("document %1.txt").arg(i), i % 50 == 0 ? 1 : 2,
                                                  i * 1013, 133000000000000000ULL + quint64(i) * 1370000000ULL,
                                                  133000000000000000ULL);
        benchmark::DoNotOptimize(items);
    }
}

void BM_LocalListFiles10000(benchmark::State &state)
{
    TQLog::setLogFile(QString());
    QTemporaryDir dir;
    for (int i = 0; i < Entries; ++i)
        QFile(dir.path() + QStringLiteral("/document %1.txt").arg(i)).open(QIODevice::WriteOnly);
    for (auto _ : state) {
        const auto items = TQFileOperationManager::listFiles(dir.path(), QString());
        if (items.size() != Entries)
            state.SkipWithError("listing failed");
    }
}

// The serving side's part of a listing: from the request to the text that
// is sent (the request from this computer, so no access rules apply).
void BM_ServeListing10000(benchmark::State &state)
{
    TQLog::setLogFile(QString());
    QTemporaryDir dir;
    const QString drive = dir.path() + QStringLiteral("/drive");
    writeTestDrive(drive, {{QStringLiteral("Pub"), true}});
    becomeServerMember(drive);
    QDir().mkpath(drive + QStringLiteral("/Pub/many"));
    for (int i = 0; i < Entries; ++i)
        QFile(drive + QStringLiteral("/Pub/many/document %1.txt").arg(i)).open(QIODevice::WriteOnly);
    TQPacket request;
    request.setUCmdType(3);
    request.setUPhaseType(TQPacket::PhaseStart);
    const QByteArray payload = TQFileListRequest{1, QStringLiteral("\\Pub\\many")}.encode();
    request.setPayload(payload);
    const QByteArray packet = request.toStream();
    for (auto _ : state) {
        auto handler = TQCommandHandlerBuilder::createHandler(packet, QStringLiteral("127.0.0.1"));
        if (!handler || handler->exec(packet).size() != TQPacket::HeaderSize + 8)
            state.SkipWithError("listing failed");
    }
}

} // namespace

BENCHMARK(BM_ServeListing10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeReader10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseFilelist10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoteItems10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocalListFiles10000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
