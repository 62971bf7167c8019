#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <thread>

class QSocketNotifier;
class TQApp;
class TQTaskPool;
class TQFrontEnd;

// One run of the application, the same for every front end (the windows,
// `velmora --headless`): set up, run, finish.
//
// setUp() installs the front end, opens the store and turns SIGINT and
// SIGTERM into a request to finish (through a pipe the event loop watches,
// so nothing runs in the signal handler). run() starts the start-up on a
// thread of its own, runs the event loop of the main thread and, once that
// loop has ended, ends everything in order: the start-up thread waited for,
// the application core finished (sharing server stopped, fetched copies
// removed, monitors and a running change of network waited for), the store
// saved, the credentials closed, the front end removed.
//
// The heavy end runs after the event loop, never inside an event: a request
// that arrives while a window is modal (a background thread waiting for its
// answer) first ends every event loop, so that window returns before any
// thread is joined.
class TQLifecycle : public QObject
{
    Q_OBJECT
public:
    // frontEnd is not owned and must outlive the run.
    explicit TQLifecycle(TQFrontEnd *frontEnd, QObject *parent = nullptr);
    ~TQLifecycle() override;

    // False (and why) when the signal handlers cannot be installed.
    bool setUp(QString *error = nullptr);
    // The exit status: 0 when the start-up succeeded, 1 otherwise.
    int run();
    // Asks for the end; from any thread, any number of times. The pauses of
    // the start-up and the monitors end at once.
    void requestFinish();

    TQApp &core() { return *m_core; }
    // The threads the windows hand their waits to; current while this
    // object lives, shut down before the core finishes.
    TQTaskPool &tasks() { return *m_tasks; }
    bool finishRequested() const { return m_finishRequested; }

signals:
    // On the main thread when the start-up has ended and the run goes on
    // (ok) or is about to end (not ok). Not sent when the end was asked
    // for before the start-up ended.
    void started(bool ok);
    // On the main thread, once, when the end begins.
    void finishing();

private:
    void startupEnded(bool ok);

    TQFrontEnd *m_frontEnd;
    std::unique_ptr<TQTaskPool> m_tasks;
    std::unique_ptr<TQApp> m_core;
    std::unique_ptr<QSocketNotifier> m_signals;
    std::thread m_startup;
    std::atomic<bool> m_finishRequested{false};
    std::atomic<bool> m_startupOk{false};
    bool m_setUp = false;
};
