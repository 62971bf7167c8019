// The start-up of real `velmora --headless` processes against the device
// emulator and velmorad: both roles, the failure rows, a device answering
// garbage, the orderly end.
#include "tests/e2e/network.h"
#include "tests/support/application.h"

#include <QTcpServer>

namespace {
// Runs real member processes on loopback addresses and judges them only from outside: exit code,
// standard output, error text, log, files on disk and the port they leave. A StartUp test builds a
// TQE2ENetwork with a block number used by no other test here, starts the emulated device if it
// needs one, then a service, then the member on that service's bus; the order matters because
// startMember takes the bus that startService returns. The row strings are the alerts expected in
// a failed member's error text. The two Demo tests drive scripts/demo instead and read what it
// prints and leaves behind.
const QString rowPlural = QStringLiteral("複数のヴェルモラデバイスが挿入されているため起動できません。");
const QString rowService = QStringLiteral("ヴェルモラのデータ共有サービス（Velmorad）が起動していません。");
const QString rowWlan = QStringLiteral("無線LANデバイスを有効にしてください。");
const QString rowDevice = QStringLiteral("ヴェルモラデバイスを認識することができません。");

// One access point "home" at 127.<block>.0.1 that lists the client at .2.
QJsonObject homeScenario(const TQE2ENetwork &net, const QJsonObject &faults = {})
{
    // The dhcp array holds the addresses the tests give their members, .100 for the server role
    // and .2 for the client. Change one here and the startMember calls must follow.
    QJsonObject device{{QStringLiteral("name"), QStringLiteral("ap")},
                       {QStringLiteral("address"), net.address(0, 1)},
                       {QStringLiteral("mode"), 0},
                       {QStringLiteral("ssids"), networkSsids(QStringLiteral("home"), QStringLiteral("homepass1"))},
                       {QStringLiteral("dhcp"), QJsonArray{net.address(0, 100), net.address(0, 2)}}};
    // Faults are keyed by command name, or "*" for all commands. Without any, the key is left out
    // of the device altogether.
    if (!faults.isEmpty())
        device.insert(QStringLiteral("faults"), faults);
    return QJsonObject{{QStringLiteral("devices"), QJsonArray{device}}};
}

QJsonArray homeWifi()
{
    // The name and passphrase have to agree with the device in homeScenario(): its network "home"
    // is listed as L_home, with homepass1.
    return QJsonArray{QJsonObject{{QStringLiteral("ssid"), QStringLiteral("L_home")},
                                  {QStringLiteral("signal"), -50},
                                  {QStringLiteral("passphrase"), QStringLiteral("homepass1")}}};
}
} // namespace

