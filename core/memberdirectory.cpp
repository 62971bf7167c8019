/*
 * Keeps one replaceable callback behind a mutex: install() swaps it, and members() calls it to get
 * the list.
 */
#include "core/memberdirectory.h"

#include <QMutex>

namespace {

struct Directory
{
    QMutex lock;
    TQMemberDirectory::Source source;
};

Directory &directory()
{
    static Directory *d = new Directory;
    return *d;
}

} // namespace

void TQMemberDirectory::install(Source source)
{
    Directory &d = directory();
    QMutexLocker locker(&d.lock);
    d.source = std::move(source);
}

QList<TQMemberDirectory::Member> TQMemberDirectory::members()
{
    Source source;
    {
        Directory &d = directory();
        QMutexLocker locker(&d.lock);
        // Copied out so the callback runs unlocked and may call install() itself.
        source = d.source;
    }
    return source ? source() : QList<Member>();
}
