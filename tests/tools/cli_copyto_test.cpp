/*
 * Runs velmora-cli as a child process against members a and b and checks what a copy leaves
 * behind: exit status, messages and the file trees on both sides. The shared fixture lays out
 * known files on member a and locally. The tests then get, put or cp them to a new name, to a
 * missing folder, through "-", by wildcard and with --verbose. Trees are compared as treeOf()
 * lists, where a folder ends in "/" and a file reads path=digest, so one comparison covers both
 * names and content. Wildcards are also tried on a HostileMember that lists names which are no
 * plain file names.
 */
#include "tests/tools/cli_support.h"

#include "tests/helpers/hostilemember.h"

namespace {

// One velmora-cli run with bytes on its standard input.
CliResult runCliWithInput(const QStringList &args, const QByteArray &input)
{
    QProcess p;
    p.setProgram(kCli);
    p.setArguments(args);
    p.start();
    p.write(input);
    // write() only queues the bytes, and QProcess closes the pipe once the queue is drained, so
    // nothing is cut off. Without the end of file, a child that reads its input to the end would
    // wait for more.
    p.closeWriteChannel();
    return finishCli(p);
}

// Gives the part after "=" in a treeOf() entry, so an expected entry is a path, "=" and
// digest(content). The value is for comparing within one run, not for storing.
QString digest(const QByteArray &bytes) { return QString::number(qHash(bytes)); }

class CliCopyToTest : public CliTest
{
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        // A file and a folder to fetch, then a file and a folder to send.
        // DashIsStandardOutputAndInput spells out this local tree in full, so a local file added
        // here must be added there too.
        writeFile(a->path(QStringLiteral("Pub/f.bin")), theirs);
        writeFile(a->path(QStringLiteral("Pub/d/in.txt")), "inside");
        writeFile(local(QStringLiteral("mine.bin")), mine);
        writeFile(local(QStringLiteral("ld/x.txt")), "x");
    }
    QStringList pub() { return treeOf(a->path(QStringLiteral("Pub"))); }

    // Across several pieces.
    const QByteArray theirs = noise(3 * 1024 * 1024 + 17, 1);
    // 2097157 bytes against 3145745 in theirs, so the two cannot be mistaken for each other. Both
    // lengths are odd, so no even piece size divides them and the last piece is a short one.
    const QByteArray mine = noise(2 * 1024 * 1024 + 5, 2);
};

// One source and a target that does not exist: the copy takes the
// target's name, as cp and scp do, and nothing else appears.
TEST_F(CliCopyToTest, OneSourceIsCopiedToANewName)
{
    writeFile(b->path(QStringLiteral("Pub/g.bin")), mine);
    // Joined with commas here and split again for each case, in the same notation as the created
    // columns below. No name used in this test may contain a comma.
    const QString localBefore = treeOf(local()).join(u',');
    const QStringList pubBefore = pub();
    const struct
    {
        const char *what;
        QStringList args;
        // Entries separated by commas: "nd/,nd/in.txt=..." is the folder itself and the file in
        // it. Each row fills just one of the two columns; the other side must stay as it was.
        QString created;     // what the target's folder holds more afterwards
        QString createdOnA;  // or the member's Pub
    } cases[] = {
        {"get a file", {"get", onA("/Pub/f.bin"), local("new.bin")}, "new.bin=" + digest(theirs), {}},
        {"get a folder", {"get", onA("/Pub/d"), local("nd")}, "nd/,nd/in.txt=" + digest("inside"), {}},
        {"put a file", {"put", local("mine.bin"), onA("/Pub/b.bin")}, {}, "b.bin=" + digest(mine)},
        {"put a folder", {"put", local("ld"), onA("/Pub/e")}, {}, "e/,e/x.txt=" + digest("x")},
        {"cp between members", {"cp", onB("/Pub/g.bin"), onA("/Pub/b.bin")}, {}, "b.bin=" + digest(mine)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const CliResult r = cli(c.args);
        // ASSERT ends the whole test here, not just this case: the undo at the end of the loop
        // would be skipped, and later cases would start from the wrong trees.
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // expectLocal and expectPub hold what is there after the run; wantLocal and wantPub are
        // built from the earlier state plus the row's entries.
        QStringList expectLocal = treeOf(local());
        QStringList expectPub = pub();
        QStringList wantLocal = localBefore.split(u',');
        QStringList wantPub = pubBefore;
        // Splitting an empty string gives a list with one empty entry, not an empty list, and that
        // extra entry would make the comparison fail.
        if (!c.created.isEmpty())
            wantLocal += c.created.split(u',');
        if (!c.createdOnA.isEmpty())
            wantPub += c.createdOnA.split(u',');
        // The new entries were added at the end, but treeOf() lists in sorted order: "b.bin=..."
        // has to move in front of "d/".
        wantLocal.sort();
        wantPub.sort();
        EXPECT_EQ(expectLocal, wantLocal);
        EXPECT_EQ(expectPub, wantPub);
        // The item line names the copy by its new name.
        const QString name = c.args.last().section(u'/', -1);
        // The slash before and the line break after pin down the whole last component. For the
        // target nd, a line ending in "/d" does not count.
        EXPECT_TRUE(r.out.contains(u'/' + name + u'\n')) << r.out.toStdString();
        // Undo, so that every case starts from the same trees.
        QDir(local(QStringLiteral("nd"))).removeRecursively();
        // A case makes only one of these, and removing what is not there just returns false.
        // Pub/b.bin matters most: two cases create it, and the second would otherwise meet an
        // existing file.
        QFile::remove(local(QStringLiteral("new.bin")));
        QFile::remove(a->path(QStringLiteral("Pub/b.bin")));
        QDir(a->path(QStringLiteral("Pub/e"))).removeRecursively();
    }
}

TEST_F(CliCopyToTest, AMissingTargetFolderIsNamedAsSuch)
{
    // One snapshot serves all the cases, because a refused copy must leave nothing behind, not
    // even a folder made on the way. So there is no undo in the loop.
    const QStringList before = treeOf(pathIn(QString()));
    const struct
    {
        const char *what;
        QStringList args;
        // In the third row two sources cannot both take one new name, so the target has to be an
        // existing folder, and the message says that it is not there.
        const char *said;
    } cases[] = {
        {"get into a folder that is not there", {"get", onA("/Pub/f.bin"), local("no/new.bin")}, "：フォルダー "},
        {"put into a folder that is not there", {"put", local("mine.bin"), onA("/Pub/no/b.bin")}, "：フォルダー "},
        {"two sources to a name", {"get", onA("/Pub/f.bin"), onA("/Pub/d"), local("new")}, "：そのフォルダーはありません"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const CliResult r = cli(c.args);
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.said))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("no longer exists"))) << r.err.toStdString();
        EXPECT_EQ(treeOf(pathIn(QString())), before);
    }
}