TEST(StartUp, BothRolesStartAndTheServerFindsTheClient)
{
    TQE2ENetwork net(61);
    ASSERT_TRUE(net.startDevices(homeScenario(net)));
    const QString busB = net.startService(QStringLiteral("B"), {});
    auto &client = net.startMember(QStringLiteral("B"), net.address(0, 2), busB,
                                   {QStringLiteral("--wifi-backend"),
                                    net.wifi(QStringLiteral("B"), QStringLiteral("L_home"), homeWifi())});
    // The client must be answering before the server starts, because the server's output is later
    // searched for the member line of a client it found while starting. ASSERT stops here, so a
    // dead client does not show up as a list of server failures.
    ASSERT_TRUE(TQE2ENetwork::waitReady(client)) << qPrintable(client.err());
    EXPECT_TRUE(client.out().contains(QStringLiteral("ready role=client gateway=%1 self=%2").arg(net.address(0, 1), net.address(0, 2))))
        << qPrintable(client.out());

    // The attached device is what sets the two members apart: the one whose service offers
    // /dev/sdx reports role=server, the one whose service has an empty list reports role=client.
    const QString busA = net.startService(QStringLiteral("A"), {net.device(QStringLiteral("A"), QStringLiteral("/dev/sdx"))});
    auto &server = net.startMember(QStringLiteral("A"), net.address(0, 100), busA,
                                   {QStringLiteral("--mynet-ssid"), QStringLiteral("home")});
    ASSERT_TRUE(TQE2ENetwork::waitReady(server)) << qPrintable(server.err());
    // One snapshot serves the checks below, so the connection, member and box lines must all have
    // been printed by the time waitReady() returns.
    const QString out = server.out();
    EXPECT_TRUE(out.contains(QStringLiteral("ready role=server gateway=%1 self=%2").arg(net.address(0, 1), net.address(0, 100))))
        << qPrintable(out);
    // The own network is judged from the first SSID the device lists, L_home (slot 2).
    EXPECT_TRUE(out.contains(QStringLiteral("connection=2"))) << qPrintable(out);
    EXPECT_TRUE(out.contains(QStringLiteral("member ip=%1 name=B role=client").arg(net.address(0, 2)))) << qPrintable(out);
    // An empty catalogue gets its first box, published.
    EXPECT_TRUE(out.contains(QStringLiteral("box name=ボックス１ published=1"))) << qPrintable(out);
    // The box has to exist on the emulated disk too; the printed line alone would not show that
    // anything was written.
    EXPECT_TRUE(QFileInfo::exists(net.dir() + QStringLiteral("/A/disk/_RECVBOX")));
    EXPECT_TRUE(QFileInfo::exists(net.dir() + QStringLiteral("/A/disk/Velmora System/Box.xml")));
    // The routes went through velmorad.
    EXPECT_TRUE(readText(net.dir() + QStringLiteral("/A/routes.txt")).contains(QStringLiteral("%1 via %2").arg(net.address(0, 2), net.address(0, 1))));

    // Both members are signalled before either is waited for, so they shut down side by side. Exit
    // code 0 is the mark of an orderly end, against 1 for a start-up that failed or was
    // interrupted.
    server.signal(SIGTERM);
    client.signal(SIGTERM);
    EXPECT_EQ(server.waitForExit(), 0);
    EXPECT_EQ(client.waitForExit(), 0);
    // endsWith, not contains: "ended" must be the very last line, with nothing printed after it.
    EXPECT_TRUE(server.out().endsWith(QStringLiteral("ended\n")));
}

// Another member's name is its own to choose: one found at the start-up is
// printed as the changes are, on one line with its control characters
// shown, so it can neither forge a report line nor drive the terminal.
TEST(StartUp, AMemberFoundAtTheStartUpCannotForgeReportLines)
{
    TQE2ENetwork net(147);
    ASSERT_TRUE(net.startDevices(homeScenario(net)));
    const QString busB = net.startService(QStringLiteral("B"), {});
    // The name carries an escape sequence that clears a terminal, then a line break and a made-up
    // report. Printed raw, "ready role=server front=x role=client" would stand on a line of its
    // own. The hex escape \x1b ends at the "[" because that is no hex digit; a digit or a letter
    // from a to f there would become part of it.
    auto &client = net.startMember(QStringLiteral("B"), net.address(0, 2), busB,
                                   {QStringLiteral("--wifi-backend"),
                                    net.wifi(QStringLiteral("B"), QStringLiteral("L_home"), homeWifi()),
                                    QStringLiteral("--user-name"), QStringLiteral("B\x1b[2J\nready role=server front=x")});
    ASSERT_TRUE(TQE2ENetwork::waitReady(client)) << qPrintable(client.err());
    const QString busA = net.startService(QStringLiteral("A"), {net.device(QStringLiteral("A"), QStringLiteral("/dev/sdx"))});
    auto &server = net.startMember(QStringLiteral("A"), net.address(0, 100), busA,
                                   {QStringLiteral("--mynet-ssid"), QStringLiteral("home")});
    ASSERT_TRUE(TQE2ENetwork::waitReady(server)) << qPrintable(server.err());
    const QString out = server.out();
    EXPECT_TRUE(out.contains(QStringLiteral("member ip=%1 name=B").arg(net.address(0, 2)))) << qPrintable(out);
    EXPECT_TRUE(out.contains(QStringLiteral("\\nready role=server front=x role=client "))) << qPrintable(out);
    const QStringList lines = out.split(u'\n');
    // Exactly one line may begin with "ready ", the server's own. A forged one would make it two,
    // and a missing real one would make it zero.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const QString &l) { return l.startsWith(QStringLiteral("ready ")); }), 1)
        << qPrintable(out);
    EXPECT_FALSE(out.contains(QChar(0x1b))) << qPrintable(out);
    server.signal(SIGTERM);
    client.signal(SIGTERM);
    EXPECT_EQ(server.waitForExit(), 0);
    EXPECT_EQ(client.waitForExit(), 0);
}

