#include "tests/tools/cli_support.h"

#include "tools/cli/cliview.h"

namespace {

// The columns a text takes on a terminal (East Asian wide characters two).
int columns(const QString &text)
{
    int n = 0;
    for (const QChar c : text)
        n += c.unicode() >= 0x1100 && !c.isLowSurrogate() ? 2 : 1;
    return n;
}

TEST(CliProgressLine, FitsTheColumnsItIsGiven)
{
    const TQCopyProgress progress{qint64(3) << 30, qint64(1) << 30, 4, 1};
    const struct
    {
        int width;
        bool bar; // the figures come first; the bar only where it has room
    } cases[] = {{200, true}, {79, true}, {40, false}, {20, false}, {8, false}};
    for (const auto [width, bar] : cases) {
        const QString line = TQCliCopyView::progressLine(progress, 12.5, QStringLiteral("/home/u/dst"), width);
        EXPECT_LE(columns(line), width) << width << ": " << line.toStdString();
        EXPECT_EQ(line.contains(u'['), bar) << width << ": " << line.toStdString();
        if (width >= 40)
            EXPECT_TRUE(line.contains(QStringLiteral("GiB"))) << line.toStdString();
    }
}

class CliTerminalTest : public CliTest
{
protected:
    QStringList withPort(const QStringList &args) const
    {
        return QStringList{QStringLiteral("--port"), QString::number(a->port())} + args;
    }
    void makeBigFile(const QString &path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(3) * 1024 * 1024 * 1024));
    }
};

// The progress line fits the window, and follows it when it changes size;
// Ctrl-C typed on the terminal ends the copy and the program dies of it.
TEST_F(CliTerminalTest, TheProgressLineFollowsTheWindowAndCtrlCKillsTheProgram)
{
    makeBigFile(a->path(QStringLiteral("Pub/big.bin")));
    CliOnPty cli(withPort({"get", onA("/Pub/big.bin"), local()}), 120);
    ASSERT_TRUE(cli.started());
    ASSERT_TRUE(cli.waitFor("% ")) << cli.output().toStdString();
    const qsizetype wideUntil = cli.output().size();
    cli.resize(44);
    // Lines drawn after the change: a few of them.
    const QByteArray redraw = "\r\033[K";
    QElapsedTimer timer;
    timer.start();
    while (cli.output().mid(wideUntil).count(redraw) < 4 && timer.elapsed() < 30000)
        cli.waitFor("never printed", 200);
    cli.type("\x03");
    const int status = cli.finish();
    const QByteArray out = cli.output();
    ASSERT_GE(out.mid(wideUntil).count(redraw), 4) << out.toStdString();

    const auto drawn = [&](qsizetype from, qsizetype to) {
        QStringList lines;
        for (const QByteArray &piece : out.mid(from, to - from).split('\r')) {
            QByteArray line = piece;
            if (line.startsWith("\033[K"))
                line = line.mid(3);
            line.replace("^C", ""); // the terminal's echo of Ctrl-C
            if (line.contains('%'))
                lines << QString::fromUtf8(line.trimmed());
        }
        return lines;
    };
    const QStringList wide = drawn(0, wideUntil);
    ASSERT_FALSE(wide.isEmpty());
    for (const QString &line : wide)
        EXPECT_LT(columns(line), 120) << line.toStdString();
    EXPECT_TRUE(wide.last().contains(QStringLiteral("[#")) || wide.last().contains(QStringLiteral("[.")))
        << "a bar where there is room: " << wide.last().toStdString();
    // The change may land in the middle of a drawing: the last lines count.
    const QStringList narrow = drawn(wideUntil, out.size());
    ASSERT_GE(narrow.size(), 2) << out.toStdString();
    for (const QString &line : narrow.mid(1))
        EXPECT_LT(columns(line), 44) << line.toStdString();

    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "status " << status << out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(local("big.bin"))) << "no partial file under the real name";
}

