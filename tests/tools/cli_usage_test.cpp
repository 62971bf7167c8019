// velmora-cli as a user of scp, cp and df expects it: where options may
// stand, what the exit status says, what a copy does when part of it cannot
// be done, and the box catalogue edited from the command line.
#include "tests/tools/cli_support.h"

#include <QElapsedTimer>
#include <QMap>
#include <QSet>
#include <QRegularExpression>
#include <QThread>
#include <sys/stat.h>
#include <cstring>
#include <poll.h>

namespace {

// Each row starts its own process through runCli, so a row that talks to the member has to carry
// --port itself. The rows vary where a global option stands: before the command, after it, and
// joined to its value as --port=N.
TEST_F(CliTest, CommandLineFormsAndExitStatus)
{
    writeFile(a->path("Pub/f.txt"), "f");
    const QString port = QString::number(a->port());
    struct Case
    {
        const char *what;
        QStringList args;
        // The rows fix three levels: 0 for success and for requested help, 2 for a command line
        // that cannot be accepted, such as --port 70000, and 1 for a well-formed command that
        // failed, such as an unknown member. No command at all is also 2, yet its usage text is
        // expected on standard output.
        int exitCode;
        const char *inOut; // in standard output
        const char *inErr; // in standard error
    } cases[] = {
        {"-h alone", {"-h"}, 0, "usage: velmora-cli", ""},
        {"--help alone", {"--help"}, 0, "Global options", ""},
        {"--version", {"--version"}, 0, "velmora-cli " VELMORA_VERSION, ""},
        {"command -h", {"ls", "-h"}, 0, "usage: velmora-cli ls", ""},
        {"help shows an example", {"get", "--help"}, 0, "example:\n  velmora-cli get", ""},
        {"global option after the command", {"ls", onA("/Pub"), "--port", port}, 0, "f.txt", ""},
        {"global option as --port=N", {"ls", "--port=" + port, onA("/Pub")}, 0, "f.txt", ""},
        {"global -q after the command", {"ls", "-q", onA("/Pub"), "--port", port}, 0, "f.txt", ""},
        {"port not a number", {"--port", "abc", "ls", onA("/Pub")}, 2, "", "--port abc はポート番号"},
        {"port not a number after the command", {"ls", onA("/Pub"), "--port", "abc"}, 2, "", "--port abc はポート番号"},
        {"port out of range", {"--port", "70000", "ls", onA("/Pub")}, 2, "", "--port 70000 はポート番号"},
        {"bind not an address", {"--bind", "nowhere", "ls", onA("/Pub")}, 2, "", "は IPv4 のアドレスではありません"},
        {"unknown global option", {"--frob", "ls"}, 2, "", "--frob というオプションはありません"},
        {"unknown command", {"frobnicate"}, 2, "", "frobnicate というコマンドはありません"},
        {"no command", {}, 2, "usage: velmora-cli", ""},
        {"host name member", {"--port", port, "ls", "localhost:/"}, 1, "", "localhost:/"},
        {"unknown host", {"--port", port, "ls", "no-such-member.invalid:/Pub"}, 1, "", "no-such-member.invalid というメンバーは見つかりません"},
        {"df in bytes", {"--port", port, "df", a->address()}, 0, "容量 ", ""},
        {"df -h is human, not help", {"--port", port, "df", "-h", a->address()}, 0, "容量 ", ""},
        {"df --help is help", {"df", "--help"}, 0, "usage: velmora-cli df", ""},
    };
    for (const Case &c : cases) {
        const CliResult r = runCli(c.args);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out.toStdString() << r.err.toStdString();
        // A text always contains the empty string, so "" in a row demands nothing of that stream;
        // it does not mean the stream must be empty.
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.inOut))) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.inErr))) << r.err.toStdString();
    }
    // Human sizes are sizes labelled as what they are: 1024-based units.
    const CliResult human = runCli({"--port", port, "df", "-h", a->address()});
    // The anchors make the whole output one line of three tab-separated fields: capacity, used,
    // free. A field such as 1.5 GiB fits, and so does a plain 512 B, because the prefix and the i
    // are optional.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^容量 [0-9.]+ [KMGTPE]?i?B\t使用 [0-9.]+ [KMGTPE]?i?B\t空き [0-9.]+ [KMGTPE]?i?B\n$)"))
                    .match(human.out)
                    .hasMatch())
        << human.out.toStdString();
}