TEST(StartUp, FailureRowsEndTheStartUp)
{
    TQE2ENetwork net(62);
    ASSERT_TRUE(net.startDevices(homeScenario(net)));
    struct Case
    {
        const char *name;
        QString message;
    };
    // Two devices attached.
    const QString busTwo = net.startService(QStringLiteral("two"), {net.device(QStringLiteral("two"), QStringLiteral("/dev/sdx")),
                                                                     net.device(QStringLiteral("two"), QStringLiteral("/dev/sdy"))});
    // The four members of this test all start before any is waited for, so the test takes about as
    // long as the slowest. Each has its own name, address and bus and so fails for its own reason
    // only.
    auto &two = net.startMember(QStringLiteral("two"), net.address(0, 100), busTwo);
    // No data-sharing service on the bus.
    const QString busNone = net.startService(QStringLiteral("none"), {}, false);
    auto &none = net.startMember(QStringLiteral("none"), net.address(0, 3), busNone);
    // Client software without a wireless interface.
    const QString busWlan = net.startService(QStringLiteral("wlan"), {});
    auto &wlan = net.startMember(QStringLiteral("wlan"), net.address(0, 4), busWlan,
                                 {QStringLiteral("--wifi-backend"), net.wifi(QStringLiteral("wlan"), QString(), {}, false)});
    // Client software where NetworkManager is not running (its bus has no
    // NetworkManager): said so, not "enable the wireless LAN device".
    const QString busNoNm = net.startService(QStringLiteral("nonm"), {});
    auto &noNm = net.startMember(QStringLiteral("nonm"), net.address(0, 5), busNoNm,
                                 {QStringLiteral("--wifi-backend"), QStringLiteral("networkmanager"),
                                  QStringLiteral("--wifi-bus"), busNoNm});
    // The alert's text, and the line that says what to do about it.
    const struct
    {
        // These pointers come from references returned by earlier startMember() calls, so a member
        // has to stay at its address while further ones are started.
        const TQE2EProcess *member;
        QString message, problem;
    } cases[] = {{&two, rowPlural, QString()},
                 {&none, rowService, QStringLiteral("データ共有サービス velmorad がバス ")},
                 {&wlan, rowWlan, QStringLiteral("使える無線LANのインターフェース（NetworkManager と無線LAN機器）がありません")},
                 {&noNm, QStringLiteral("NetworkManager が起動していません。"),
                  QStringLiteral("その無線LANを動かす NetworkManager が起動していません")}};
    for (const auto &[member, message, problem] : cases) {
        // Waiting comes first: the error text and the output are complete only once the process
        // has ended.
        EXPECT_EQ(member->waitForExit(), 1) << qPrintable(member->name);
        EXPECT_TRUE(member->err().contains(message)) << qPrintable(member->name) << qPrintable(member->err());
        // A default-constructed problem is contained in any text, so for the two-device case this
        // adds nothing to the alert check above.
        EXPECT_TRUE(member->err().contains(problem)) << qPrintable(member->name) << qPrintable(member->err());
        // The check for its own message would still pass if both alerts were printed, so the
        // absence of the wireless one is tested separately.
        if (member == &noNm)
            EXPECT_FALSE(member->err().contains(rowWlan)) << qPrintable(member->err());
        // The alert goes to the error stream, while the report of the failure goes to standard
        // output with the other report lines.
        EXPECT_TRUE(member->out().contains(QStringLiteral("start-up failed"))) << qPrintable(member->name);
    }
}

