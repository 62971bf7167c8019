/*
 * Holds the shared parts behind the tests: a front end that answers from a queue, a recorder fed
 * by a log observer, the set-up and tear-down around each test, and a polling wait. The queue, the
 * requests and the recorded lines sit behind mutexes and are handed out as copies, so a test can
 * read them while another thread adds to them. Settings, log file and front end belong to the
 * whole process, so SetUp replaces them and TearDown takes them away.
 */
#include "tests/support/sandbox.h"

#include "core/config.h"
#include "core/globaldata.h"
#include "core/log.h"

#include <QThread>

TQAlertAnswer TQScriptedFrontEnd::alert(const TQAlertRequest &request)
{
    QMutexLocker locker(&m_lock);
    m_alerts << request;
    return m_answers.isEmpty() ? TQAlertAnswer::Default : m_answers.takeFirst();
}

void TQScriptedFrontEnd::answerAlerts(QList<TQAlertAnswer> answers)
{
    QMutexLocker locker(&m_lock);
    m_answers = std::move(answers);
}

QList<TQAlertRequest> TQScriptedFrontEnd::alerts() const
{
    QMutexLocker locker(&m_lock);
    return m_alerts;
}

TQLogRecorder::TQLogRecorder()
{
    m_id = TQLog::addObserver([this](const QString &tag, const QString &text) {
        QMutexLocker locker(&m_lock);
        m_lines << tag + u'|' + text;
    });
}

TQLogRecorder::~TQLogRecorder() { TQLog::removeObserver(m_id); }

QStringList TQLogRecorder::lines() const
{
    QMutexLocker locker(&m_lock);
    return m_lines;
}

bool TQLogRecorder::contains(const QString &text) const { return count(text) > 0; }

int TQLogRecorder::count(const QString &text) const
{
    int n = 0;
    // lines() returns a copy, so the lock is free during the loop. The first bar ends the tag:
    // "net|a|b" matches the text "a|b".
    for (const QString &line : lines())
        if (line.mid(line.indexOf(u'|') + 1) == text)
            ++n;
    return n;
}

void SandboxedTest::SetUp()
{
    m_dir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(m_dir->isValid());
    TQConfig::clear();
    TQConfig::set(TQConfig::DataDir, pathIn(QStringLiteral("data")));
    TQConfig::set(TQConfig::HostAddresses, QStringLiteral("127.0.0.1"));
    TQLog::setLogFile(pathIn(QStringLiteral("velmora.log")));
    TQGlobalData::sharedManager()->reset();
    setZuvoDrivePath(QString());
    TQFrontEnd::setInstance(&frontEnd);
}

void SandboxedTest::TearDown()
{
    TQFrontEnd::setInstance(nullptr);
    TQConfig::clear();
    TQLog::setLogFile(QString());
    m_dir.reset();
}

bool waitFor(const std::function<bool()> &condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        QThread::msleep(5);
    }
    return true;
}
