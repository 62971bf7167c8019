// The steps of turning a member's 10,000-entry folder listing into items,
// each on its own, in this process: reading the document (with the tree
// reader and with the list reader), making the remote items, and listing a
// local folder of 10,000 files as items.
#include "boxes/fileoperationmanager.h"
#include "boxes/filesystemitem.h"
#include "core/log.h"
#include "device/xmlparser.h"
#include "protocol/commands/filelistxml.h"
#include "protocol/commands/getfilelist.h"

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

} // namespace

BENCHMARK(BM_TreeReader10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseFilelist10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoteItems10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocalListFiles10000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
