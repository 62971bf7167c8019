// The disk format against a real velmorad (simulated backend: formatting
// empties the device's folder) and the free-space figures.
#include "boxes/boxmanager.h"
#include "boxes/diskformat.h"
#include "core/config.h"
#include "core/deviceinfo.h"
#include "core/globaldata.h"
#include "core/misc.h"
#include "core/serverproxy.h"
#include "tests/e2e/network.h"
#include "tests/support/application.h"

namespace {
// Shared by two outcomes: a format refused by the checks and an erase that fails. The message is
// the same in both, so the tests tell them apart by the alert's title and informative text.
const QString failed = QStringLiteral("フォーマットに失敗しました。");

// Each test builds its own TQE2ENetwork and passes it to attach(), which fills in the config, the
// global state and `disk`. The proxy manager is shared by the whole process, so it is reset on
// both sides of a test to keep a connection to one test's velmorad out of the next.
class DiskFormatTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        TQServerProxy::sharedManager()->reset();
    }
    void TearDown() override
    {
        TQServerProxy::sharedManager()->reset();
        SandboxedTest::TearDown();
    }

    // velmorad with these devices; the first becomes the attached device
    // of the global state as the start-up would make it.
    void attach(TQE2ENetwork &net, const QJsonArray &devices, bool server = true)
    {
        // The order matters: the new bus is configured first, then the proxy is reset, so that
        // listDevices() below asks this velmorad and not one reached earlier.
        TQConfig::set(TQConfig::DaemonBus, net.startService(QStringLiteral("pc"), devices));
        TQServerProxy::sharedManager()->reset();
        TQGlobalData *g = TQGlobalData::sharedManager();
        g->setSoftType(server ? TQSoftType::Server : TQSoftType::Client);
        const auto listed = TQMisc::listDevices();
        // With nothing listed the global device record stays as it was.
        if (!listed.isEmpty())
            g->setDeviceInfo(listed.first());
        disk = net.dir() + QStringLiteral("/pc/disk");
        // A marker file: whether it still exists later shows if the erase took place.
        writeText(disk + QStringLiteral("/old.txt"), "data that the format erases");
    }

    // Folder that stands for the device's volume; empty until attach() has run.
    QString disk;
};
} // namespace

