#pragma once

#include "core/frontend.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <chrono>
#include <functional>
#include <memory>

// A front end whose answers a test scripts in advance. Every request is
// recorded; an alert with no scripted answer gets the default button.
class TQScriptedFrontEnd : public TQFrontEnd
{
public:
    TQAlertAnswer alert(const TQAlertRequest &request) override;

    void answerAlerts(QList<TQAlertAnswer> answers);
    QList<TQAlertRequest> alerts() const;

private:
    mutable QMutex m_lock;
    QList<TQAlertAnswer> m_answers;
    QList<TQAlertRequest> m_alerts;
};

// Records every log line written while it lives.
class TQLogRecorder
{
public:
    TQLogRecorder();
    ~TQLogRecorder();

    QStringList lines() const;                   // "tag|text"
    bool contains(const QString &text) const;    // any line whose text is exactly this
    int count(const QString &text) const;

private:
    int m_id = 0;
    mutable QMutex m_lock;
    QStringList m_lines;
};

// Each test gets its own temporary folder, a fresh global state, quiet
// offline settings (no log file, no real outside addresses) and a scripted
// front end.
class SandboxedTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString sandboxPath() const { return m_dir->path(); }
    QString pathIn(const QString &relative) const { return m_dir->path() + u'/' + relative; }

    std::unique_ptr<QTemporaryDir> m_dir;
    TQScriptedFrontEnd frontEnd;
    TQLogRecorder log;
};

// Waits for a condition, polling, up to a limit; true when it came about.
bool waitFor(const std::function<bool()> &condition,
             std::chrono::milliseconds limit = std::chrono::seconds(10));
