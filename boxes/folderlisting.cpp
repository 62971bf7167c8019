#include "boxes/folderlisting.h"

#include "boxes/fileoperationmanager.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>
#include <QPointer>
#include <QThreadPool>

#include <atomic>

// Shared by the listing object and its worker. The owner pointer is
// cleared, under the lock, when the object gives the job up, so a worker
// that ends later posts nothing; while the lock is held the object cannot
// be destroyed under a post.
struct TQFolderListing::Job
{
    std::atomic<bool> cancel{false};
    QMutex lock;
    TQFolderListing *owner = nullptr;
    std::weak_ptr<TQFileSystemItem> folder;
    QString path;
    QString ipAddress;
};

namespace {

// The workers of every listing. Owned by the application object, whose
// end waits for them; a process without one uses Qt's shared pool.
QThreadPool *listingPool()
{
    static QPointer<QThreadPool> pool;
    static QMutex lock;
    QMutexLocker locker(&lock);
    if (!pool) {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return QThreadPool::globalInstance();
        pool = new QThreadPool(app);
        pool->setMaxThreadCount(TQFolderListing::MaxWorkers);
    }
    return pool;
}

} // namespace

TQFolderListing::TQFolderListing(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<TQFolderListResult>("TQFolderListResult");
    qRegisterMetaType<TQFileSystemItem::ChildrenChange>("TQFileSystemItem::ChildrenChange");
}

TQFolderListing::~TQFolderListing() { cancel(); }

void TQFolderListing::start(const TQFileSystemItemPtr &folder)
{
    cancel();
    auto job = std::make_shared<Job>();
    job->owner = this;
    job->folder = folder;
    job->path = folder ? folder->fullPath() : QString();
    job->ipAddress = folder ? folder->ipAddress() : QString();
    m_job = job;
    listingPool()->start([job] {
        const TQFolderListResult result =
            job->cancel ? TQFolderListResult::failure(8, QT_TRANSLATE_NOOP("core", "キャンセルされました。"))
                        : TQFileOperationManager::listFolder(job->path, job->ipAddress, &job->cancel);
        QMutexLocker locker(&job->lock);
        if (!job->owner)
            return;
        QMetaObject::invokeMethod(job->owner, [owner = job->owner, job, result] { owner->deliver(job, result); },
                                  Qt::QueuedConnection);
    });
}

void TQFolderListing::cancel()
{
    if (!m_job)
        return;
    m_job->cancel = true;
    QMutexLocker locker(&m_job->lock);
    m_job->owner = nullptr;
    locker.unlock();
    m_job.reset();
}

bool TQFolderListing::running() const { return bool(m_job); }

void TQFolderListing::deliver(const std::shared_ptr<Job> &job, const TQFolderListResult &result)
{
    // An answer of a listing given up after its post was queued.
    if (job != m_job)
        return;
    m_job.reset();
    TQFileSystemItem::ChildrenChange change;
    const TQFileSystemItemPtr folder = job->folder.lock();
    if (result.ok() && folder)
        change = folder->mergeChildren(result.items, m_hooks);
    Q_EMIT finished(result, change);
}
