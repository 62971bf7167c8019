#include "runtime/lifecycle.h"

#include "core/credentials.h"
#include "core/frontend.h"
#include "core/globaldata.h"
#include "core/log.h"
#include "core/mainthread.h"
#include "core/store.h"
#include "core/taskpool.h"
#include "core/wait.h"
#include "runtime/app.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
// One pipe per process: a signal handler has no object to reach.
int signalPipe[2] = {-1, -1};

// write() may be called in a signal handler but can change errno, so the interrupted code gets its
// value back. The pipe does not block: when it is full the byte is dropped, and those already in
// it still wake the loop.
void onSignal(int signal)
{
    const int saved = errno;
    const char byte = char(signal);
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}
} // namespace

TQLifecycle::TQLifecycle(TQFrontEnd *frontEnd, QObject *parent)
    : QObject(parent), m_frontEnd(frontEnd), m_tasks(std::make_unique<TQTaskPool>()), m_core(std::make_unique<TQApp>())
{
    TQTaskPool::setCurrent(m_tasks.get());
}

TQLifecycle::~TQLifecycle()
{
    m_tasks->shutDown();
    if (TQTaskPool::current() == m_tasks.get())
        TQTaskPool::setCurrent(nullptr);
    if (m_startup.joinable()) {
        TQWait::setFinished();
        TQMainThread::join(m_startup);
    }
}

bool TQLifecycle::setUp(QString *error)
{
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (error)
            *error = QStringLiteral("cannot make the signal pipe");
        return false;
    }
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGINT, &action, nullptr) != 0 || ::sigaction(SIGTERM, &action, nullptr) != 0) {
        if (error)
            *error = QStringLiteral("cannot install the signal handlers");
        return false;
    }
    m_signals = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    connect(m_signals.get(), &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        while (::read(signalPipe[0], &byte, 1) == 1)
            TQLog::info(QStringLiteral("signal %1: finishing").arg(int(byte)));
        requestFinish();
    });
    TQFrontEnd::setInstance(m_frontEnd);
    TQGlobalData::sharedManager()->setManagedObjectContext(TQStore::managedObjectContext());
    m_setUp = true;
    return true;
}

void TQLifecycle::requestFinish()
{
    if (m_finishRequested.exchange(true))
        return;
    TQWait::setFinished();
    // QCoreApplication::exit() has no effect before exec() runs, so an early request waits in the
    // queue until the loop starts.
    QMetaObject::invokeMethod(this, [this] {
        emit finishing();
        // Every event loop of the main thread, modal windows' included.
        QCoreApplication::exit(0);
    }, Qt::QueuedConnection);
}

void TQLifecycle::startupEnded(bool ok)
{
    if (m_finishRequested)
        return; // the loop is ending already
    emit started(ok);
    if (!ok)
        QCoreApplication::exit(1);
}

int TQLifecycle::run()
{
    if (!m_setUp)
        setUp();
    m_startup = std::thread([this] {
        const bool ok = m_core->initialize();
        m_startupOk = ok;
        QMetaObject::invokeMethod(this, [this, ok] { startupEnded(ok); }, Qt::QueuedConnection);
    });
    // An end asked for while events were served before the loop began
    // (its exit finds no loop to leave) is not waited out in a loop that
    // nothing ends.
    if (!m_finishRequested)
        QCoreApplication::exec();

    // The end, outside every event. The windows' tasks go first: they may
    // wait on the core, never the other way round.
    TQWait::setFinished();
    m_tasks->shutDown();
    TQMainThread::join(m_startup);
    m_core->finish();
    m_core.reset();
    m_signals.reset();
    if (auto store = TQGlobalData::sharedManager()->managedObjectContext())
        store->save();
    TQGlobalData::sharedManager()->setManagedObjectContext(nullptr);
    TQCredentials::shutdown();
    TQFrontEnd::setInstance(nullptr);
    return m_startupOk ? 0 : 1;
}
