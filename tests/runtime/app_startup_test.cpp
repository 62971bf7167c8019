// The start-up sequence in this process (so that its windows and settings
// can be looked at) against a real velmorad and the device emulator; and
// the small rules of the start-up and the monitors.
#include "boxes/boxmanager.h"
#include "boxes/fileoperationmanager.h"
#include "runtime/app.h"
#include "runtime/appmonitor.h"
#include "runtime/processingwindow.h"
#include "core/config.h"
#include "core/globaldata.h"
#include "core/serverproxy.h"
#include "core/store.h"
#include "core/usersetting.h"
#include "core/wait.h"
#include "tests/e2e/network.h"
#include "tests/support/application.h"

namespace {
// Scripted answers of the start-up's windows, each recorded.
class StartUpFrontEnd : public TQScriptedFrontEnd
{
public:
    // The tick is handed back whatever the answer is, so a test can combine Cancel with a ticked
    // box and see that the caller ignores it.
    TQWindowAnswer clientSoftStartUp(int &notConfirm) override
    {
        ++clientNotices;
        notConfirm = noticeTicked;
        return noticeAnswer;
    }
    TQWindowAnswer accountSettingOnFirstStartUp(QString &userName) override
    {
        // Records the name the window was opened with, before an Ok replaces it. On Cancel the
        // caller's name is left untouched.
        accountShownWith << userName;
        if (accountAnswer == TQWindowAnswer::Ok)
            userName = QStringLiteral("Hanako");
        return accountAnswer;
    }
    TQWindowAnswer networkSettingOnFirstStartUp(QString &ssid, QString &password) override
    {
        ++networkWindows;
        ssid = QStringLiteral("home");
        password = QStringLiteral("homepass1");
        return TQWindowAnswer::Ok;
    }
    void setProgressMessage(const QString &text) override
    {
        // The lock guards the list against messages that arrive on another thread while a test
        // reads it; progressTexts() takes the same lock and returns a copy.
        QMutexLocker l(&lock);
        progress << text;
    }
    void openHelpAndAboutNetwork() override { ++helpOpened; }
    QStringList progressTexts()
    {
        QMutexLocker l(&lock);
        return progress;
    }

    TQWindowAnswer noticeAnswer = TQWindowAnswer::Ok;
    int noticeTicked = 0;
    // Cancel by default, so a first start keeps the proposed name unless a test chooses otherwise.
    TQWindowAnswer accountAnswer = TQWindowAnswer::Cancel;
    std::atomic<int> clientNotices{0};
    std::atomic<int> networkWindows{0};
    std::atomic<int> helpOpened{0};
    QStringList accountShownWith;

private:
    QMutex lock;
    QStringList progress;
};

class StartUpTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        // Installed after the base set-up, so that this front end answers the windows. The tests
        // here must therefore look at windows.alerts() and not at the base class's front end.
        TQFrontEnd::setInstance(&windows);
        useOwnKeychainService();
        TQWait::reset();
        TQServerProxy::sharedManager()->reset();
        openStore();
    }
    void TearDown() override
    {
        // Lets go of the store before the base class ends the sandbox in which the store's file
        // lies.
        TQGlobalData::sharedManager()->setManagedObjectContext(nullptr);
        TQServerProxy::sharedManager()->reset();
        TQWait::reset();
        SandboxedTest::TearDown();
    }

    void openStore()
    {
        TQStoreError error;
        // The folder has to exist before the store can create its file in it.
        QDir().mkpath(pathIn(QStringLiteral("data")));
        auto store = TQStore::open(pathIn(QStringLiteral("data/Velmora.storedata")), error);
        // A failed ASSERT leaves only this helper, not the test that is running; the global state
        // then simply gets no store.
        ASSERT_TRUE(store) << qPrintable(error.description);
        TQGlobalData::sharedManager()->setManagedObjectContext(store);
    }

    // Points this process at the network as a member at the address.
    void memberAt(TQE2ENetwork &net, const QString &address, const QString &bus)
    {
        TQConfig::set(TQConfig::DaemonBus, bus);
        TQConfig::set(TQConfig::HostAddresses, address);
        TQConfig::set(TQConfig::BindAddress, address);
        TQConfig::set(TQConfig::SharingPort, QString::number(net.sharingPort()));
        // Without an emulator there is no device port, and port 9 takes its place so that requests
        // to the device fail instead of going to port 0.
        TQConfig::set(TQConfig::DeviceHttpPort, QString::number(net.devicePort() > 0 ? net.devicePort() : 9));
        TQConfig::set(TQConfig::UpdateCheckHost, QStringLiteral("%1:%2").arg(net.address(0, 1)).arg(net.devicePort()));
        TQConfig::set(TQConfig::DeviceWaitScale, QStringLiteral("0.01"));
        TQConfig::set(TQConfig::MonitorTick, QStringLiteral("50"));
        TQConfig::set(TQConfig::ScratchDir, pathIn(QStringLiteral("tmp")));
        QDir().mkpath(pathIn(QStringLiteral("tmp")));
        // Comes last, so that the next use of the proxy finds the bus set above.
        TQServerProxy::sharedManager()->reset();
    }

    // One start-up and its orderly end, as one run of the program.
    bool run()
    {
        TQWait::reset();
        // The application lives only for this call, while the store and the user settings stay.
        // Calling run() twice in one test therefore acts as a restart of the program on the same
        // data.
        TQApp app;
        const bool ok = app.initialize();
        // Called after a failed initialize() too, so that a start-up that broke off is also ended
        // in order before the object goes away.
        app.finish();
        return ok;
    }

    QJsonObject homeDevice(const TQE2ENetwork &net)
    {
        // The network name and password are the ones that StartUpFrontEnd enters in the network
        // window, so the settings of a first start match this access point.
        return QJsonObject{{QStringLiteral("name"), QStringLiteral("ap")},
                           {QStringLiteral("address"), net.address(0, 1)},
                           {QStringLiteral("mode"), 0},
                           {QStringLiteral("ssids"), networkSsids(QStringLiteral("home"), QStringLiteral("homepass1"))}};
    }

    StartUpFrontEnd windows;
};
} // namespace