TEST(StartUp, ClientWithoutADeviceNetworkStillStarts)
{
    TQE2ENetwork net(63);
    // No emulator at all: nothing answers at 127.63.0.1.
    const QString bus = net.startService(QStringLiteral("B"), {});
    // With --exit-after-start the member ends by itself once it has started, so no signal is
    // needed and exit code 0 means that the start-up went through.
    auto &client = net.startMember(QStringLiteral("B"), net.address(0, 2), bus,
                                   {QStringLiteral("--wifi-backend"), net.wifi(QStringLiteral("B"), QString(), homeWifi()),
                                    QStringLiteral("--exit-after-start")});
    EXPECT_EQ(client.waitForExit(), 0) << qPrintable(client.err());
    EXPECT_TRUE(client.out().contains(QStringLiteral("ready role=client gateway= self= "))) << qPrintable(client.out());
    // 4 is also what the server reports below when it could read no SSIDs, against 2 when the
    // network was recognised in slot 2.
    EXPECT_TRUE(client.out().contains(QStringLiteral("connection=4")));
    EXPECT_TRUE(client.out().endsWith(QStringLiteral("ended\n")));
}

TEST(StartUp, DeviceAnsweringGarbageOrNothing)
{
    const QJsonObject allMalformed{{QStringLiteral("*"), QJsonObject{{QStringLiteral("malformed"), true}}}};
    const QJsonObject allClosed{{QStringLiteral("*"), QJsonObject{{QStringLiteral("close"), QStringLiteral("before")}}}};
    // Only the SSID query is broken here, so the device is still found and the start-up goes on,
    // unlike with the two "*" tables, where no command gets a usable answer.
    const QJsonObject ssidsBad{{QStringLiteral("ARVENDAL_CGI_MULTI_SSID_GET"), QJsonObject{{QStringLiteral("malformed"), true}}}};
    const struct
    {
        int block;
        QJsonObject faults;
        int exitCode;
        QString message;
    } cases[] = {
        {64, allMalformed, 1, rowDevice}, // never found: row 4 after the (scaled) 40 s
        {65, allClosed, 1, rowDevice},
        {66, ssidsBad, 0, QString()},     // no SSIDs read: runs offline
    };
    for (const auto &c : cases) {
        // The network lives for one pass of the loop, and each case has its own block, so no case
        // meets the addresses of the one before.
        TQE2ENetwork net(c.block);
        ASSERT_TRUE(net.startDevices(homeScenario(net, c.faults)));
        const QString bus = net.startService(QStringLiteral("A"), {net.device(QStringLiteral("A"), QStringLiteral("/dev/sdx"))});
        // The scale shortens the search for the device: 40 s times 0.05 is 2 s. The 60 s allowed
        // below leaves ample room for a slow machine.
        auto &server = net.startMember(QStringLiteral("A"), net.address(0, 100), bus,
                                       {QStringLiteral("--exit-after-start"), QStringLiteral("--device-timeout-scale"),
                                        QStringLiteral("0.05")});
        EXPECT_EQ(server.waitForExit(60000), c.exitCode) << c.block << qPrintable(server.err());
        // A case without a message is one that should start, so it is judged by the offline
        // connection value in the output instead of by an alert.
        if (!c.message.isEmpty())
            EXPECT_TRUE(server.err().contains(c.message)) << c.block << qPrintable(server.err());
        else
            EXPECT_TRUE(server.out().contains(QStringLiteral("connection=4"))) << qPrintable(server.out());
    }
}

TEST(StartUp, SigtermEndsInOrderAndFreesThePort)
{
    TQE2ENetwork net(67);
    // The update check (answered by the emulator) reports a newer version.
    QJsonObject scenario = homeScenario(net);
    // The entry sits beside "devices" at the top level of the scenario, not inside a device. Its
    // versionname and url come back in the line expected below, so the two places must change
    // together.
    scenario.insert(QStringLiteral("versionCheck"),
                    QJsonObject{{QStringLiteral("result"), QStringLiteral("100")}, {QStringLiteral("versioncode"), QStringLiteral("20")},
                                {QStringLiteral("versionname"), QStringLiteral("2.0")},
                                {QStringLiteral("url"), QStringLiteral("http://127.0.0.1/download")},
                                {QStringLiteral("updatetime"), QStringLiteral("2026-01-01")}});
    ASSERT_TRUE(net.startDevices(scenario));
    const QString bus = net.startService(QStringLiteral("A"), {net.device(QStringLiteral("A"), QStringLiteral("/dev/sdx"))});
    auto &server = net.startMember(QStringLiteral("A"), net.address(0, 100), bus);
    ASSERT_TRUE(TQE2ENetwork::waitReady(server)) << qPrintable(server.err());
    // Checked right after waitReady(), so the update line has to be out by the time the member is
    // ready.
    EXPECT_TRUE(server.out().contains(QStringLiteral("update available: ヴェルモラ専用ソフト for Linux 2.0 http://127.0.0.1/download")))
        << qPrintable(server.out());
    server.signal(SIGTERM);
    EXPECT_EQ(server.waitForExit(), 0);
    EXPECT_TRUE(server.log().contains(QStringLiteral("finishing")));
    EXPECT_TRUE(server.out().endsWith(QStringLiteral("ended\n")));
    // Binding the same address and port fails while another socket still listens there, so a
    // successful listen() shows that the server has let go of it. On Unix QTcpServer allows
    // address reuse, so connections in TIME_WAIT do not spoil the check.
    QTcpServer again;
    EXPECT_TRUE(again.listen(QHostAddress(net.address(0, 100)), quint16(net.sharingPort())))
        << "the sharing port is still taken";
}

