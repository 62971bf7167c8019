/*
 * Runs the real velmora-cli against two member processes, A and B, and checks each command by its
 * exit code, its printed text and the files left on disk. The fixture starts both members on one
 * port number, because the command line takes a single --port for whatever addresses it names. The
 * drives are plain folders on this computer, so the tests prepare and inspect them directly while
 * the members serve them. Exit code 2 stands for a command line that is wrong in itself, 1 for a
 * command that failed wholly or in part. Texts are looked for in Japanese, since the support
 * header sets LANG for child processes before any test runs.
 */
#include "tests/tools/cli_support.h"

namespace {

TEST_F(CliTest, FilesAndFoldersTravelBetweenAnyTwoPlacesByteForByte)
{
    // The size is 9437184 + 17 = 9437201 bytes, the number the long listing is searched for below,
    // so the two must change together.
    writeFile(local("up/big.bin"), noise(9 * 1024 * 1024 + 17, 1));
    writeFile(local("up/S/small.txt"), "small");
    writeFile(local("up/S/empty"), {});
    writeFile(local("single.bin"), noise(70000, 2));

    CliResult r = cli({"put", local("up"), local("single.bin"), onA("/Pub")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // treeOf pairs each relative name with a hash of the file's bytes, so one comparison covers
    // missing, extra and altered files, the empty one included.
    EXPECT_EQ(treeOf(a->path("Pub/up")), treeOf(local("up")));
    EXPECT_EQ(fileBytes(a->path("Pub/single.bin")), fileBytes(local("single.bin")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("-> /Pub/up/S/small.txt"))) << r.out.toStdString();

    // Member to member, with the protocol's separators.
    r = cli({"cp", onA("\\Pub\\up"), onB("/Pub")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(treeOf(b->path("Pub/up")), treeOf(local("up")));

    // The local folder is emptied first: the tree left from the upload would otherwise clash with
    // the download, or make the comparison pass without it. From here on B's copy is the
    // reference.
    QDir(local()).removeRecursively();
    QDir().mkpath(local());
    r = cli({"get", onB("/Pub/up"), local()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(treeOf(local("up")), treeOf(b->path("Pub/up")));

    r = cli({"ls", "-l", onB("/Pub/up")});
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("9437201 "))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("S/"))) << r.out.toStdString();
    // The whole output is compared, because the drive also holds Priv, marked open="0" in Box.xml,
    // and the system folder, and neither may show up.
    r = cli({"ls", b->address()});
    EXPECT_EQ(r.out, QStringLiteral("Pub/\n")) << "published boxes only";
}

TEST_F(CliTest, MoveRemovesTheSourcesOnlyOnceCopied)
{
    writeFile(a->path("Pub/M/one"), "1");
    writeFile(a->path("Pub/M/D/two"), "2");
    // Source and target lie on different members, so the data has to be carried over before the
    // source can go. The checks look at the end state: the nested file on B, and the whole folder
    // gone from A.
    const CliResult r = cli({"cp", "--move", onA("/Pub/M"), onB("/Pub")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(fileBytes(b->path("Pub/M/D/two")), "2");
    EXPECT_FALSE(QFileInfo::exists(a->path("Pub/M")));
}

TEST_F(CliTest, NameClashesAreSettledByOptionsOrStopTheCopy)
{
    writeFile(local("f.txt"), "new");
    writeFile(local("D/inside"), "in");
    struct Case
    {
        // Each row gives the options, the exit code, the entries of Pub afterwards and the content
        // of Pub/f.txt. Names follow treeOf's sort by character code, in which a space comes
        // before "/" and ".", so "D 2/" precedes "D/" and "f 2.txt=" precedes "f.txt=". With
        // --replace the folder is still merged: D/old stays beside D/inside, and only the file is
        // overwritten.
        const char *what;
        QStringList options;
        int exitCode;
        QStringList names; // in Pub afterwards
        const char *content;
    } cases[] = {
        {"no terminal, no option", {}, 1, {"D/", "D/old", "f.txt="}, "old"},
        {"keep both", {"--keep-both"}, 0, {"D 2/", "D 2/inside=", "D/", "D/old", "f 2.txt=", "f.txt="}, "old"},
        {"replace", {"--replace"}, 0, {"D/", "D/inside=", "D/old", "f.txt="}, "new"},
        {"merge", {"--merge", "--keep-both"}, 0, {"D/", "D/inside=", "D/old", "f 2.txt=", "f.txt="}, "old"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every round rebuilds the same clash, a file and a folder with the names about to be
        // copied, since the previous row has changed Pub.
        QDir(a->path("Pub")).removeRecursively();
        writeFile(a->path("Pub/f.txt"), "old");
        writeFile(a->path("Pub/D/old"), {});
        const CliResult r = cli(QStringList{"put"} + c.options + QStringList{local("D"), local("f.txt"), onA("/Pub")});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        QStringList names;
        // The hash is cut off but the "=" that marks a file is kept: "f.txt=123" becomes "f.txt=".
        // The content of f.txt is checked separately below.
        for (const QString &e : treeOf(a->path("Pub")))
            names << (e.contains(u'=') ? e.section(u'=', 0, 0) + u'=' : e);
        // The rows write the old file without its "=", so the mark is dropped for this one entry.
        names.replaceInStrings(QStringLiteral("D/old="), QStringLiteral("D/old"));
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(fileBytes(a->path("Pub/f.txt")), c.content);
        if (c.exitCode != 0)
            EXPECT_TRUE(r.err.contains(QStringLiteral("--merge か --keep-both"))) << r.err.toStdString();
    }
    EXPECT_EQ(cli({"put", "--replace", "--keep-both", local("f.txt"), onA("/Pub")}).exitCode, 2);
}

TEST_F(CliTest, MemberFileCommands)
{
    writeFile(a->path("Pub/doc.txt"), "doc");
    writeFile(a->path("Pub/T/deep/x.txt"), "x");
    EXPECT_EQ(cli({"mkdir", onA("/Pub/New")}).exitCode, 0);
    EXPECT_TRUE(QFileInfo(a->path("Pub/New")).isDir());
    EXPECT_EQ(cli({"mkdir", onA("/Pub/New")}).exitCode, 1) << "already there";
    // The second argument is a bare name, not a path: the folder is renamed where it is.
    EXPECT_EQ(cli({"mv", onA("/Pub/New"), "Renamed"}).exitCode, 0);
    EXPECT_TRUE(QFileInfo(a->path("Pub/Renamed")).isDir());

    CliResult r = cli({"ln", onA("/Pub/doc.txt"), onA("/Pub/Renamed")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), onA("/Pub/Renamed/doc.txt のエイリアス"));
    EXPECT_TRUE(QFileInfo(a->path("Pub/Renamed/doc.txt のエイリアス")).isSymLink());

    r = cli({"find", onA("/Pub"), "x.txt"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("/Pub/T/deep/x.txt"))) << r.out.toStdString();

    // This refusal needs T still filled, so it has to run before the recursive removal below.
    r = cli({"rm", onA("/Pub/T")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("そのフォルダーは空ではありません。"))) << r.err.toStdString();
    EXPECT_EQ(cli({"rm", "-r", onA("/Pub/T"), onA("/Pub/doc.txt")}).exitCode, 0);
    EXPECT_FALSE(QFileInfo::exists(a->path("Pub/T")));
    EXPECT_FALSE(QFileInfo::exists(a->path("Pub/doc.txt")));
    EXPECT_EQ(cli({"rm", onA("/Pub/nothing-here")}).exitCode, 1);

    // The fixture starts nothing at 127.0.0.9. A named member that is silent still gets a row, and
    // the exit code turns to 1 although the others answered.
    r = cli({"members", "--member", a->address(), b->address(), "127.0.0.9"});
    EXPECT_EQ(r.exitCode, 1) << "one of them does not answer";
    EXPECT_TRUE(r.out.contains(QStringLiteral("127.0.0.2\tオンライン\tPub"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("127.0.0.9\t応答なし"))) << r.out.toStdString();
}

// A member's folder with an alias to a folder outside it, which the member
// will not read as a file: the rest arrives (also what comes after it), the
// alias is named, exit 1.
TEST_F(CliTest, GetOfAFolderWithAnAliasItCannotCopyCopiesTheRestAndNamesIt)
{
    writeFile(a->path(QStringLiteral("Pub/T/doc.txt")), "doc");
    writeFile(a->path(QStringLiteral("Pub/Other/o.txt")), "o");
    // The link is relative to Pub/T and so leads to Pub/Other, inside the box but outside the
    // folder being fetched. In name order it comes before doc.txt and to-doc.
    ASSERT_EQ(::symlink("../Other", a->path(QStringLiteral("Pub/T/a-other")).toUtf8().constData()), 0);
    ASSERT_EQ(::symlink("doc.txt", a->path(QStringLiteral("Pub/T/to-doc")).toUtf8().constData()), 0);
    const CliResult r = cli({"get", onA("/Pub/T"), local()});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("\"/Pub/T/a-other\""))) << r.err.toStdString();
    EXPECT_EQ(fileBytes(local("T/doc.txt")), "doc");
    // symLinkTarget returns an absolute path, so this shows that the copied link leads to the
    // local doc.txt and not back into the member's drive.
    EXPECT_EQ(QFile::symLinkTarget(local("T/to-doc")), local("T/doc.txt"));
    EXPECT_FALSE(QFileInfo::exists(local("T/a-other")));
}

TEST_F(CliTest, MemberInformationDiskAndChat)
{
    CliResult r = cli({"info", a->address()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("識別子\talice\n"))) << r.out.toStdString();
    // CliMember::start passes the user id with "-" appended when userName is empty, hence
    // "alice-".
    EXPECT_TRUE(r.out.contains(QStringLiteral("名前\talice-\n"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("受信専用ボックス\t_RECVBOX\n"))) << r.out.toStdString();

    r = cli({"df", a->address()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("容量 "))) << r.out.toStdString();
    // The tab ends the figure, so only a plain 0 is rejected, not a longer number that begins with
    // 0.
    EXPECT_FALSE(r.out.startsWith(QStringLiteral("容量 0\t"))) << "a member with a drive has a disk";

    // start() stops the running member first. The old port is passed on because B listens on the
    // same number and cli() reads it from A; port 0 could pick another and leave B unreachable.
    ASSERT_TRUE(a->start(a->port(), true)) << "the member logs each request with --verbose";
    r = cli({"chat", "--from-name", "carol", a->address(), "hello"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The log arrives through a pipe from another process, so it is polled; log() adds whatever
    // has come in since the last call.
    EXPECT_TRUE(waitFor([&] { return a->log().contains(QStringLiteral("COMMAND_SENDCHATMSG received.")); }));
    // B has no user of its own: nobody there to take the message.
    EXPECT_EQ(cli({"chat", a->address(), b->address(), "hello"}).exitCode, 1);
    EXPECT_EQ(cli({"info", "127.0.0.9"}).exitCode, 1);
}

TEST_F(CliTest, MulticastDeliversEveryFileToEveryReceiveBox)
{
    writeFile(local("m1.txt"), "m1");
    writeFile(local("m2.bin"), noise(5000, 3));
    // B takes the files but, without a user, not the notice.
    const CliResult r = cli({"multicast", a->address(), b->address(), local("m1.txt"), local("m2.bin")});
    // A refused notice makes the exit code 1 but takes nothing back: the loop below finds both
    // files in both boxes.
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("127.0.0.3（通知）"))) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("127.0.0.2（通知）"))) << r.err.toStdString();
    for (CliMember *m : {a.get(), b.get()}) {
        EXPECT_EQ(fileBytes(m->path("_RECVBOX/m1.txt")), "m1");
        EXPECT_EQ(fileBytes(m->path("_RECVBOX/m2.bin")), fileBytes(local("m2.bin")));
    }
}

TEST_F(CliTest, MemberThatVanishesMidCopyFailsTheCommandAndNothingFalseIsReported)
{
    // Six files of 8 MiB keep the copy busy after the first one is reported, so that the kill
    // lands in the middle. Each has its own seed, so one file's content under another's name would
    // be noticed.
    for (int i = 0; i < 6; ++i)
        writeFile(b->path(QStringLiteral("Pub/V/f%1.bin").arg(i)), noise(8 * 1024 * 1024, 10 + i));
    // The process is driven by hand because cli() returns only after the end, while the output has
    // to be read as it comes.
    QProcess p;
    p.setProgram(kCli);
    p.setArguments({"--port", QString::number(a->port()), "get", onB("/Pub/V"), local()});
    p.start();
    p.closeWriteChannel();
    QString out;
    // Gone as soon as the first file has arrived.
    while (!out.contains(QStringLiteral(".bin ->")) && p.waitForReadyRead(20000))
        out += QString::fromUtf8(p.readAllStandardOutput());
    // SIGKILL leaves the member no chance to finish a transfer or close in order, unlike stop(),
    // which sends SIGTERM.
    b->killNow();
    ASSERT_TRUE(p.waitForFinished(60000));
    out += QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("velmora-cli: "))) << "the failure is told: " << err.toStdString();

    int filesReported = 0;
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts)) {
        // A line such as "/Pub/V/f0.bin -> target" is split at the first arrow, and a later arrow
        // would stay in the target. Lines whose source does not end in .bin are not counted.
        const QString source = line.section(QStringLiteral(" -> "), 0, 0);
        const QString target = line.section(QStringLiteral(" -> "), 1);
        if (!source.endsWith(QStringLiteral(".bin")))
            continue;
        ++filesReported;
        // mid(1) drops the leading slash, since path() puts one of its own after the drive folder.
        // B's files can still be read here although its process is gone.
        EXPECT_EQ(fileBytes(target), fileBytes(b->path(source.mid(1)))) << "reported done: " << line.toStdString();
    }
    EXPECT_GE(filesReported, 1);
    // Six reported files would mean that the kill came after the copy was over and the test had
    // shown nothing.
    EXPECT_LT(filesReported, 6);
    // Hidden files are listed too, so a partial file under a dotted name counts as a leftover.
    const QStringList left = QDir(local("V")).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left.size(), filesReported) << "no half files: " << left.join(u',').toStdString();
}

