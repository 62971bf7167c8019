#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QThread>

// Gives a service's change notifier its home: the application's main
// thread when there is an application, so that the notifier outlives any
// worker that first touched the service. Emitting does not depend on it
// (a signal reaches each receiver on the receiver's own thread), but a
// QObject living on a thread that has ended cannot be used from elsewhere.
template<typename Notifier>
Notifier *tqMakeNotifier()
{
    auto *notifier = new Notifier;
    if (auto *app = QCoreApplication::instance(); app && app->thread() != QThread::currentThread())
        notifier->moveToThread(app->thread());
    return notifier;
}