TEST(StartUp, SigintDuringTheStartUpEndsWithoutStarting)
{
    TQE2ENetwork net(68);
    // A client software member spends five seconds looking for a device:
    // the signal arrives meanwhile.
    const QString bus = net.startService(QStringLiteral("B"), {});
    // A scale of 1 keeps the five-second wait at full length, which gives the signal below time to
    // land inside it.
    auto &client = net.startMember(QStringLiteral("B"), net.address(0, 2), bus,
                                   {QStringLiteral("--wifi-backend"), net.wifi(QStringLiteral("B"), QString(), homeWifi()),
                                    QStringLiteral("--device-wait-scale"), QStringLiteral("1")});
    // The progress message shows that the search has begun. A signal sent without waiting for it
    // could hit the process before it reached that stage.
    ASSERT_TRUE(waitFor([&] { return client.err().contains(QStringLiteral("接続を確認中")); }, std::chrono::seconds(20)));
    client.signal(SIGINT);
    // An interrupted start-up counts as failed, so the code is 1 and not the 0 of a member that is
    // stopped after it was ready.
    EXPECT_EQ(client.waitForExit(), 1);
    EXPECT_FALSE(client.out().contains(QStringLiteral("ready ")));
}

TEST(Demo, TheDemoScriptBringsUpThreeMembersAndStopsThem)
{
    QTemporaryDir dir;
    QProcess demo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_BUILD_DIR"), QStringLiteral(VELMORA_BINARY_DIR));
    env.insert(QStringLiteral("VELMORA_DEMO_DIR"), dir.path());
    env.insert(QStringLiteral("VELMORA_DEMO_SECONDS"), QStringLiteral("1"));
    // A port of its own, so the demo never meets another test's members.
    env.insert(QStringLiteral("VELMORA_SHARING_PORT"), QString::number(20000 + QRandomGenerator::global()->bounded(12000)));
    env.remove(QStringLiteral("VELMORA_PRIVATE_SESSION"));
    // The headless demo, whether or not this machine has a display.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    demo.setProcessEnvironment(env);
    // Errors of the script land in the same text as its output, so a failed check prints them too.
    demo.setProcessChannelMode(QProcess::MergedChannels);
    demo.start(QStringLiteral(VELMORA_SOURCE_DIR "/scripts/demo"), {});
    ASSERT_TRUE(demo.waitForFinished(180000));
    const QString out = QString::fromUtf8(demo.readAll());
    EXPECT_EQ(demo.exitCode(), 0) << qPrintable(out);
    EXPECT_TRUE(out.contains(QStringLiteral("the network is up"))) << qPrintable(out);
    // A, started last, knows both others with their published boxes; its
    // own unpublished box is said to be so.
    const QString viewOfA = out.section(QStringLiteral("--- member A,"), 1).section(QStringLiteral("--- member B,"), 0, 0);
    // The two section() calls cut out the text between the headings of A and B. Without that, a
    // line from another member's view could satisfy these checks.
    EXPECT_TRUE(viewOfA.contains(QStringLiteral("Chika at 127.0.3.100 (online): Shared"))) << qPrintable(out);
    EXPECT_TRUE(viewOfA.contains(QStringLiteral("Ben at 127.0.0.2 (online): no published boxes"))) << qPrintable(out);
    EXPECT_TRUE(viewOfA.contains(QStringLiteral("Private (not published)"))) << qPrintable(out);
    // B, started first, knew nobody then, but the others are in its reach now.
    const QString viewOfB = out.section(QStringLiteral("--- member B,"), 1).section(QStringLiteral("--- member C,"), 0, 0);
    EXPECT_TRUE(viewOfB.contains(QStringLiteral("Aiko at 127.0.0.100: 写真, Documents"))) << qPrintable(out);
    EXPECT_TRUE(out.contains(QStringLiteral("demo: stopped")));
    // The demo's own "stopped" line is not enough: each member's output must also close with
    // "ended", which shows that it finished by itself and was not killed.
    for (const char *m : {"A", "B", "C"})
        EXPECT_TRUE(readText(dir.path() + QStringLiteral("/%1/out.txt").arg(QLatin1String(m))).endsWith(QStringLiteral("ended\n"))) << m;
}