// Each case attaches one good device, then changes a single condition, and calls
// executeDiskFormat() directly. That skips the questions of formatDisk(), so the single alert
// expected is the refusal itself.
TEST_F(DiskFormatTest, ChecksRefuseBeforeAnythingIsErased)
{
    const struct
    {
        const char *what;
        // Differs in every case and from the other tests' 108 to 110, so no two networks share a
        // block.
        int block;
        int devices;         // listed by velmorad
        bool server;
        bool keepDeviceInfo; // deviceInfo present
        QString bsdName;
        int releaseIdListed; // release id velmorad lists (the attached one has 256)
        QString reason;
    } cases[] = {
        {"client software", 101, 1, false, true, QStringLiteral("/dev/sdx"), 256, QStringLiteral("サーバーソフト時しかフォーマットはできません。")},
        {"no device record", 102, 1, true, false, QStringLiteral("/dev/sdx"), 256, QStringLiteral("ディスク情報が取得できません。")},
        {"device gone", 103, 0, true, true, QStringLiteral("/dev/sdx"), 256, QStringLiteral("ヴェルモラの接続が確認できません。")},
        {"two devices", 104, 2, true, true, QStringLiteral("/dev/sdx"), 256, QStringLiteral("複数のヴェルモラが接続されています。")},
        {"another device", 105, 1, true, true, QStringLiteral("/dev/sdx"), 257, QStringLiteral("異なるヴェルモラが接続されています。")},
        {"disk0 in lower case", 106, 1, true, true, QStringLiteral("disk0"), 256, QStringLiteral("ディスク名が不正です。(BSD Name:disk0)")},
        {"name too short", 107, 1, true, true, QStringLiteral("sdx"), 256, QStringLiteral("ディスク名が不正です。(BSD Name:sdx)")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TQE2ENetwork net(c.block);
        // Drops the device record and flags left by the previous case.
        TQGlobalData::sharedManager()->reset();
        attach(net, {net.device(QStringLiteral("pc"), c.bsdName)}, c.server);
        TQGlobalData *g = TQGlobalData::sharedManager();
        // Has to follow attach(), which has just stored a record.
        if (!c.keepDeviceInfo)
            g->setDeviceInfo(nullptr);
        // The list is replaced after attaching, so the recorded device and the listed ones can
        // disagree. With 0 devices it is empty, with 2 a /dev/sdy joins the first, and release id
        // 257 no longer matches the recorded 256 although the name is the same.
        QJsonArray listed;
        for (int i = 0; i < c.devices; ++i)
            listed.append(net.device(QStringLiteral("pc"), i ? QStringLiteral("/dev/sdy") : c.bsdName, c.releaseIdListed));
        net.setDevices(QStringLiteral("pc"), listed);

        // Alerts pile up over the cases, so the growth is checked, not the total.
        const int before = int(frontEnd.alerts().size());
        EXPECT_EQ(TQDiskFormat::executeDiskFormat(), TQWindowAnswer::Failed);
        // A refusal must not leave the formatting flag set.
        EXPECT_FALSE(g->formatting());
        const auto alerts = frontEnd.alerts();
        ASSERT_EQ(alerts.size(), before + 1);
        EXPECT_EQ(alerts.last().title, QStringLiteral("エラー"));
        EXPECT_EQ(alerts.last().message, failed);
        EXPECT_EQ(alerts.last().informativeText, c.reason);
        // The log also spans the cases, but the seven reasons all differ, so an earlier case's
        // entry cannot satisfy this check.
        EXPECT_TRUE(log.contains(QStringLiteral("exception at disk format: disk format error.: %1").arg(c.reason)));
        EXPECT_TRUE(QFileInfo::exists(disk + QStringLiteral("/old.txt"))) << "erased although refused";
    }
}

// Declining yields nullopt, distinct from Ok and Failed. Alternate alone leads on to the second
// question; Default and Other both stop at the question they answer.
TEST_F(DiskFormatTest, AnsweringNoChangesNothing)
{
    TQE2ENetwork net(108);
    attach(net, {net.device(QStringLiteral("pc"), QStringLiteral("/dev/sdx"))});
    // The default button is "いいえ", the alternate "はい".
    const struct
    {
        QList<TQAlertAnswer> answers;
        int questions;
    } cases[] = {{{TQAlertAnswer::Default}, 1},
                 {{TQAlertAnswer::Alternate, TQAlertAnswer::Default}, 2},
                 {{TQAlertAnswer::Other}, 1}};
    for (const auto &c : cases) {
        const int before = int(frontEnd.alerts().size());
        frontEnd.answerAlerts(c.answers);
        EXPECT_EQ(TQDiskFormat::formatDisk(), std::nullopt);
        // The running total goes 1, 3, 4 over the three cases.
        EXPECT_EQ(frontEnd.alerts().size(), before + c.questions);
        EXPECT_TRUE(QFileInfo::exists(disk + QStringLiteral("/old.txt")));
    }
    EXPECT_EQ(frontEnd.alerts().constFirst().title, QStringLiteral("フォーマット"));
    // The last case stopped after one question, so this text, like the title above, belongs to the
    // first question.
    EXPECT_EQ(frontEnd.alerts().constLast().message, QStringLiteral("フォーマットを実行すると、ヴェルモラの中に保存されたすべてのデータが削除されます。\n"
                                                                 "フォーマットには時間がかかります。その間、フォーマットをキャンセルすることはできません。\n\n"
                                                                 "フォーマットを実行しますか？"));
}

TEST_F(DiskFormatTest, FormattingErasesAndRebuildsTheCatalogue)
{
    TQE2ENetwork net(109);
    attach(net, {net.device(QStringLiteral("pc"), QStringLiteral("/dev/sdx"))});
    QDir().mkpath(disk + QStringLiteral("/Velmora System"));
    QDir().mkpath(disk + QStringLiteral("/写真"));
    // A catalogue with a box of its own, so that the check below can tell a rebuilt Box.xml from a
    // surviving one.
    writeText(disk + QStringLiteral("/Velmora System/Box.xml"), "<?xml version=\"1.0\"?>\n<box name=\"写真\" open=\"1\" />\n");
    // One "はい" for each of the two questions.
    frontEnd.answerAlerts({TQAlertAnswer::Alternate, TQAlertAnswer::Alternate});
    EXPECT_EQ(TQDiskFormat::formatDisk(), TQWindowAnswer::Ok);
    EXPECT_FALSE(QFileInfo::exists(disk + QStringLiteral("/old.txt")));
    EXPECT_FALSE(QFileInfo::exists(disk + QStringLiteral("/写真")));
    // The erase empties the folder, so what is found here was created after it.
    EXPECT_TRUE(QFileInfo(disk + QStringLiteral("/_RECVBOX")).isDir());
    EXPECT_EQ(TQGlobalData::sharedManager()->recvBoxPath(), disk + QStringLiteral("/_RECVBOX"));
    const QString boxes = readText(disk + QStringLiteral("/Velmora System/Box.xml"));
    EXPECT_TRUE(boxes.contains(QStringLiteral("<box name=\"ボックス１\" open=\"1\" />"))) << qPrintable(boxes);
    EXPECT_EQ(frontEnd.alerts().constLast().message, QStringLiteral("フォーマットが完了しました。"));
    EXPECT_FALSE(TQGlobalData::sharedManager()->formatting());
}

TEST_F(DiskFormatTest, AFailingEraseShowsItsStatusAndRebuildsNothing)
{
    TQE2ENetwork net(110);
    // A device without a volume: velmorad cannot erase it.
    QJsonObject noVolume = net.device(QStringLiteral("pc"), QStringLiteral("/dev/sdx"));
    // Must be removed before attach(), which hands the description to velmorad.
    noVolume.remove(QStringLiteral("volume"));
    attach(net, {noVolume});
    frontEnd.answerAlerts({TQAlertAnswer::Alternate, TQAlertAnswer::Alternate});
    EXPECT_EQ(TQDiskFormat::formatDisk(), TQWindowAnswer::Failed);
    const TQAlertRequest last = frontEnd.alerts().constLast();
    EXPECT_EQ(last.title, QStringLiteral("フォーマット"));
    EXPECT_EQ(last.message, failed);
    // Just the prefix is fixed here; the next check rules out a failure reported with status 0.
    EXPECT_TRUE(last.informativeText.source().startsWith(QStringLiteral("error code:")))
        << qPrintable(last.informativeText.source());
    EXPECT_NE(last.informativeText, QStringLiteral("error code:0"));
    EXPECT_TRUE(TQBoxManager::sharedManager()->list().isEmpty());
}

// percentText gives the free share while level is the used share: 2.5 of 10 GiB free reads 25.0 %
// with a level of 75.0.
TEST(FreeSpace, FiguresAndTexts)
{
    const quint64 GiB = 1073741824ULL;
    const struct
    {
        quint64 total, free;
        const char *totalText, *freeText, *usedText, *percentText;
        double level;
    } cases[] = {
        {10 * GiB, 5 * GiB / 2, "10.0 GiB", "2.5 GiB", "7.5 GiB", "空き 25.0 %", 75.0},
        {GiB, GiB, "1.0 GiB", "1.0 GiB", "0.0 GiB", "空き 100.0 %", 0.0},
        {0, 0, "0.0 GiB", "0.0 GiB", "0.0 GiB", "空き 0.0 %", 0.0}, // unreadable volume: no NaN
    };
    for (const auto &c : cases) {
        const TQFreeSpaceFigures f = TQFreeSpaceFigures::fromBytes(c.total, c.free);
        EXPECT_EQ(f.totalText(), QString::fromUtf8(c.totalText));
        EXPECT_EQ(f.freeText(), QString::fromUtf8(c.freeText));
        EXPECT_EQ(f.usedText(), QString::fromUtf8(c.usedText));
        EXPECT_EQ(f.percentText(), QString::fromUtf8(c.percentText));
        EXPECT_DOUBLE_EQ(f.level, c.level);
    }
    // An empty path falls back to the root volume. Its sizes depend on the machine, so the path
    // alone is compared.
    EXPECT_EQ(TQFreeSpaceFigures::ofVolume(QString()).volumePath, QStringLiteral("/"));
}
