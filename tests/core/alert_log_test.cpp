/*
 * Checks how alerts travel to the installed TQFrontEnd and how log lines reach the file. The alert
 * tests use the fixture's scripted front end or install their own, and put the fixture's back
 * before their local one is destroyed. The log tests direct TQLog to a file in the sandbox and
 * then read the result from disk, covering tags, masking, permissions and rotation.
 */
#include "core/alert.h"
#include "core/log.h"
#include "tests/support/sandbox.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QFileInfo>
#include <atomic>
#include <sys/stat.h>
#include <thread>

namespace {

class AlertTest : public SandboxedTest {};

// Stands for the real windows: must be called on the main thread.
class MainThreadFrontEnd : public TQFrontEnd
{
public:
    bool needsMainThread() const override { return true; }
    TQAlertAnswer alert(const TQAlertRequest &r) override
    {
        onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        last = r;
        return answer;
    }
    std::atomic<bool> onMainThread{false};
    TQAlertRequest last;
    TQAlertAnswer answer = TQAlertAnswer::Other;
};

TEST_F(AlertTest, ScriptedAnswersAndButtonsPassThrough)
{
    // Answers are used up in order. The third alert finds none left and gets Default.
    frontEnd.answerAlerts({TQAlertAnswer::Alternate, TQAlertAnswer::Other});
    EXPECT_EQ(TQAlert::information(QStringLiteral("T"), QStringLiteral("M"), QStringLiteral("OK"),
                                   QStringLiteral("Cancel")),
              TQAlertAnswer::Alternate);
    EXPECT_EQ(TQAlert::error(QStringLiteral("T"), QStringLiteral("M")), TQAlertAnswer::Other);
    EXPECT_EQ(TQAlert::question(QStringLiteral("T"), QStringLiteral("M")), TQAlertAnswer::Default);
    const auto alerts = frontEnd.alerts();
    ASSERT_EQ(alerts.size(), 3);
    EXPECT_EQ(alerts[0].style, TQAlertRequest::Informational);
    EXPECT_EQ(alerts[0].alternateButton, QStringLiteral("Cancel"));
    EXPECT_EQ(alerts[1].style, TQAlertRequest::Critical);
    // question() is sent with the Warning style.
    EXPECT_EQ(alerts[2].style, TQAlertRequest::Warning);
}

TEST_F(AlertTest, PercentSignsInTheInformativeTextStayAsTheyAre)
{
    // The name holds sequences that look like format placeholders. They must reach the front end
    // literally and not be expanded a second time.
    const QString name = QStringLiteral("report %d %@ 100%.txt");
    TQAlert::error(QStringLiteral("T"), QStringLiteral("M"), {}, {}, {},
                   QStringLiteral("cannot open %1").arg(name));
    EXPECT_EQ(frontEnd.alerts().at(0).informativeText, QStringLiteral("cannot open ") + name);
}

TEST_F(AlertTest, BackgroundThreadWaitsForTheMainThreadsAnswer)
{
    int argc = 1;
    char arg0[] = "test";
    char *argv[] = {arg0, nullptr};
    // The application object makes this thread the main one and lets events be delivered to it. It
    // refers to argc and argv, so they are declared before it and outlive it.
    QCoreApplication app(argc, argv);
    MainThreadFrontEnd windows;
    TQFrontEnd::setInstance(&windows);

    const TQAlertAnswer onMain = TQAlert::information(QStringLiteral("T"), QStringLiteral("M"));
    EXPECT_TRUE(windows.onMainThread);
    // Cleared so that the later check can only be satisfied by the worker's alert.
    windows.onMainThread = false;

    TQAlertAnswer fromBackground = TQAlertAnswer::Other;
    std::atomic<bool> answered{false};
    std::thread worker([&] {
        fromBackground = TQAlert::information(QStringLiteral("T"), QStringLiteral("M"));
        answered = true;
    });
    // The worker stays blocked until this thread has handled its alert, so events must be
    // processed while waiting. Joining straight away would leave both threads waiting for each
    // other.
    ASSERT_TRUE(waitFor([&] {
        QCoreApplication::processEvents();
        return answered.load();
    }));
    worker.join();
    EXPECT_EQ(fromBackground, onMain);
    EXPECT_TRUE(windows.onMainThread);
    TQFrontEnd::setInstance(&frontEnd);
}

TEST_F(AlertTest, HeadlessFrontEndLogsAndAnswersTheDefault)
{
    TQHeadlessFrontEnd headless;
    TQFrontEnd::setInstance(&headless);
    // With no user to ask, the answer is Default even though a second button is offered, and the
    // alert is kept as a log line.
    EXPECT_EQ(TQAlert::error(QStringLiteral("Title"), QStringLiteral("Broken"), {}, QStringLiteral("No")), TQAlertAnswer::Default);
    EXPECT_TRUE(log.contains(QStringLiteral("critical alert [Title] Broken")));
    TQFrontEnd::setInstance(&frontEnd);
}

class LogTest : public SandboxedTest {};

TEST_F(LogTest, WritesTaggedLinesToTheFileAndMasksSecrets)
{
    const QString path = pathIn(QStringLiteral("state/velmora/velmora.log"));
    TQLog::setLogFile(path);
    // Must come before the line that contains it. The mask is always eight asterisks, so it does
    // not give away the length of the 13-character original.
    TQLog::addSecret(QStringLiteral("s3cret-phrase"));
    TQLog::debug(QStringLiteral("Ready to accept."));
    TQLog::info(QStringLiteral("joining with s3cret-phrase now"));
    TQLog::error(QStringLiteral("unknown command."));

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("[debug] Ready to accept.\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("[info ] joining with ******** now\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("[error] unknown command.\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("s3cret-phrase")));
    // The copy captured by the fixture has to be masked as well as the file.
    EXPECT_FALSE(log.lines().join(u'\n').contains(QStringLiteral("s3cret-phrase")));
}

// The log names members, paths and addresses: only its owner may read it,
// whatever the umask, and it never grows without bound.
TEST_F(LogTest, FileIsTheOwnersAloneAndRotatesPastItsLimit)
{
    const QString path = pathIn(QStringLiteral("rot/velmora.log"));
    // With a umask of 0 nothing is stripped from the requested mode, so 0600 must come from the
    // logger itself.
    const mode_t oldMask = ::umask(0);
    TQLog::setLogFile(path);
    TQLog::info(QStringLiteral("first line"));
    ::umask(oldMask);
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    const QString line(1000, u'x');
    // Enough text to fill two files more than the number kept. With a limit of 1000000 and 3 kept
    // files, this would be 1000 * 5 = 5000 lines.
    const qint64 lines = TQLog::kMaxFileSize / 1000 * (TQLog::kKeptFiles + 2);
    for (qint64 i = 0; i < lines; ++i)
        TQLog::debug(line);
    TQLog::info(QStringLiteral("last line"));
    qint64 total = 0;
    // Index 0 is the current file, .1 up to .kKeptFiles are the older ones, and the number after
    // that must not exist.
    for (int i = 0; i <= TQLog::kKeptFiles + 1; ++i) {
        const QString name = i == 0 ? path : path + u'.' + QString::number(i);
        const QFileInfo info(name);
        if (i <= TQLog::kKeptFiles) {
            EXPECT_TRUE(info.exists()) << name.toStdString();
            // The allowance leaves room for a line that crosses the limit before rotation takes
            // place.
            EXPECT_LE(info.size(), TQLog::kMaxFileSize + 2000) << name.toStdString();
            ASSERT_EQ(::stat(QFile::encodeName(name).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0600u) << name.toStdString();
        } else {
            EXPECT_FALSE(info.exists()) << "only " << TQLog::kKeptFiles << " old files are kept";
        }
        total += info.size();
    }
    EXPECT_LE(total, TQLog::kMaxFileSize * (TQLog::kKeptFiles + 1) + 4000);
    QFile current(path);
    ASSERT_TRUE(current.open(QIODevice::ReadOnly));
    EXPECT_TRUE(current.readAll().contains("last line"));
    TQLog::setLogFile(QString());
}

} // namespace