TEST_F(CliTest, StoppedMembersAndBadAddressesAreNamedWithTheirCause)
{
    // Nothing listens on this address: refused at once, and said so.
    QElapsedTimer timer;
    // Started before the process, so the five seconds checked below include starting the program
    // as well as the connection attempt.
    timer.start();
    CliResult r = cli({"ls", QStringLiteral("127.0.0.1:/Pub")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("127.0.0.1"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("は応答しません"))) << r.err.toStdString();
    EXPECT_LT(timer.elapsed(), 5000) << "a refused connection is not waited for";

    // A listening address that is not this computer's.
    r = runCli({"serve", "--bind", "192.0.2.1", "--port", "0", "--drive", pathIn(QStringLiteral("memberA"))}, 10000);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("はこのコンピュータのアドレスではありません"))) << r.err.toStdString();
    // A port that is taken.
    r = runCli({"serve", "--bind", a->address(), "--port", QString::number(a->port()), "--drive",
                pathIn(QStringLiteral("memberA"))},
               10000);
    // Member a already listens on exactly this address and port. The address itself is good here,
    // so the message has to tell a taken port apart from a foreign address.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("ポートが使われています"))) << r.err.toStdString();
}

TEST_F(CliTest, OneMissingSourceIsNamedAndTheOthersAreCopied)
{
    // "two" is never written. It stands between the others so that "three" arriving proves the
    // copy went on past the failure, not only that it worked up to it.
    writeFile(local("one"), "1");
    writeFile(local("three"), "3");
    const CliResult r = cli({"put", local("one"), local("two"), local("three"), onA("/Pub")});
    EXPECT_EQ(r.exitCode, 1) << "something failed";
    EXPECT_TRUE(r.err.contains(local("two"))) << r.err.toStdString();
    EXPECT_EQ(fileBytes(a->path("Pub/one")), "1");
    EXPECT_EQ(fileBytes(a->path("Pub/three")), "3");

    // The same from a member, the missing one in the middle.
    writeFile(a->path("Pub/x"), "x");
    writeFile(a->path("Pub/z"), "z");
    const CliResult g = cli({"get", onA("/Pub/x"), onA("/Pub/y"), onA("/Pub/z"), local()});
    EXPECT_EQ(g.exitCode, 1);
    EXPECT_TRUE(g.err.contains(onA("/Pub/y"))) << g.err.toStdString();
    EXPECT_EQ(fileBytes(local("x")), "x");
    EXPECT_EQ(fileBytes(local("z")), "z");
}

TEST_F(CliTest, QuietAndNoProgressPrintNoProgressLine)
{
    writeFile(local("q.bin"), noise(300000, 3));
    // --progress is given on purpose: -q has to win over it, and a successful copy then prints
    // nothing on either stream.
    CliResult r = cli({"-q", "put", "--progress", local("q.bin"), onA("/Pub")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();

    // The first put already left q.bin in Pub, so this one clashes; --keep-both settles it without
    // a question and the copy becomes "q 2.bin".
    r = cli({"put", "--no-progress", "--keep-both", local("q.bin"), onA("/Pub")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(u'[')) << "no bar: " << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(u'%')) << "no progress line: " << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("-> /Pub/q 2.bin"))) << r.out.toStdString();
}

TEST_F(CliTest, CtrlCEndsACopyBySigintAndLeavesNoFileUnderTheRealName)
{
    // Large enough that the copy is still running when Ctrl-C comes.
    const QString big = a->path("Pub/big.bin");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Only the size is set and no data is written, so on a file system with sparse files the 3
        // GiB take almost no disk space or time to make.
        ASSERT_TRUE(f.resize(qint64(3) * 1024 * 1024 * 1024));
    }
    // Standard error is a pipe here, not a terminal, so --progress asks for the line explicitly;
    // the loop below needs its percent sign to know that the transfer runs.
    QProcess p;
    p.setProgram(kCli);
    p.setArguments({QStringLiteral("--port"), QString::number(a->port()), QStringLiteral("get"),
                    QStringLiteral("--progress"), onA("/Pub/big.bin"), local()});
    p.start();
    ASSERT_TRUE(p.waitForStarted());
    // The bar shows once the transfer runs.
    QByteArray seen;
    QElapsedTimer timer;
    timer.start();
    while (!seen.contains('%') && timer.elapsed() < 20000) {
        p.waitForReadyRead(100);
        seen += p.readAllStandardError();
    }
    QThread::msleep(150);
    // Without this check a copy that had already finished would make the signal pointless, and the
    // failures below would hide the real cause.
    ASSERT_EQ(p.state(), QProcess::Running) << "the copy ended before it could be interrupted";
    ::kill(pid_t(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(30000));
    // It cleans up, then dies of the signal (a shell sees 130).
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
    // On Unix, Qt puts the signal's number in exitCode() when the process died of a signal. A
    // program that caught SIGINT and returned 130 itself would count as a normal exit and fail the
    // check above.
    EXPECT_EQ(p.exitCode(), SIGINT);
    EXPECT_FALSE(QFileInfo::exists(local("big.bin"))) << "no partial file under the real name";
}