TEST_F(CliTest, EveryCommandHasHelpAndBadLinesAreUsageErrors)
{
    for (const char *command : {"serve", "members", "ls", "get", "put", "cp", "rm", "mv", "mkdir", "ln", "find",
                                "info", "df", "chat", "multicast", "messages"}) {
        const CliResult r = cli({command, "--help"});
        EXPECT_EQ(r.exitCode, 0) << command;
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("usage: velmora-cli %1").arg(command))) << r.out.toStdString();
    }
    EXPECT_EQ(cli({"--help"}).exitCode, 0);
    EXPECT_EQ(cli({"frobnicate"}).exitCode, 2);
    EXPECT_EQ(cli({"ls", "--bogus", onA("/Pub")}).exitCode, 2);
    EXPECT_EQ(cli({"get", local("x"), local()}).exitCode, 2) << "get takes members' paths";
    EXPECT_EQ(cli({"serve", "--bind", "127.0.0.2"}).exitCode, 2);
    // The line is well formed, but the drive folder does not exist, hence 1 and not 2. A serve
    // that did start would not return by itself: cli() would kill it after 60 seconds and report
    // -1.
    EXPECT_EQ(cli({"serve", "--bind", "127.0.0.2", "--drive", pathIn("no-such")}).exitCode, 1);
}