// "-": a file to standard output and from standard input, byte for byte.
TEST_F(CliCopyToTest, DashIsStandardOutputAndInput)
{
    // QProcess is used directly because CliResult holds the output as text, and arbitrary bytes
    // would not survive that conversion.
    QProcess get;
    get.setProgram(kCli);
    get.setArguments({"--port", QString::number(a->port()), "get", onA("/Pub/f.bin"), "-"});
    get.start();
    get.closeWriteChannel();
    // QProcess keeps reading the output into its buffer while it waits, so the child does not
    // block on a full pipe with 3 MB to write.
    ASSERT_TRUE(get.waitForFinished(60000));
    EXPECT_EQ(get.exitCode(), 0) << get.readAllStandardError().toStdString();
    EXPECT_EQ(get.readAllStandardOutput(), theirs) << "standard output holds the file and nothing else";
    // Only the fixture's own files: no file named "-" was made.
    EXPECT_EQ(treeOf(local()), (QStringList{"ld/", "ld/x.txt=" + digest("x"), "mine.bin=" + digest(mine)}));

    // 5242883 bytes through a pipe, whose length the child cannot learn in advance.
    const QByteArray input = noise(5 * 1024 * 1024 + 3, 3);
    CliResult r = runCliWithInput({"--port", QString::number(a->port()), "put", "-", onA("/Pub/s.bin")}, input);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(fileBytes(a->path(QStringLiteral("Pub/s.bin"))), input);
    // An existing file is a clash, settled as for any copy.
    r = runCliWithInput({"--port", QString::number(a->port()), "put", "-", onA("/Pub/s.bin")}, "short");
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_EQ(fileBytes(a->path(QStringLiteral("Pub/s.bin"))), input);
    r = runCliWithInput({"--port", QString::number(a->port()), "put", "--replace", "-", onA("/Pub/s.bin")}, "short");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Also shows that the longer old content is gone: five bytes remain of 5242883.
    EXPECT_EQ(fileBytes(a->path(QStringLiteral("Pub/s.bin"))), "short");
    // A folder is no name for it.
    r = runCliWithInput({"--port", QString::number(a->port()), "put", "-", onA("/Pub")}, "x");
    // Status 2 is for a command line that makes no sense, 1 for a copy that failed.
    EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("NAME"))) << r.err.toStdString();
    r = cli({"get", onA("/Pub/d"), "-"});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
}