// The catalogue edited by the command: the same bytes the application
// writes, and a member serving the drive shows what it says.
TEST_F(CliTest, BoxesCommandEditsTheCatalogueRoundTrip)
{
    const QString drive = pathIn(QStringLiteral("drive"));
    QDir().mkpath(drive);
    // The options take effect together in one run: Photos is created and then published, while Old
    // is only created and so stays unpublished.
    CliResult r = runCli({"boxes", drive, "--create", "Photos", "--publish", "Photos", "--create", "Old"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("公開\tPhotos\n非公開\tOld\n"));
    EXPECT_EQ(fileBytes(drive + QStringLiteral("/Velmora System/Box.xml")),
              QByteArray("<?xml version=\"1.0\"?>\n<box name=\"Photos\" open=\"1\" />\n<box name=\"Old\" open=\"0\" />\n"));

    r = runCli({"boxes", drive, "--rename", "Old=New", "--unpublish", "Photos"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // A renamed box keeps its place in the list: New stands second, where Old stood. The folder on
    // the drive moves with the name, as the next two checks show.
    EXPECT_EQ(r.out, QStringLiteral("非公開\tPhotos\n非公開\tNew\n"));
    EXPECT_TRUE(QFileInfo(drive + QStringLiteral("/New")).isDir());
    EXPECT_FALSE(QFileInfo::exists(drive + QStringLiteral("/Old")));

    // The rows start from the boxes left by the rename, Photos and New, so creating Photos and
    // renaming New to Photos both meet a name in use.
    struct Bad
    {
        QStringList args;
        const char *inErr;
    } bad[] = {
        {{"--create", "../x"}, "フォルダー名ひとつ"},
        {{"--create", "a/b"}, "フォルダー名ひとつ"},
        {{"--create", "_RECVBOX"}, "このソフトウェア自身のフォルダー"},
        {{"--create", "Velmora System"}, "このソフトウェア自身のフォルダー"},
        {{"--create", "Photos"}, "Photos というボックスはすでにあります"},
        {{"--rename", "Nope=Other"}, "Nope というボックスはありません"},
        {{"--rename", "New=Photos"}, "Photos はすでに使われています"},
        {{"--unpublish", "Nope"}, "Nope というボックスはありません"},
        {{"--create", "x;y"}, "ボックスの名前に ; は使えません（ボックスの一覧やほかのメンバーが扱えません）"},
        {{"--rename", "New=a;b"}, "名前に ; は使えません"},
        {{"--publish", "two\nlines"}, "名前に U+000A は使えません"},
    };
    // Read once before all the refused changes and compared once after them, so a write by any row
    // shows up.
    const QByteArray before = fileBytes(drive + QStringLiteral("/Velmora System/Box.xml"));
    for (const Bad &b : bad) {
        const CliResult e = runCli(QStringList{QStringLiteral("boxes"), drive} + b.args);
        EXPECT_EQ(e.exitCode, 1) << b.args.join(u' ').toStdString();
        EXPECT_TRUE(e.err.contains(QString::fromUtf8(b.inErr))) << e.err.toStdString();
    }
    EXPECT_EQ(fileBytes(drive + QStringLiteral("/Velmora System/Box.xml")), before) << "a refused change writes nothing";
    // Seen from the drive folder, "../x" would land here, beside the drive; the refused name must
    // not have created anything outside it.
    EXPECT_FALSE(QFileInfo::exists(pathIn(QStringLiteral("x"))));

    // serve --publish: a folder that is there already becomes a published box.
    QDir().mkpath(drive + QStringLiteral("/Music"));
    writeFile(drive + QStringLiteral("/Music/song"), "la");
    CliMember c(QStringLiteral("127.0.0.4"), drive);
    // CliMember writes its own catalogue; publish on top of it.
    QStringList args{QStringLiteral("serve"), QStringLiteral("--bind"), QStringLiteral("127.0.0.4"),
                     QStringLiteral("--port"), QString::number(a->port()), QStringLiteral("--drive"), drive,
                     QStringLiteral("--publish"), QStringLiteral("Music")};
    // This member has a loopback address of its own but shares a's port number, so the two can
    // listen side by side and differ only in the address given to ls.
    QProcess serve;
    serve.start(kCli, args);
    // The "listening" line is the sign that the member accepts connections; an ls sent earlier
    // could be refused.
    ASSERT_TRUE(serve.waitForReadyRead(10000));
    ASSERT_TRUE(serve.readLine().startsWith("listening")) << serve.readAllStandardError().toStdString();
    r = cli({"ls", QStringLiteral("127.0.0.4:/Music")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("song\n"));
    ::kill(pid_t(serve.processId()), SIGTERM);
    serve.waitForFinished(5000);
}

TEST_F(CliTest, ServeLogsRequestsOnlyWhenVerbose)
{
    writeFile(a->path("Pub/f.txt"), "f");
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(cli({"ls", onA("/Pub")}).exitCode, 0);
    QThread::msleep(100);
    EXPECT_FALSE(a->log().contains(QStringLiteral("[debug]"))) << a->log().toStdString();
    // Five listings were served, so even one log line for each request would reach five; fewer
    // than three leaves room only for messages such as those at the start.
    EXPECT_LT(a->log().count(u'\n'), 3) << a->log().toStdString();
}

} // namespace

#include <pty.h>
#include <sys/wait.h>

namespace {

// velmora-cli on a terminal of its own, answered at its prompts.
class Terminal
{
public:
    // forkpty gives the child a new terminal as its standard input, output and error, so the
    // program sees a real terminal and asks its questions. The parent keeps the other end in m_fd.
    explicit Terminal(const QStringList &args)
    {
        // This vector owns the text that argv points into. It is filled completely before the
        // first pointer is taken and has to live until execv has run.
        std::vector<QByteArray> bytes;
        bytes.push_back(QFile::encodeName(kCli));
        for (const QString &a : args)
            bytes.push_back(a.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &b : bytes)
            argv.push_back(b.data());
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        // Everything is prepared before the fork, so the child only has to call execv. If that
        // fails, _exit ends it with 127 without running the exit handlers copied from the test
        // process.
        m_pid = ::forkpty(&m_fd, nullptr, nullptr, nullptr);
        if (m_pid == 0) {
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~Terminal()
    {
        // Runs when an assertion leaves the test early. The checks matter: kill with -1, the value
        // after a failed fork, would signal every process it may, and the number of a reaped child
        // may already belong to another process.
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Reads until the text has come (or 20 s have passed); true when it came.
    bool waitFor(const QByteArray &text)
    {
        QElapsedTimer timer;
        timer.start();
        // Only output after m_consumed is searched, so a prompt that was already answered is not
        // found again when the same words are awaited for the next question.
        while (!m_seen.mid(m_consumed).contains(text) && timer.elapsed() < 20000) {
            // The short poll returns to the loop condition at least every 100 ms, so the deadline
            // holds even when the program prints nothing.
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0) {
                char buffer[4096];
                const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
                // On Linux, reading a terminal whose other side has been closed fails with an
                // error instead of returning 0, so both count as the end of output.
                if (n <= 0)
                    break;
                m_seen.append(buffer, n);
            }
        }
        // Searched once more after the loop, because the last read may have brought the text. On
        // success only the part up to its end is used up; on failure m_consumed stays, so nothing
        // is lost for a later search.
        const qsizetype at = m_seen.indexOf(text, m_consumed);
        if (at < 0)
            return false;
        m_consumed = at + text.size();
        return true;
    }
    void answer(const char *line) { [[maybe_unused]] auto n = ::write(m_fd, line, std::strlen(line)); }
    // Call it once, after the last answer. It waits for the end of output through a text that
    // never comes, then reaps the child; -1 means that the program did not exit normally.
    int exitCode()
    {
        // Drain what is left so that the program never blocks on its output.
        waitFor(QByteArrayLiteral("\x01never"));
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        // From here on the process number is no longer ours, and the destructor must not signal
        // it.
        m_reaped = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    QByteArray seen() const { return m_seen; }

private:
    pid_t m_pid = -1;
    int m_fd = -1;
    QByteArray m_seen;
    qsizetype m_consumed = 0;
    bool m_reaped = false;
};

TEST_F(CliTest, ClashPromptOffersReplaceKeepBothSkipAndMergeWithAllVariants)
{
    for (const char *n : {"a", "b", "c"})
        writeFile(a->path(QStringLiteral("Pub/") + QLatin1String(n)), "old");
    writeFile(a->path("Pub/D/inside"), "old");
    for (const char *n : {"a", "b", "c"})
        writeFile(local(QStringLiteral("src/") + QLatin1String(n)), "new");
    writeFile(local("src/D/inside"), "new");
    writeFile(local("src/D/more"), "more");
    const QString port = QString::number(a->port());
    {
        // --no-progress keeps redrawn progress lines out of the output, from which the name in
        // each question is cut below.
        Terminal t({"--port", port, "put", "--no-progress", local("src/a"), local("src/b"), local("src/c"),
                    local("src/D"), onA("/Pub")});
        // The job asks in its own order; each item gets its answer.
        const QMap<QByteArray, const char *> answers{
            {"a", "s\n"},      // skip
            {"b", "r\n"},      // replace
            {"c", "k\n"},      // keep both
            {"D", "m\n"},      // merge the folder
            {"inside", "s\n"}, // skip this one only
        };
        QSet<QByteArray> asked;
        // The loop ends when no further prompt comes, normally because the program has finished
        // and closed the terminal.
        while (t.waitFor("すべて同じ: ")) {
            const QByteArray before = t.seen().left(t.seen().lastIndexOf("すべて同じ: "));
            // The prompt's own line follows the line with the question. The outer search finds the
            // line break between them, the inner one the break before the question: in "x\nq:
            // y\n[r] " these are at 6 and 1, so the question starts at 2.
            const QByteArray question = before.mid(before.lastIndexOf('\n', before.lastIndexOf('\n') - 1) + 1);
            const QByteArray name = question.left(question.indexOf(':')).trimmed();
            // Keeps what follows the last slash, so a path such as D/inside is looked up as
            // "inside"; a name without a slash stays whole, since -1 + 1 is 0.
            const QByteArray last = name.mid(name.lastIndexOf('/') + 1);
            // A name without an answer has to stop the test here, or the program would wait at its
            // prompt. This also shows that "more", which has no counterpart in Pub, is copied
            // without a question.
            ASSERT_TRUE(answers.contains(last)) << "asked about " << name.toStdString() << ": " << t.seen().toStdString();
            EXPECT_FALSE(asked.contains(last)) << "asked twice: " << last.toStdString();
            asked.insert(last);
            t.answer(answers[last]);
        }
        // All five must have been asked. "inside" comes up only because D was answered with merge.
        EXPECT_EQ(asked.size(), answers.size()) << t.seen().toStdString();
        EXPECT_EQ(t.exitCode(), 0) << t.seen().toStdString();
    }
    EXPECT_EQ(fileBytes(a->path("Pub/a")), "old") << "skipped";
    EXPECT_EQ(fileBytes(a->path("Pub/b")), "new") << "replaced";
    EXPECT_EQ(fileBytes(a->path("Pub/c")), "old");
    EXPECT_EQ(fileBytes(a->path("Pub/c 2")), "new") << "kept both";
    EXPECT_EQ(fileBytes(a->path("Pub/D/inside")), "old") << "skipped inside the merged folder";
    EXPECT_EQ(fileBytes(a->path("Pub/D/more")), "more") << "merged";

    // Skip for all on the first question: nothing else is asked, nothing changes.
    {
        Terminal t({"--port", port, "put", local("src/a"), local("src/b"), onA("/Pub")});
        // Both names exist in Pub by now, so both would clash. The capital S answers for b as
        // well, which is why the prompt may appear only once.
        ASSERT_TRUE(t.waitFor("；R/K/S でこのあとすべて同じ: ")) << t.seen().toStdString();
        t.answer("S\n");
        EXPECT_EQ(t.exitCode(), 0) << t.seen().toStdString();
        EXPECT_EQ(t.seen().count("すべて同じ: "), 1) << t.seen().toStdString();
    }
    EXPECT_EQ(fileBytes(a->path("Pub/a")), "old");
    EXPECT_EQ(fileBytes(a->path("Pub/b")), "new");
    // A skipped folder leaves all it holds; with --skip no terminal is needed.
    writeFile(local("src/D/third"), "3");
    // "third" is missing on the member, so it would arrive if --skip merged the folder and skipped
    // only the files that clash.
    const CliResult r = cli({"put", "--skip", local("src/D"), onA("/Pub")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(a->path("Pub/D/third")));
}

} // namespace
