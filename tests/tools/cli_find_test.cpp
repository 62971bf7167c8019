// velmora-cli find --all against real members (velmora-cli serve), one
// that takes connections and never answers, and an address where nothing
// listens: the lines, the JSON document and the exit status.
#include "tests/tools/cli_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gmock/gmock.h>

namespace {

// Hits of several members come in no fixed order, so the output is sorted before it is compared.
// Skipping empty parts drops the one after the last line break.
QStringList sortedLines(const QString &text)
{
    QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

// Takes connections on the members' port and never says a word.
class SilentPort
{
public:
    // accept() is never called. The kernel completes the handshake for connections waiting in the
    // backlog, so a client sees itself connected and then waits for an answer that does not come.
    // That differs from an address without a listener, where connecting itself fails.
    SilentPort(const char *address, int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(port));
        ::inet_pton(AF_INET, address, &a.sin_addr);
        // Any failure, such as the port being taken on this address, ends up in m_ok. Tests must
        // check ok() first, or they would be testing an absent member instead of a silent one.
        m_ok = ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(m_fd, 8) == 0;
    }
    ~SilentPort() { ::close(m_fd); }
    bool ok() const { return m_ok; }

private:
    int m_fd = -1;
    bool m_ok = false;
};

class CliFindTest : public CliTest
{
protected:
    // Asked from an address of its own, as another member asks (from this
    // computer itself a member shows its unpublished boxes too).
    CliResult cli(const QStringList &args)
    {
        // Hides the base method, so each cli() call in these tests carries --bind. The qualified
        // name is needed: a plain cli() would call itself without end.
        return CliTest::cli(QStringList{QStringLiteral("--bind"), QStringLiteral("127.0.33.1")} + args);
    }