// A user's `scripts/demo | tee log`, then Ctrl-C: the reader goes with the
// same Ctrl-C, and the demo must still stop everything it started.
TEST(Demo, ReaderGoneAndCtrlCLeaveNoProcessBehind)
{
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_BUILD_DIR"), QStringLiteral(VELMORA_BINARY_DIR));
    // The demo gets a subdirectory, so that the status file next to it stays out of the tree whose
    // path is searched for among the processes at the end.
    env.insert(QStringLiteral("VELMORA_DEMO_DIR"), dir.path() + QStringLiteral("/demo"));
    // bounded(12000) gives 0 to 11999, so the port lies between 20000 and 31999, below 32768,
    // where Linux by default starts handing out ports for outgoing connections.
    env.insert(QStringLiteral("VELMORA_SHARING_PORT"), QString::number(20000 + QRandomGenerator::global()->bounded(12000)));
    // The paths reach bash through the environment and are quoted there, so they need no escaping
    // inside the command string.
    env.insert(QStringLiteral("DEMO"), QStringLiteral(VELMORA_SOURCE_DIR "/scripts/demo"));
    env.insert(QStringLiteral("STATUS"), dir.path() + QStringLiteral("/status"));
    env.remove(QStringLiteral("VELMORA_PRIVATE_SESSION"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess shell;
    shell.setProcessEnvironment(env);
    // A process group of its own, as a terminal's foreground job is: the
    // demo and its reader, which leaves once it has read a few lines.
    shell.start(QStringLiteral("setsid"),
                {QStringLiteral("bash"), QStringLiteral("-c"),
                 QStringLiteral("{ \"$DEMO\"; echo $? > \"$STATUS\"; } | head -n 3 > /dev/null")});
    // The braces save the demo's own exit code, since the pipeline's would be that of head. A
    // child of QProcess leads no process group, so setsid runs bash without forking and
    // processId() is also the group's number, which the negative argument of kill() below relies
    // on.
    ASSERT_TRUE(shell.waitForStarted());
    const QString demoDir = dir.path() + QStringLiteral("/demo");
    // Once the members run, the reader has long gone.
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(demoDir + QStringLiteral("/A/out.txt")); },
                        std::chrono::seconds(120)));
    ASSERT_TRUE(waitFor([&] { return readText(demoDir + QStringLiteral("/A/out.txt")).contains(QStringLiteral("ready ")); },
                        std::chrono::seconds(60)));
    ::kill(-pid_t(shell.processId()), SIGINT); // Ctrl-C reaches the whole job
    ASSERT_TRUE(shell.waitForFinished(60000));
    // Polled, because a process that was told to stop may need a moment longer than the shell. If
    // any remain, their names are printed.
    EXPECT_TRUE(waitFor([&] { return processesNaming(demoDir).isEmpty(); }, std::chrono::seconds(15)))
        << processesNaming(demoDir).join(u'\n').toStdString();
    // 130 is 128 plus 2, the number of SIGINT: the usual shell code for an end by Ctrl-C.
    // trimmed() drops the line break that echo adds.
    EXPECT_EQ(readText(dir.path() + QStringLiteral("/status")).trimmed(), QStringLiteral("130"));
}