TEST_F(CliTest, ServeStopsCleanlyOnTerm)
{
    // stop() gives 0 only for a normal exit with code 0; a death by signal, or a kill after its
    // five-second wait, gives -1.
    EXPECT_EQ(a->stop(), 0);
}

} // namespace

// The device's tables name the members; the one without a user id of its
// own is not a member the registry keeps, so it is listed only when named.
TEST_F(CliTest, MembersAreFoundThroughTheDevicesTables)
{
    const QString scenario = pathIn(QStringLiteral("device.json"));
    writeFile(scenario, R"({"name": "dev", "address": "127.0.0.1", "dhcp": ["127.0.0.2", "127.0.0.3", "127.0.0.9"]})");
    QProcess sim;
    // The emulator's errors go to the test's own output, which leaves its standard output to the
    // port line read below.
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(QStringLiteral(VELMORA_BINARY_DIR "/tools/device-sim/velmora-device-sim"),
              {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--scenario"), scenario});
    while (!sim.canReadLine())
        ASSERT_TRUE(sim.waitForReadyRead(10000)) << "the emulator did not come up";
    const QString device = QStringLiteral("127.0.0.1:%1").arg(sim.readLine().trimmed().toInt());

    CliResult r = cli({"members", "--device", device});
    // An address that only the device names may stay silent without failing the command, unlike
    // one named on the command line.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("127.0.0.2\tオンライン\tPub\talice-\n"))) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("127.0.0.9"))) << "nothing answers there";

    r = cli({"members", "--device", device, "--member", b->address()});
    EXPECT_TRUE(r.out.contains(QStringLiteral("127.0.0.2\tオンライン"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("127.0.0.3\tオンライン"))) << r.out.toStdString();

    // 99999 is above 65535, the highest port number, so the line is refused as a usage error.
    EXPECT_EQ(cli({"members", "--device", "127.0.0.1:99999"}).exitCode, 2);
    sim.terminate();
    sim.waitForFinished(5000);
}

namespace {

// This computer (the CLI runs as the member's own user, on loopback) may
// empty its boxes, but the drive folder and the system folder with the
// box catalogue stay: the command says it could not do everything.
TEST_F(CliTest, RemovingTheWholeDriveIsRefused)
{
    writeFile(a->path("Pub/x.txt"), "x");
    const CliResult r = cli({"rm", "-r", onA("/")});
    // Only failure is required, not a particular code. Pub/x.txt is not checked afterwards,
    // because emptying a box is allowed.
    EXPECT_NE(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(QFileInfo(a->path("Velmora System")).isDir());
    // fileBytes returns an empty array for a missing file as well, so this catches a deleted
    // catalogue and an emptied one.
    EXPECT_EQ(fileBytes(a->path("Velmora System/Box.xml")).isEmpty(), false);
    EXPECT_TRUE(QFileInfo(a->path("")).isDir());
}

} // namespace

// The core's messages come out in the user's language, from the windows'
// catalogue: English under an English locale, the Japanese texts under a
// Japanese one (and English for a locale we ship no catalogue for).
TEST_F(CliTest, MessagesSpeakTheUsersLanguage)
{
    // The file makes rm without -r fail in every round, so nothing is removed and the same folder
    // serves all three locales.
    writeFile(a->path("Pub/Full/x.txt"), "x");
    const struct
    {
        const char *lang;
        QString message;
    } rows[] = {
        {"en_US.UTF-8", QStringLiteral("That folder is not empty.")},
        {"ja_JP.UTF-8", QStringLiteral("そのフォルダーは空ではありません。")},
        {"de_DE.UTF-8", QStringLiteral("That folder is not empty.")},
    };
    for (const auto &r : rows) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Replacing LANG is enough because the support header has already removed LC_ALL,
        // LC_MESSAGES and LANGUAGE, which would take precedence over it.
        env.insert(QStringLiteral("LANG"), QLatin1String(r.lang));
        p.setProcessEnvironment(env);
        p.setProgram(kCli);
        p.setArguments({"--port", QString::number(a->port()), "rm", onA("/Pub/Full")});
        p.start();
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 1) << r.lang;
        EXPECT_TRUE(err.contains(r.message)) << r.lang << ": " << err.toStdString();
        // Both sides are true for ja_JP and false for the others, so a Japanese text printed
        // beside the English one would fail here.
        EXPECT_EQ(err.contains(QStringLiteral("空ではありません")), QByteArray(r.lang).startsWith("ja")) << r.lang;
    }
    EXPECT_TRUE(QFileInfo::exists(a->path("Pub/Full/x.txt")));
}
