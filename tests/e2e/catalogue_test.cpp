// velmora --headless speaks the windows' catalogue: its alerts (here the
// one of a data-sharing service that does not answer), its line on what to
// do about it and its progress lines are English under an English locale and the Japanese texts under a
// Japanese one.
#include "tests/support/sandbox.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {
// Runs the built velmora binary as a child process and compares its text output with fixed
// strings. The first test repeats a start that cannot reach its data-sharing service, once per
// locale row, and looks in stderr for the row's own texts and for the absence of a text in the
// other language. The second checks the exit code and opening line of --help.
class HeadlessCatalogueTest : public SandboxedTest
{
};
} // namespace

TEST_F(HeadlessCatalogueTest, AlertsAndProgressInTheUsersLanguage)
{
    const struct
    {
        // Becomes the child's LANG. The C row expects the same English texts as en_US.UTF-8.
        const char *lang;
        // problem stops at "unix:path=" because the path after it differs from run to run;
        // otherProblem is a fragment of the same line in the other language and must not appear.
        QString alert, progress, problem, otherProblem;
    } rows[] = {
        {"en_US.UTF-8", QStringLiteral("critical alert [Error] The Velmora data-sharing service (Velmorad) is not running."),
         QStringLiteral("Starting Velmora"), QStringLiteral("velmora: the data-sharing service velmorad does not answer on the bus unix:path="),
         QStringLiteral("データ共有サービス")},
        {"C", QStringLiteral("critical alert [Error] The Velmora data-sharing service (Velmorad) is not running."),
         QStringLiteral("Starting Velmora"), QStringLiteral("velmora: the data-sharing service velmorad does not answer on the bus unix:path="),
         QStringLiteral("データ共有サービス")},
        {"ja_JP.UTF-8", QStringLiteral("critical alert [エラー] ヴェルモラのデータ共有サービス（Velmorad）が起動していません。"),
         QStringLiteral("ヴェルモラの起動中"), QStringLiteral("velmora: データ共有サービス velmorad がバス unix:path="),
         QStringLiteral("does not answer")},
    };
    for (const auto &r : rows) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LANG"), QLatin1String(r.lang));
        // These take precedence over LANG, so a value inherited from the developer's shell would
        // decide the language for every row.
        for (const char *key : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            env.remove(QLatin1String(key));
        env.insert(QStringLiteral("VELMORA_LOG_FILE"), pathIn(QStringLiteral("velmora.log")));
        p.setProcessEnvironment(env);
        // No bus is started at the no-bus path, so the connection fails and the alert is raised.
        p.start(QStringLiteral(VELMORA_BINARY_DIR "/app/velmora"),
                {QStringLiteral("--headless"), QStringLiteral("--data-dir"), pathIn(QStringLiteral("data")),
                 QStringLiteral("--scratch-dir"), pathIn(QStringLiteral("tmp")), QStringLiteral("--daemon-bus"),
                 QStringLiteral("unix:path=") + pathIn(QStringLiteral("no-bus")),
                 QStringLiteral("--credential-service"), QStringLiteral("com.velmora.catalogue-test")});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // A start without the service has to end by itself with a failure code, not keep running.
        EXPECT_NE(p.exitCode(), 0) << r.lang;
        EXPECT_TRUE(err.contains(r.alert)) << r.lang << ": " << err.toStdString();
        EXPECT_TRUE(err.contains(r.progress)) << r.lang << ": " << err.toStdString();
        EXPECT_TRUE(err.contains(r.problem)) << r.lang << ": " << err.toStdString();
        EXPECT_FALSE(err.contains(r.otherProblem)) << r.lang << ": " << err.toStdString();
    }
}

TEST_F(HeadlessCatalogueTest, HelpNamesTheProgram)
{
    QProcess p;
    p.start(QStringLiteral(VELMORA_BINARY_DIR "/app/velmora"), {QStringLiteral("--help")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    // Stdout is put first, so the usage line must open stdout; text on stderr could come first
    // only if stdout were empty.
    const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    EXPECT_TRUE(out.startsWith(QStringLiteral("Usage: velmora "))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("executable_name"))) << out.toStdString();
}