// Ctrl-C at the clash question ends the program at once, without waiting
// for an answer, and nothing is replaced.
TEST_F(CliTerminalTest, CtrlCAtTheClashQuestionEndsTheProgram)
{
    writeFile(a->path(QStringLiteral("Pub/f.txt")), "theirs");
    writeFile(local(QStringLiteral("f.txt")), "mine");
    CliOnPty cli(withPort({"get", onA("/Pub/f.txt"), local()}));
    ASSERT_TRUE(cli.started());
    ASSERT_TRUE(cli.waitFor("[r] 置き換える")) << cli.output().toStdString();
    cli.type("\x03");
    // No answer follows: the program must not wait for one.
    const int status = cli.finish(30000);
    ASSERT_NE(status, -1) << "still running after Ctrl-C: " << cli.output().toStdString();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status << cli.output().toStdString();
    EXPECT_EQ(fileBytes(local(QStringLiteral("f.txt"))), "mine");
    EXPECT_EQ(treeOf(local()), QStringList{"f.txt=" + QString::number(qHash(QByteArray("mine")))});
}

// An interrupted copy stops the shell loop that runs it (it dies of
// SIGINT, as curl and scp do), and a shell still sees the status 130.
TEST_F(CliTerminalTest, AnInterruptedCopyStopsTheCallingShellLoop)
{
    makeBigFile(a->path(QStringLiteral("Pub/big.bin")));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CLI"), kCli);
    env.insert(QStringLiteral("PORT"), QString::number(a->port()));
    env.insert(QStringLiteral("SOURCE"), onA("/Pub/big.bin"));
    env.insert(QStringLiteral("TARGET"), local());
    const QString copy = QStringLiteral("\"$CLI\" --port \"$PORT\" get --progress \"$SOURCE\" \"$TARGET\"");
    const struct
    {
        const char *what;
        QString script;
        bool wholeGroup; // Ctrl-C on a terminal reaches the whole job
        const char *printed;
        const char *notPrinted;
    } cases[] = {
        {"a loop stops", QStringLiteral("for i in 1 2; do %1; echo \"status $?\"; done; echo finished").arg(copy), true,
         "", "finished"},
        {"the status is 130", QStringLiteral("%1; echo \"status $?\"").arg(copy), false, "status 130", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(local(QStringLiteral("big.bin")));
        QProcess shell;
        shell.setProcessEnvironment(env);
        shell.start(QStringLiteral("setsid"), {QStringLiteral("bash"), QStringLiteral("-c"), c.script});
        ASSERT_TRUE(shell.waitForStarted());
        QByteArray seen;
        QElapsedTimer timer;
        timer.start();
        while (!seen.contains('%') && timer.elapsed() < 30000) {
            shell.waitForReadyRead(100);
            seen += shell.readAllStandardError();
        }
        ASSERT_TRUE(seen.contains('%')) << seen.toStdString();
        const pid_t shellPid = pid_t(shell.processId());
        if (c.wholeGroup) {
            ::kill(-shellPid, SIGINT);
        } else {
            const QString children = QString::fromLatin1(
                fileBytes(QStringLiteral("/proc/%1/task/%1/children").arg(shellPid))).trimmed();
            ASSERT_FALSE(children.isEmpty());
            ::kill(pid_t(children.section(u' ', 0, 0).toInt()), SIGINT);
        }
        ASSERT_TRUE(shell.waitForFinished(60000));
        const QString out = QString::fromUtf8(shell.readAllStandardOutput());
        if (*c.printed)
            EXPECT_TRUE(out.contains(QLatin1String(c.printed))) << out.toStdString();
        if (*c.notPrinted)
            EXPECT_FALSE(out.contains(QLatin1String(c.notPrinted))) << out.toStdString();
        EXPECT_FALSE(out.contains(QStringLiteral("status 1\n"))) << out.toStdString();
    }
}

} // namespace
