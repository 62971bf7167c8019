#include "tests/tools/cli_support.h"

#include "tests/helpers/hostilemember.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

using Entry = HostileMember::Entry;

// Names a hostile member lists: a line break that forges a listing line, a
// tab that forges a field, a right-to-left override that shows "exe.txt"
// as "txt.exe", and a plain one. The listing document carries the line
// break and the tab as character references, as XML must.
const QString kForgedLine = QStringLiteral("a\nd              -  2026-01-01 00:00 forged/");
const QString kForgedField = QStringLiteral("b\tonline\tforged");
const QString kReversed = QStringLiteral("c\u202Etxt.exe");
const QString kPlain = QStringLiteral("plain.txt");

QString xmlAttribute(QString text)
{
    return text.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'"', QStringLiteral("&quot;"))
        .replace(u'\n', QStringLiteral("&#10;"))
        .replace(u'\t', QStringLiteral("&#9;"));
}

std::unique_ptr<HostileMember> hostileMember(const char *address)
{
    auto member = std::make_unique<HostileMember>(
        address,
        [](const QString &) -> std::optional<QList<Entry>> {
            QList<Entry> entries;
            for (const QString &n : {kForgedLine, kForgedField, kReversed, kPlain})
                entries.append({xmlAttribute(n), false, 6, 0, true});
            return entries;
        },
        [](const QString &, quint64, quint32) { return QByteArray("abcdef"); });
    member->setMemberXml(QStringLiteral("<?xml version=\"1.0\" ?><member id=\"%1\" ip=\"10.0.0.1\" name=\"%2\" online=\"1\" "
                                        "soft_type=\"0\" disk_total_size=\"1000\" disk_free_size=\"10\" signal_scale=\"3\" "
                                        "tab_color=\"0\" data_recv_path=\"%3\" zuvo_drive_path=\"\" />")
                             .arg(xmlAttribute(kForgedField), xmlAttribute(kForgedLine), xmlAttribute(kReversed)));
    QString search = QStringLiteral("<?xml version=\"1.0\" ?><file_list>");
    for (const QString &n : {kForgedLine, kReversed})
        search += QStringLiteral("<item name=\"%1\" dir=\"\\Pub\" type=\"2\" size=\"6\" ctime=\"0\" utime=\"0\" atime=\"0\" "
                                 "hidden=\"0\"></item>")
                      .arg(xmlAttribute(n));
    member->setSearchDocument(search + QStringLiteral("</file_list>"));
    return member;
}

class CliOutputTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        member = hostileMember("127.0.0.63");
        ASSERT_GT(member->port(), 0);
    }
    QStringList commandLine(const QStringList &command) const
    {
        QStringList args{QStringLiteral("--port"), QString::number(member->port())};
        for (const QString &word : command)
            args << QString(word).replace(QStringLiteral("@"), member->address());
        return args;
    }

    std::unique_ptr<HostileMember> member;
};

struct Case
{
    const char *what;
    QStringList command; // "@" stands for the member's address
    int lines;           // the lines this program writes for it
};

const Case kCases[] = {
    {"ls", {"ls", "@:/Pub"}, 4},
    {"ls -l", {"ls", "-l", "@:/Pub"}, 4},
    {"find", {"find", "@:/Pub", "x"}, 2},
    {"info", {"info", "@"}, 8},
    {"members", {"members", "@"}, 1},
};

// What a pipe gets: a name never breaks a line or adds a field; the
// line break and the tab are written \n and \t.
TEST_F(CliOutputTest, PlainOutputKeepsTheLinesAndFieldsItWrites)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.what);
        const CliResult r = runCli(commandLine(c.command));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
        EXPECT_EQ(lines.size(), c.lines) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("\nd "))) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("a\\nd "))) << r.out.toStdString();
        if (QStringList{"ls", "ls -l", "members"}.contains(QLatin1String(c.what)))
            EXPECT_TRUE(r.out.contains(QStringLiteral("b\\tonline\\tforged"))) << r.out.toStdString();
        // Fields: those of the line's own format, whatever the names hold.
        if (c.command.first() == u"members")
            EXPECT_EQ(lines.first().count(u'\t'), 3) << lines.first().toStdString();
        if (c.command.first() == u"info")
            for (const QString &line : lines)
                EXPECT_EQ(line.count(u'\t'), 1) << line.toStdString();
    }
}