    void SetUp() override
    {
        CliTest::SetUp();
        // The searches use "plan" and "PLAN", and these names mix the cases, so hits show that
        // case is ignored.
        writeFile(a->path(QStringLiteral("Pub/Plan 2027.txt")), "a");
        // A folder can be a hit too. Only its last component counts: Pub/old itself is not
        // reported.
        QDir().mkpath(a->path(QStringLiteral("Pub/old/plans")));
        // The name fits, but it is missing from the expected hits, since a member does not show
        // Priv to a caller from another address.
        writeFile(a->path(QStringLiteral("Priv/plan secret.txt")), "p");
        writeFile(a->path(QStringLiteral("Pub/evil\nplan.txt")), "e"); // a name that would forge a line
        writeFile(b->path(QStringLiteral("Pub/deep/a/b/PLAN.odt")), "b");
        // Fits no search, so a find that returned everything would be noticed.
        writeFile(b->path(QStringLiteral("Pub/nothing.txt")), "n");
    }
};

TEST_F(CliFindTest, EveryMemberAtOnceOneLinePerHitAndTheSilentOnesNamed)
{
    // Must be written in sorted order, because only the output goes through sortedLines(). The
    // line break in the evil name is printed as a backslash and an n, which keeps one hit on one
    // line, and a folder ends in "/".
    const QStringList found{QStringLiteral("127.0.0.2:/Pub/Plan 2027.txt"), QStringLiteral("127.0.0.2:/Pub/evil\\nplan.txt"),
                            QStringLiteral("127.0.0.2:/Pub/old/plans/"), QStringLiteral("127.0.0.3:/Pub/deep/a/b/PLAN.odt")};
    SilentPort silent("127.0.33.9", a->port());
    ASSERT_TRUE(silent.ok());
    struct Case
    {
        const char *what;
        QStringList members;
        int exit;
        QStringList named; // on standard error
    };
    // The second row mixes two members that answer with one that is silent and one that is not
    // there, hence "2 of 4" in the closing message. One missing member is enough for exit status
    // 1.
    const Case cases[] = {
        {"all answer", {QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3")}, 0, {}},
        {"one silent, one not there",
         {QStringLiteral("127.0.0.2"), QStringLiteral("127.0.33.9"), QStringLiteral("127.0.0.3"), QStringLiteral("127.0.33.10")},
         1,
         {QStringLiteral("127.0.33.9 は 1.5 秒以内に終わりませんでした"), QStringLiteral("は応答しません"),
          QStringLiteral("127.0.33.10"), QStringLiteral("4 メンバーのうち 2 メンバーが応答しませんでした")}},
    };
    for (const Case &c : cases) {
        // The limit is a fraction on purpose: it must be accepted as such and come back as 1.5 in
        // the message for the silent member.
        QStringList args{QStringLiteral("find"), QStringLiteral("--all"), QStringLiteral("--timeout"), QStringLiteral("1.5")};
        for (const QString &m : c.members)
            args << QStringLiteral("--member") << m;
        const CliResult r = cli(args << QStringLiteral("plan"));
        EXPECT_EQ(r.exitCode, c.exit) << c.what << qPrintable(r.err);
        // Every answering member's hits are there whether or not another was silent.
        EXPECT_EQ(sortedLines(r.out), found) << c.what;
        for (const QString &n : c.named)
            EXPECT_THAT(r.err.toStdString(), ::testing::HasSubstr(n.toStdString())) << c.what;
        // When everyone answers, nothing at all may appear on standard error.
        if (c.named.isEmpty())
            EXPECT_TRUE(r.err.isEmpty()) << qPrintable(r.err);
    }
}

// One object a line: each hit as it comes, then each member's state.
TEST_F(CliFindTest, JsonTellsEachMembersStateAndEveryHit)
{
    const CliResult r = cli({QStringLiteral("find"), QStringLiteral("--all"), QStringLiteral("--json"),
                             QStringLiteral("--timeout"), QStringLiteral("2"), QStringLiteral("--member"),
                             QStringLiteral("127.0.0.3"), QStringLiteral("--member"), QStringLiteral("127.0.33.11"),
                             QStringLiteral("PLAN")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err.toStdString(), ::testing::HasSubstr("127.0.33.11"));
    QList<QJsonObject> hits, members;
    // Each line is a document of its own; the output as a whole would not parse as JSON. Only
    // member lines have "state", and that is what tells the two kinds apart.
    for (const QString &line : r.out.split(u'\n', Qt::SkipEmptyParts)) {
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8(), &error).object();
        // object() yields an empty object for a line that does not parse, which would pass as a
        // hit, so the parse error is checked before sorting the line in.
        ASSERT_EQ(error.error, QJsonParseError::NoError) << qPrintable(line);
        (o.contains(QStringLiteral("state")) ? members : hits) << o;
    }
    ASSERT_EQ(members.size(), 2) << qPrintable(r.out);
    EXPECT_EQ(members[0].value(QStringLiteral("state")).toString(), QStringLiteral("done"));
    EXPECT_EQ(members[0].value(QStringLiteral("found")).toInt(), 1);
    EXPECT_EQ(members[1].value(QStringLiteral("member")).toString(), QStringLiteral("127.0.33.11"));
    EXPECT_EQ(members[1].value(QStringLiteral("state")).toString(), QStringLiteral("silent"));
    EXPECT_FALSE(members[1].value(QStringLiteral("error")).toString().isEmpty());
    ASSERT_EQ(hits.size(), 1);
    const QJsonObject hit = hits[0];
    EXPECT_EQ(hit.value(QStringLiteral("member")).toString(), QStringLiteral("127.0.0.3"));
    EXPECT_EQ(hit.value(QStringLiteral("path")).toString(), QStringLiteral("/Pub/deep/a/b/PLAN.odt"));
    EXPECT_EQ(hit.value(QStringLiteral("folder")).toString(), QStringLiteral("/Pub/deep/a/b"));
    EXPECT_EQ(hit.value(QStringLiteral("name")).toString(), QStringLiteral("PLAN.odt"));
    EXPECT_EQ(hit.value(QStringLiteral("type")).toString(), QStringLiteral("file"));
    // The file holds the single byte "b". The time of change depends on the run, so only its type
    // is checked.
    EXPECT_EQ(hit.value(QStringLiteral("size")).toInt(), 1);
    EXPECT_TRUE(hit.value(QStringLiteral("modified")).isString());
}

// Three ways to get status 2: no member named, no text to look for, and a time limit of 0. The
// last has both a member and a text, so only the limit can be at fault.
TEST_F(CliFindTest, WithoutMembersOrTextItIsAUsageError)
{
    for (const QStringList &args : {QStringList{QStringLiteral("find"), QStringLiteral("--all"), QStringLiteral("x")},
                                    QStringList{QStringLiteral("find"), QStringLiteral("--all"), QStringLiteral("--member"),
                                                QStringLiteral("127.0.0.2")},
                                    QStringList{QStringLiteral("find"), QStringLiteral("--all"), QStringLiteral("--timeout"),
                                                QStringLiteral("0"), QStringLiteral("--member"), QStringLiteral("127.0.0.2"),
                                                QStringLiteral("x")}}) {
        const CliResult r = cli(args);
        EXPECT_EQ(r.exitCode, 2) << qPrintable(args.join(u' ')) << qPrintable(r.err);
    }
}

} // namespace

namespace {

// --device: the members the device's tables list and that answer, found
// as 'members --device' finds them, are the ones searched.
TEST_F(CliFindTest, TheDevicesTablesNameTheMembersSearched)
{
    const QString scenario = pathIn(QStringLiteral("device.json"));
    writeFile(scenario, R"({"name": "dev", "address": "127.0.0.1", "dhcp": ["127.0.0.2", "127.0.0.9"]})");
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(QStringLiteral(VELMORA_BINARY_DIR "/tools/device-sim/velmora-device-sim"),
              {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--scenario"), scenario});
    // Port 0 lets the system choose, and the emulator prints the chosen port as its first line.
    // waitForReadyRead() may return with only part of a line, hence the loop until a whole one is
    // there.
    while (!sim.canReadLine())
        ASSERT_TRUE(sim.waitForReadyRead(10000)) << "the emulator did not come up";
    const QString device = QStringLiteral("127.0.0.1:%1").arg(sim.readLine().trimmed().toInt());

    const CliResult r = cli({QStringLiteral("find"), QStringLiteral("--all"), QStringLiteral("--json"),
                             QStringLiteral("--device"), device, QStringLiteral("plan")});
    // Unlike an address given with --member, a listed one that does not answer is left out
    // beforehand and does not make the search fail.
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);
    int hits = 0;
    QList<QJsonObject> members;
    for (const QString &line : r.out.split(u'\n', Qt::SkipEmptyParts)) {
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        if (o.contains(QStringLiteral("state")))
            members << o;
        else if (o.value(QStringLiteral("member")).toString() == u"127.0.0.2")
            ++hits;
    }
    ASSERT_EQ(members.size(), 1) << qPrintable(r.out);
    EXPECT_EQ(members[0].value(QStringLiteral("member")).toString(), QStringLiteral("127.0.0.2"));
    EXPECT_EQ(members[0].value(QStringLiteral("name")).toString(), QStringLiteral("alice-"));
    // Plan 2027.txt, the folder old/plans and the name with the line break; the file in Priv stays
    // hidden here as well.
    EXPECT_EQ(hits, 3);
    // Reached only when the ASSERTs above hold; otherwise the QProcess destructor kills the
    // emulator.
    sim.terminate();
    sim.waitForFinished(5000);
}

} // namespace
