#pragma once

// Helpers for the tests that build network namespaces of their own (root
// only; they skip otherwise).
#include <QByteArray>
#include <QString>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <thread>
#include <unistd.h>

// Runs a shell command with its output dropped; true when it succeeded.
inline bool run(const QString &command)
{
    const QByteArray c = (command + QStringLiteral(" >/dev/null 2>&1")).toLocal8Bit();
    return std::system(c.constData()) == 0;
}

// Runs fn on a thread that lives in the named namespace; false (fn not
// run) when the namespace cannot be entered.
inline bool inNamespace(const QString &name, const std::function<void()> &fn)
{
    bool entered = false;
    std::thread t([&] {
        const QByteArray path = (QStringLiteral("/run/netns/") + name).toLocal8Bit();
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        entered = fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
        if (fd >= 0)
            ::close(fd);
        if (entered)
            fn();
    });
    t.join();
    return entered;
}