TEST_F(StartUpTest, FirstStartAsksOnceAndKeepsTheDefaultNameWhenCancelled)
{
    TQE2ENetwork net(111);
    ASSERT_TRUE(net.startDevices(QJsonObject{{QStringLiteral("devices"), QJsonArray{homeDevice(net)}}}));
    // One attached device makes this computer the server; the client test passes an empty list
    // instead.
    memberAt(net, net.address(0, 100), net.startService(QStringLiteral("pc"), {net.device(QStringLiteral("pc"), QStringLiteral("/dev/sdx"))}));

    // The user id is taken from the clock at the first start. Its exact value can't be known, so
    // it is held between one reading before the run and one after it.
    const qint64 before = TQApp::userIdNow();
    ASSERT_TRUE(run());
    EXPECT_EQ(windows.accountShownWith, QStringList{QStringLiteral("user")});
    EXPECT_EQ(TQUserSetting::userName(), QStringLiteral("user"));
    const qint64 id = TQUserSetting::userId().value_or(QString()).toLongLong();
    EXPECT_GE(id, before);
    EXPECT_LE(id, TQApp::userIdNow());
    EXPECT_EQ(windows.networkWindows, 1);
    EXPECT_EQ(TQUserSetting::mynetSsid().value_or(QString()), QStringLiteral("home"));
    EXPECT_EQ(windows.helpOpened, 1);
    // This setting has been cleared by the first start, and the second run below must leave the
    // help closed.
    EXPECT_EQ(TQUserSetting::confirmCallHelp(), 0);
    // The empty catalogue got its first box.
    ASSERT_EQ(TQBoxManager::sharedManager()->list().size(), 1);
    EXPECT_EQ(TQBoxManager::sharedManager()->list().first().name(), QStringLiteral("ボックス１"));

    // The next start asks nothing and opens no help.
    ASSERT_TRUE(run());
    EXPECT_EQ(windows.accountShownWith.size(), 1);
    EXPECT_EQ(windows.networkWindows, 1);
    EXPECT_EQ(windows.helpOpened, 1);
    // The id is made once; a second start that made a new one would turn the same user into
    // another.
    EXPECT_EQ(TQUserSetting::userId().value_or(QString()).toLongLong(), id);
    EXPECT_EQ(TQBoxManager::sharedManager()->list().size(), 1);
    EXPECT_TRUE(windows.alerts().isEmpty());
}