// What a terminal gets: also the characters that reorder text escaped, as
// ls escapes them; nothing of them reaches the terminal raw.
TEST_F(CliOutputTest, ATerminalGetsEveryControlAndReorderingCharacterEscaped)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.what);
        CliOnPty cli(commandLine(c.command));
        ASSERT_TRUE(cli.started());
        const int status = cli.finish();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << cli.output().toStdString();
        const QString out = QString::fromUtf8(cli.output());
        EXPECT_FALSE(out.contains(QChar(0x202e))) << out.toStdString();
        EXPECT_FALSE(out.contains(u'\t') && c.command.first() != u"members" && c.command.first() != u"info");
        EXPECT_TRUE(out.contains(QStringLiteral("a\\nd "))) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("c\\u{202e}txt.exe"))) << out.toStdString();
        // The terminal ends each line with \r\n: no line but those written.
        EXPECT_EQ(out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).size(), c.lines) << out.toStdString();
    }
}

// --json: the names exactly as the member gave them, one object per line.
TEST_F(CliOutputTest, JsonCarriesTheNamesExactly)
{
    const auto objects = [this](const QStringList &command) {
        const CliResult r = runCli(commandLine(command));
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        QList<QJsonObject> out;
        for (const QString &line : r.out.split(u'\n', Qt::SkipEmptyParts)) {
            QJsonParseError error;
            const QJsonDocument d = QJsonDocument::fromJson(line.toUtf8(), &error);
            EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
            out << d.object();
        }
        return out;
    };
    QStringList names;
    for (const QJsonObject &o : objects({"ls", "--json", "@:/Pub"})) {
        names << o.value(QStringLiteral("name")).toString();
        EXPECT_EQ(o.value(QStringLiteral("type")).toString(), QStringLiteral("file"));
        EXPECT_EQ(o.value(QStringLiteral("size")).toInteger(), 6);
        EXPECT_EQ(o.value(QStringLiteral("path")).toString(), QStringLiteral("/Pub/") + names.last());
    }
    names.sort();
    EXPECT_EQ(names, (QStringList{kForgedLine, kForgedField, kReversed, kPlain}));

    const auto found = objects({"find", "--json", "@:/Pub", "x"});
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].value(QStringLiteral("path")).toString(), QStringLiteral("/Pub/") + kForgedLine);
    EXPECT_EQ(found[1].value(QStringLiteral("path")).toString(), QStringLiteral("/Pub/") + kReversed);

    const auto info = objects({"info", "--json", "@"});
    ASSERT_EQ(info.size(), 1);
    EXPECT_EQ(info[0].value(QStringLiteral("name")).toString(), kForgedLine);
    EXPECT_EQ(info[0].value(QStringLiteral("id")).toString(), kForgedField);
    EXPECT_EQ(info[0].value(QStringLiteral("disk_total")).toInteger(), 1000);
    EXPECT_EQ(info[0].value(QStringLiteral("software")).toString(), QStringLiteral("server"));

    const auto members = objects({"members", "--json", "@"});
    ASSERT_EQ(members.size(), 1);
    EXPECT_EQ(members[0].value(QStringLiteral("name")).toString(), kForgedLine);
    EXPECT_TRUE(members[0].value(QStringLiteral("online")).toBool());
    EXPECT_EQ(members[0].value(QStringLiteral("boxes")).toArray().size(), 4);
}

// The item lines of a copy name the member's files escaped as well.
TEST_F(CliOutputTest, CopyLinesAndErrorsCarryNoRawLineBreak)
{
    const QString target = pathIn(QStringLiteral("target"));
    QDir().mkpath(target);
    const CliResult r = runCli(commandLine({"get", "--no-progress", "@:/Pub/" + kForgedLine, target}));
    EXPECT_FALSE(r.out.contains(QStringLiteral("\nd "))) << r.out.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("\nd "))) << r.err.toStdString();
}

} // namespace