TEST_F(CliCopyToTest, RemoteWildcardsMatchTheMembersListingComponentByComponent)
{
    // Each file holds its own relative path. The name .x3.txt starts with a dot, so neither x* nor
    // [xy]* takes it, but it comes along when its whole folder is copied.
    for (const char *name : {"g/x1.txt", "g/x2.txt", "g/y.txt", "g/.x3.txt", "h/x1.txt", "h/z.bin", "k.txt"})
        writeFile(a->path(QStringLiteral("Pub/") + QLatin1String(name)), name);
    const struct
    {
        const char *what;
        // In the second row "?" fits the folders d, g and h; d has no x1.txt, which leaves the two
        // matches that clash.
        QStringList sources;
        int exitCode;
        QStringList got;
    } cases[] = {
        {"one component", {"/Pub/g/x*.txt"}, 0, {"x1.txt", "x2.txt"}},
        {"a folder component", {"/Pub/?/x1.txt"}, 1, {"x1.txt"}}, // two matches, one name: the second clashes
        {"a class", {"/Pub/g/[xy]*"}, 0, {"x1.txt", "x2.txt", "y.txt"}},
        {"no match, the rest copied", {"/Pub/none*", "/Pub/k.txt"}, 1, {"k.txt"}},
        {"folders matched", {"/Pub/[gh]"}, 0, {"g/", "g/.x3.txt", "g/x1.txt", "g/x2.txt", "g/y.txt", "h/", "h/x1.txt", "h/z.bin"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A folder of its own for each case, so that files from one do not show up, or clash, in
        // the next. It must exist beforehand, as the matches are copied into it under their own
        // names.
        const QString target = pathIn(QStringLiteral("glob/") + QString::number(qHash(QLatin1String(c.what))));
        QDir().mkpath(target);
        QStringList args{"get"};
        for (const QString &s : c.sources)
            args << onA(s);
        const CliResult r = cli(args << target);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        QStringList names;
        // Drops the digest: "x1.txt=123" becomes "x1.txt", while a folder such as "g/" has no "="
        // and stays whole.
        for (const QString &entry : treeOf(target))
            names << entry.section(u'=', 0, 0);
        EXPECT_EQ(names, c.got);
        if (c.exitCode == 1 && c.sources.first().contains(QStringLiteral("none")))
            EXPECT_TRUE(r.err.contains(QStringLiteral("none*：当てはまるものがありません"))) << r.err.toStdString();
    }
}

// A hostile member's names are matched only as single components.
class CliWildcards : public SandboxedTest
{
};

TEST_F(CliWildcards, NamesThatAreNoComponentAreNeverMatched)
{
    using Entry = HostileMember::Entry;
    HostileMember member(
        "127.0.0.64",
        [](const QString &) -> std::optional<QList<Entry>> {
            // As plain strings all four would fit "*". Only ok.txt is a single component; the
            // others hold a slash or are "..", and would lead out of the target or into another
            // folder.
            return QList<Entry>{{QStringLiteral("ok.txt"), false, 2}, {QStringLiteral("../../victim.txt"), false, 2},
                                {QStringLiteral("a/b.txt"), false, 2}, {QStringLiteral(".."), true, 0}};
        },
        [](const QString &, quint64, quint32) { return QByteArray("ok"); });
    ASSERT_GT(member.port(), 0);
    const QString target = pathIn(QStringLiteral("t"));
    QDir().mkpath(target);
    const CliResult r = runCli({"--port", QString::number(member.port()), "get", member.address() + ":/Pub/*", target});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The odd names are not merely left unwritten, they are not even requested. The exit status
    // stays 0, so skipping them is no error.
    EXPECT_EQ(member.fetched().size(), 1) << member.fetched().join(u' ').toStdString();
    EXPECT_EQ(treeOf(target), (QStringList{"ok.txt=" + digest("ok")}));
}

TEST_F(CliCopyToTest, VerboseNamesEachConversationAndCountsReadAsWords)
{
    CliResult r = cli({"--verbose", "ls", onA("/Pub")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString list = QStringLiteral("conversation with %1:%2: file list (command 3), result 0, ").arg(a->address()).arg(a->port());
    EXPECT_TRUE(r.err.contains(list)) << r.err.toStdString();

    r = cli({"--verbose", "get", onA("/Pub/f.bin"), local()});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("get file (command 1), result 0, "))) << r.err.toStdString();
    // The line break in front makes the count start its line, so "11 項目" would not pass.
    EXPECT_TRUE(r.err.contains(QStringLiteral("\n1 項目、"))) << r.err.toStdString();

    // Without it: none of these lines.
    r = cli({"get", "--replace", onA("/Pub/f.bin"), onA("/Pub/d"), local()});
    // --replace is needed because the get before this one already put f.bin there. The three items
    // counted below are f.bin, the folder d and d/in.txt.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("conversation with"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("3 項目、"))) << r.err.toStdString();
    // A refused connection is a conversation too.
    r = runCli({"--port", QString::number(a->port()), "--verbose", "ls", "127.0.0.1:/Pub"});
    // Matched only up to the colon; how the line words the failure is left open.
    EXPECT_TRUE(r.err.contains(QStringLiteral("conversation with 127.0.0.1:%1: ").arg(a->port()))) << r.err.toStdString();
}

} // namespace