// The setting starts at 1 and drops to 0 only in the last row, where the box is ticked and the
// window confirmed. Cancel with a tick and Ok without one both leave it at 1.
TEST_F(StartUpTest, ClientNoticeChangesTheSettingOnlyWhenTickedAndConfirmed)
{
    const struct
    {
        TQWindowAnswer answer;
        int ticked, settingAfter;
    } cases[] = {{TQWindowAnswer::Cancel, 1, 1}, {TQWindowAnswer::Ok, 0, 1}, {TQWindowAnswer::Ok, 1, 0}};
    // Each row gets its own address block, 112 to 114, so its network can't meet that of another
    // row or of the tests around it.
    int block = 112;
    for (const auto &c : cases) {
        TQE2ENetwork net(block++);
        memberAt(net, net.address(0, 2), net.startService(QStringLiteral("pc"), {}));
        TQConfig::set(TQConfig::WifiBackend, net.wifi(QStringLiteral("pc"), QString(), {}));
        // Set again for each row, since the setting outlives a run and the notice has to appear
        // every time.
        TQUserSetting::setConfirmStartAsClient(1);
        windows.noticeAnswer = c.answer;
        windows.noticeTicked = c.ticked;
        const int shown = windows.clientNotices;
        EXPECT_TRUE(run()) << "the start-up goes on in every case";
        EXPECT_EQ(windows.clientNotices, shown + 1);
        EXPECT_EQ(TQUserSetting::confirmStartAsClient(), c.settingAfter) << tqValue(c.answer) << c.ticked;
        EXPECT_EQ(TQGlobalData::sharedManager()->softType(), TQSoftType::Client);
        EXPECT_TRUE(TQGlobalData::sharedManager()->gatewayIp().isEmpty());
    }
}

TEST_F(StartUpTest, AddressSearchCyclesItsDotsThenGivesRowFour)
{
    TQE2ENetwork net(115);
    // No emulator: the device's address never answers.
    memberAt(net, net.address(0, 100), net.startService(QStringLiteral("pc"), {net.device(QStringLiteral("pc"), QStringLiteral("/dev/sdx"))}));
    EXPECT_FALSE(run());
    const auto alerts = windows.alerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().message, QStringLiteral("ヴェルモラデバイスを認識することができません。"));
    EXPECT_TRUE(log.contains(QStringLiteral("GatewayIP and ListenIP not found.")));
    QStringList ticks = windows.progressTexts();
    // The search starts with the one-dot text. Everything up to and including its first appearance
    // is cut off, so ticks[0] is the text after the first tick.
    const qsizetype first = ticks.indexOf(QStringLiteral("ヴェルモラ本体の各種情報取得中．　　"));
    ASSERT_GE(first, 0);
    ticks = ticks.mid(first + 1);
    // Each text stays for ten ticks, so a whole cycle takes 30 and the 31st is needed to see it
    // begin again. The check also keeps the loop below inside the list.
    ASSERT_GE(ticks.size(), 31) << "the search gave up too soon to see a whole cycle";
    const QString two = QStringLiteral("ヴェルモラ本体の各種情報取得中．．　");
    const QString three = QStringLiteral("ヴェルモラ本体の各種情報取得中．．．");
    const QString one = QStringLiteral("ヴェルモラ本体の各種情報取得中．　　");
    // Indexes 0 to 9 show two dots, 10 to 19 three, 20 to 29 one, and index 30 is back at two.
    // Wide spaces fill up the missing dots, so the text keeps its length while it changes.
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(ticks[i], i < 10 ? two : i < 20 ? three : i < 30 ? one : two) << "tick " << i + 1;
}

TEST_F(StartUpTest, AnExceptionGivesRowFiveWithItsReason)
{
    TQE2ENetwork net(116);
    // The emulator runs here so that the address search succeeds and the start-up gets as far as
    // making the folder.
    ASSERT_TRUE(net.startDevices(QJsonObject{{QStringLiteral("devices"), QJsonArray{homeDevice(net)}}}));
    // A file where the receive-only box belongs: the folder cannot be made.
    const QString bus = net.startService(QStringLiteral("pc"), {net.device(QStringLiteral("pc"), QStringLiteral("/dev/sdx"))});
    // Written after the service has started but before run(), so the file is already in the way
    // when the start-up wants to create the folder.
    writeText(net.dir() + QStringLiteral("/pc/disk/_RECVBOX"), "not a folder");
    memberAt(net, net.address(0, 100), bus);
    EXPECT_FALSE(run());
    const auto alerts = windows.alerts();
    ASSERT_FALSE(alerts.isEmpty());
    // The last alert is the one examined, so earlier ones would not disturb the test.
    const TQAlertRequest &a = alerts.last();
    EXPECT_EQ(a.message, QStringLiteral("アプリの初期化中にエラーが発生しました。"));
    EXPECT_EQ(a.informativeText, QStringLiteral("Create directory fail."));
    EXPECT_TRUE(log.contains(QStringLiteral("exception: error: Create directory fail.")));
}

