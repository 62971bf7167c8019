// scripts/demo on a virtual display (xvfb-run): member A opens its windows
// (A and B with --windows=all, none with --windows=none), and the demo
// still reads every member's report, so its summary is the one of the
// headless demo. A picture of the display, taken once A is up, shows
// whether a window is really there.
#include "tests/e2e/network.h"
#include "tests/support/application.h"

#include <QStandardPaths>

namespace {

struct DemoDisplayCase
{
    const char *name;
    QStringList arguments;
    QString windowed; // the members whose report says front=windows
};

void PrintTo(const DemoDisplayCase &c, std::ostream *os) { *os << c.name; }

class DemoWindows : public ::testing::TestWithParam<DemoDisplayCase>
{
};

bool buildHasWindows()
{
    QProcess help;
    help.start(buildPath("app/velmora"), {QStringLiteral("--help")});
    return help.waitForFinished(30000) && help.readAllStandardOutput().contains("opens its windows");
}

// The script xvfb-run runs: the demo, and the picture of the display once
// A has reported that it is up (or has given up).
const char *const underDisplay = R"(
"$DEMO" "$@" > "$WORK/out.txt" 2>&1 &
demo=$!
i=0
until grep -q '^ready\|^start-up failed' "$WORK/demo/A/out.txt" 2>/dev/null || [ $i -gt 2400 ]; do
  sleep 0.05; i=$((i + 1))
done
"$GRAB" --until-drawn "$DRAWN_WITHIN" "$WORK/display.png" 2>"$WORK/grab.err"
echo $? > "$WORK/grab.status"
wait $demo
echo $? > "$WORK/status"
)";

} // namespace

TEST_P(DemoWindows, MembersWithWindowsStillReportTheirViews)
{
    const DemoDisplayCase &c = GetParam();
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed (scripts/setup installs xvfb): no virtual display to run on";
    const QString grab = buildPath("tools/velmora-grab-display");
    if (!buildHasWindows() || !QFileInfo::exists(grab))
        GTEST_SKIP() << "this build has no windows (VELMORA_GUI=OFF)";

    QTemporaryDir work;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_BUILD_DIR"), QStringLiteral(VELMORA_BINARY_DIR));
    env.insert(QStringLiteral("VELMORA_DEMO_DIR"), work.path() + QStringLiteral("/demo"));
    env.insert(QStringLiteral("VELMORA_DEMO_SECONDS"), QStringLiteral("1"));
    env.insert(QStringLiteral("VELMORA_SHARING_PORT"), QString::number(20000 + QRandomGenerator::global()->bounded(12000)));
    env.insert(QStringLiteral("DEMO"), QStringLiteral(VELMORA_SOURCE_DIR "/scripts/demo"));
    env.insert(QStringLiteral("GRAB"), grab);
    env.insert(QStringLiteral("WORK"), work.path());
    // With no window to wait for, one look at the display is enough.
    env.insert(QStringLiteral("DRAWN_WITHIN"), c.windowed.contains(u'A') ? QStringLiteral("20000") : QStringLiteral("0"));
    env.remove(QStringLiteral("VELMORA_PRIVATE_SESSION"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM")); // the windows go to the virtual display, not offscreen
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    // A display number of its own (from a random start, so that tests side
    // by side do not race for the same free one); a black background, so
    // that anything drawn shows on the picture.
    const QString serverNumber = QString::number(200 + QRandomGenerator::global()->bounded(3000));
    run.start(xvfbRun, QStringList{QStringLiteral("-a"), QStringLiteral("-n"), serverNumber, QStringLiteral("-s"),
                                   QStringLiteral("-screen 0 1280x800x24 -br -nolisten tcp"), QStringLiteral("bash"),
                                   QStringLiteral("-c"), QLatin1String(underDisplay), QStringLiteral("demo")}
                          + c.arguments);
    ASSERT_TRUE(run.waitForFinished(240000));
    const QString out = readText(work.path() + QStringLiteral("/out.txt"));
    ASSERT_EQ(readText(work.path() + QStringLiteral("/status")).trimmed(), QStringLiteral("0"))
        << qPrintable(QString::fromUtf8(run.readAll())) << qPrintable(out);

    // Each member ran with the front end the case asks for.
    for (const char *m : {"A", "B", "C"}) {
        const QString report = readText(work.path() + QStringLiteral("/demo/%1/out.txt").arg(QLatin1String(m)));
        const QString front = c.windowed.contains(QLatin1String(m)) ? QStringLiteral("windows") : QStringLiteral("headless");
        EXPECT_TRUE(report.startsWith(QStringLiteral("ready ")) && report.section(u'\n', 0, 0).endsWith(QStringLiteral(" front=") + front))
            << m << ": " << qPrintable(report);
        EXPECT_TRUE(report.endsWith(QStringLiteral("ended\n"))) << m << ": " << qPrintable(report);
    }
    EXPECT_EQ(out.contains(QStringLiteral("demo: with windows on display")), !c.windowed.isEmpty()) << qPrintable(out);

    // The summary is the headless demo's: A's view from its report.
    const QString viewOfA = out.section(QStringLiteral("--- member A,"), 1).section(QStringLiteral("--- member B,"), 0, 0);
    EXPECT_TRUE(viewOfA.contains(QStringLiteral("Chika at 127.0.3.100 (online): Shared"))) << qPrintable(out);
    EXPECT_TRUE(viewOfA.contains(QStringLiteral("Ben at 127.0.0.2 (online): no published boxes"))) << qPrintable(out);
    EXPECT_TRUE(viewOfA.contains(QStringLiteral("写真, Documents, Private (not published)"))) << qPrintable(out);
    const QString viewOfB = out.section(QStringLiteral("--- member B,"), 1).section(QStringLiteral("--- member C,"), 0, 0);
    EXPECT_TRUE(viewOfB.contains(QStringLiteral("Aiko at 127.0.0.100: 写真, Documents"))) << qPrintable(out);
    EXPECT_TRUE(out.contains(QStringLiteral("demo: stopped"))) << qPrintable(out);

    // A window on the display while A ran, and none when every member was
    // headless.
    EXPECT_EQ(readText(work.path() + QStringLiteral("/grab.status")).trimmed(),
              c.windowed.isEmpty() ? QStringLiteral("1") : QStringLiteral("0"))
        << qPrintable(readText(work.path() + QStringLiteral("/grab.err")));
    EXPECT_TRUE(waitFor([&] { return processesNaming(work.path()).isEmpty(); }, std::chrono::seconds(15)))
        << processesNaming(work.path()).join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Display, DemoWindows,
                         ::testing::Values(DemoDisplayCase{"WindowsOfA", {}, QStringLiteral("A")},
                                           DemoDisplayCase{"WindowsOfAll", {QStringLiteral("--windows=all")},
                                                           QStringLiteral("A B")},
                                           DemoDisplayCase{"NoWindows", {QStringLiteral("--windows=none")}, QString()}),
                         [](const auto &info) { return std::string(info.param.name); });
