// velmora-cli speaks one language a line, the user's: a scripted session
// (a copy with its progress and summary, a clash settled by nobody, an
// alias, an error of the member, a member that does not answer, a
// multicast whose notice is refused, a member's information and disk, the
// members' list with one away, bad command lines) has no Japanese in any line under a
// non-Japanese locale, C included, and its own lines in Japanese under ja_*.
#include "tests/tools/cli_support.h"

#include <QProcessEnvironment>
#include <QRegularExpression>

namespace {

CliResult runIn(const char *lang, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QLatin1String(lang));
    for (const char *key : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        env.remove(QLatin1String(key));
    p.setProcessEnvironment(env);
    p.setProgram(kCli);
    p.setArguments(args);
    p.start();
    p.closeWriteChannel();
    return finishCli(p);
}

class CliLanguageTest : public CliTest
{
protected:
    // Every line the session printed, standard output and error.
    QStringList session(const char *lang)
    {
        const QString port = QString::number(a->port());
        auto run = [&](QStringList args) {
            const CliResult r = runIn(lang, QStringList{QStringLiteral("--port"), port} + args);
            EXPECT_NE(r.exitCode, -1) << lang << ' ' << args.join(u' ').toStdString();
            return QString(r.out + r.err).split(QRegularExpression(QStringLiteral("[\\r\\n]")), Qt::SkipEmptyParts);
        };
        writeFile(local("report.txt"), noise(300000, 7));
        QStringList lines;
        lines << run({QStringLiteral("put"), QStringLiteral("--progress"), local("report.txt"), onA("/Pub")});
        lines << run({QStringLiteral("put"), local("report.txt"), onA("/Pub")});
        lines << run({QStringLiteral("ln"), onA("/Pub/report.txt")});
        lines << run({QStringLiteral("rm"), onA("/Pub/missing.txt")});
        lines << run({QStringLiteral("ls"), QStringLiteral("127.0.0.1:/Pub")});
        lines << run({QStringLiteral("multicast"), a->address(), b->address(), local("report.txt")});
        lines << run({QStringLiteral("df"), QStringLiteral("-h"), a->address()});
        lines << run({QStringLiteral("info"), a->address()});
        lines << run({QStringLiteral("members"), QStringLiteral("--member"), a->address(), QStringLiteral("127.0.0.9")});
        lines << run({QStringLiteral("--frob"), QStringLiteral("ls")});
        lines << run({QStringLiteral("frobnicate")});
        lines << run({QStringLiteral("rm")});
        lines << run({QStringLiteral("get"), onA("/Pub/none*"), local(QString())});
        lines << run({QStringLiteral("--port"), QStringLiteral("abc"), QStringLiteral("ls"), onA("/Pub")});
        lines << run({QStringLiteral("ls"), QStringLiteral("--frob"), onA("/Pub")});
        return lines;
    }
};

const QRegularExpression japanese(
    QStringLiteral("[\\x{3001}-\\x{303f}\\x{3040}-\\x{30ff}\\x{3400}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));

TEST_F(CliLanguageTest, NoJapaneseInAnyLineUnderOtherLocales)
{
    for (const char *lang : {"C", "en_US.UTF-8", "de_DE.UTF-8"}) {
        SCOPED_TRACE(lang);
        const QStringList lines = session(lang);
        EXPECT_TRUE(lines.join(u'\n').contains(QStringLiteral("report.txt alias"))) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines.join(u'\n').contains(QStringLiteral("1 item, "))) << "the summary";
        for (const char *said : {"total ", "disk free\t", "software\tserver", "\tonline\t", "127.0.0.9\tunreachable",
                                 "unknown option --frob", "unknown command frobnicate", "wrong number of arguments",
                                 "usage: velmora-cli ls", "none*: no match", "--port abc is not a port"})
            EXPECT_TRUE(lines.join(u'\n').contains(QLatin1String(said))) << said;
        for (const QString &line : lines)
            EXPECT_FALSE(line.contains(japanese)) << line.toStdString();
        QDir(a->path("Pub")).removeRecursively();
        QDir().mkpath(a->path("Pub"));
    }
}

TEST_F(CliLanguageTest, ItsOwnLinesAreJapaneseUnderJapanese)
{
    const QStringList lines = session("ja_JP.UTF-8");
    const QString all = lines.join(u'\n');
    for (const char *said : {"report.txt のエイリアス", "1 項目、", "はコピー先にすでにあります", "は応答しません",
                             "（通知）", "そのファイル、またはフォルダーは既に存在しません。", "容量 ", "空き容量\t",
                             "ソフトウェア\tサーバー", "\tオンライン\t", "127.0.0.9\t応答なし", "--frob というオプションはありません",
                             "frobnicate というコマンドはありません", "引数の数が違います", "使いかた：velmora-cli ls",
                             "none*：当てはまるものがありません", "--port abc はポート番号"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(said))) << said << "\n" << all.toStdString();
    // The English of those lines stays out.
    for (const char *english : {"1 item, ", "already exists", "nothing answers", "(notice)", " alias", "total ", "disk ",
                                "software", "online", "unreachable", "unknown", "wrong number", "usage", "no match", "not a port"})
        EXPECT_FALSE(all.contains(QLatin1String(english))) << english << "\n" << all.toStdString();
}

} // namespace