// The rows put the limit at 1.2: 1.3 is newer, 1.2 itself is not, and a third part doesn't count,
// so 1.2.9 is not newer either. A lone major number works as well (2 is newer, 1 is not), and an
// empty text is never newer.
TEST(StartUpRules, NewerVersions)
{
    const struct
    {
        const char *version;
        bool newer;
    } cases[] = {{"2.0", true}, {"1.3", true}, {"1.2", false}, {"1.2.9", false}, {"1.1", false},
                 {"2", true},   {"1", false},  {"", false},    {"0.9", false}};
    for (const auto &c : cases)
        EXPECT_EQ(TQApp::isNewerVersion(QString::fromLatin1(c.version)), c.newer) << c.version;
}

// A server wants exactly one device and is warned about none or several; a client wants none and
// is told as soon as one appears. An empty text means there is nothing to show.
TEST(MonitorRules, DeviceMessagesByRoleAndCount)
{
    EXPECT_TRUE(TQAppMonitor::deviceMessage(TQSoftType::Server, 0).startsWith(QStringLiteral("「ヴェルモラ」本体との接続が確認できません。")));
    EXPECT_TRUE(TQAppMonitor::deviceMessage(TQSoftType::Server, 1).isEmpty());
    EXPECT_TRUE(TQAppMonitor::deviceMessage(TQSoftType::Server, 2).startsWith(QStringLiteral("複数の「ヴェルモラ」が接続されました。")));
    EXPECT_TRUE(TQAppMonitor::deviceMessage(TQSoftType::Server, 3).startsWith(QStringLiteral("複数の「ヴェルモラ」が接続されました。")));
    EXPECT_TRUE(TQAppMonitor::deviceMessage(TQSoftType::Client, 0).isEmpty());
    EXPECT_TRUE(TQAppMonitor::deviceMessage(TQSoftType::Client, 1).startsWith(QStringLiteral("「ヴェルモラ」の接続を確認しました。")));
}

TEST(MonitorRules, MemberChecksRotateThroughThePanes)
{
    // The arguments are the pane checked last and the number of panes. The next one follows, and
    // past the end it starts again at 0: after 2 of 3 comes 0. The -1 of a fresh start also leads
    // to 0, and with no panes the result is -1, which is no valid index.
    EXPECT_EQ(TQAppMonitor::nextMemberIndex(2, 3), 0);
    EXPECT_EQ(TQAppMonitor::nextMemberIndex(-1, 3), 0);
    EXPECT_EQ(TQAppMonitor::nextMemberIndex(0, 3), 1);
    EXPECT_EQ(TQAppMonitor::nextMemberIndex(0, 1), 0);
    EXPECT_EQ(TQAppMonitor::nextMemberIndex(5, 2), 0); // panes closed since
    EXPECT_EQ(TQAppMonitor::nextMemberIndex(0, 0), -1);
}

TEST(BusyWindow, SixImagesInTurn)
{
    QStringList names;
    // Eight steps run past the six images: n = 5 gives image 06 and n = 6 is back at 01.
    for (int n = 0; n < 8; ++n)
        names << TQProcessingWindowController::imageName(n);
    EXPECT_EQ(names.join(u' '), QStringLiteral("wait_anime_01.png wait_anime_02.png wait_anime_03.png wait_anime_04.png "
                                               "wait_anime_05.png wait_anime_06.png wait_anime_01.png wait_anime_02.png"));
    bool ran = false;
    // The work has been done by the time run() returns, so the flag can be read without waiting.
    EXPECT_EQ(TQProcessingWindowController::run([&] { ran = true; }), TQWindowAnswer::Ok);
    EXPECT_TRUE(ran);
}

// The application reaches other members' files from the moment it exists,
// before any start-up step has run.
TEST_F(StartUpTest, TheApplicationReachesMembersFilesThroughTheSharingCommands)
{
    TQConfig::set(TQConfig::SharingPort, QStringLiteral("9")); // nothing listens there
    // Only constructed, with no initialize(), because the constructor alone must install the file
    // operations.
    TQApp app;
    EXPECT_TRUE(TQFileOperationManager::listFiles(QStringLiteral("\\Box"), QStringLiteral("127.0.0.1")).isEmpty());
    // An empty list would also come back if no operations were installed. The missing log line and
    // the communication error below show that the request really was tried and failed on the
    // connection.
    EXPECT_TRUE(log.lines().filter(QStringLiteral("no member file operations installed")).isEmpty());
    ASSERT_FALSE(windows.alerts().isEmpty());
    EXPECT_EQ(windows.alerts().last().message,
              QStringLiteral("通信エラーが発生しました。\nメンバーと応答がとれなくなっている可能性があります。"));
}
