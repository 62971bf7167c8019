// velmorad's log when systemd connects its standard error to the journal.

#include "tests/daemon/daemonfixture.h"

#include <QRegularExpression>
#include <sys/stat.h>

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class JournalLog : public DaemonTest
{
};

// Both passes append the daemon's standard error to a file and differ only in JOURNAL_STREAM,
// which names that file in the first pass and a different inode in the second.
TEST_F(JournalLog, LinesToTheJournalCarryTheirPriorityAndNoTimeStamp)
{
    const QRegularExpression stamped(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[)"));
    for (const bool journal : {true, false}) {
        SCOPED_TRACE(journal ? "standard error is the journal's stream" : "JOURNAL_STREAM names another stream");
        const QString file = pathIn(journal ? QStringLiteral("journal") : QStringLiteral("other"));
        writeFile(file, {});
        struct stat st{};
        // The file has to exist by now, as its device and inode go into the variable; the shell's
        // >> later appends to this same inode.
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With inode 41, the first pass ends in ":41" and the second in ":42", which no longer
        // matches standard error.
        env.insert(QStringLiteral("JOURNAL_STREAM"),
                   QStringLiteral("%1:%2").arg(qulonglong(st.st_dev)).arg(qulonglong(st.st_ino) + (journal ? 0 : 1)));
        env.insert(QStringLiteral("LOGFILE"), file);
        TQVelmoradProcess d;
        // Set before start(), since the shell reads LOGFILE from it. The shell gets velmorad's
        // path as $0, and exec keeps the process id, so stop() terminates the daemon itself.
        d.process().setProcessEnvironment(env);
        // A group other than the build's: an error line, then info lines.
        ASSERT_TRUE(d.start(*bus, {QStringLiteral("--backend"), QStringLiteral("simulated"), QStringLiteral("--group"),
                                   QStringLiteral("no-such-group-here")},
                            {QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$@\" 2>>\"$LOGFILE\"")}));
        d.stop();
        const QStringList lines = QString::fromUtf8(fileBytes(file)).split(u'\n', Qt::SkipEmptyParts);
        // Without this, an empty or unreadable file would pass the loops below unchecked.
        ASSERT_GE(lines.size(), 3) << qPrintable(lines.join(u'\n'));
        const QString all = lines.join(u'\n');
        if (journal) {
            for (const QString &line : lines) {
                EXPECT_TRUE(QRegularExpression(QStringLiteral("^<[367]>[^<]")).match(line).hasMatch()) << qPrintable(line);
                // mid(3) cuts a prefix such as "<6>", because the pattern is anchored at the
                // line's start.
                EXPECT_FALSE(stamped.match(line.mid(3)).hasMatch()) << qPrintable(line);
            }
            EXPECT_TRUE(all.contains(QStringLiteral("<3>group=no-such-group-here is not the group"))) << qPrintable(all);
            EXPECT_TRUE(all.contains(QStringLiteral("<6>velmorad serves com.velmora.Velmorad"))) << qPrintable(all);
        } else {
            for (const QString &line : lines)
                EXPECT_TRUE(stamped.match(line).hasMatch()) << qPrintable(line);
            EXPECT_FALSE(all.contains(QStringLiteral("<3>"))) << qPrintable(all);
        }
    }
}

} // namespace
