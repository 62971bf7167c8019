/*
 * Stores the state that the threads of the process share, behind one instance. Each locking
 * accessor takes the mutex just long enough to copy or replace a value, while the connecting flag
 * is passed on to TQConnectionState. Explorer panes get an id when constructed and drop out of the
 * list when destroyed; between the two, the main thread can find them by id or by focus. The drive
 * path at the end is kept apart, under a lock of its own.
 */
#include "core/globaldata.h"

#include "core/connectionstate.h"
#include "core/deviceinfo.h"

#include <utility>

// The instance is never deleted, so a pane destroyed late in the shutdown can still take itself
// off the list.
TQGlobalData *TQGlobalData::sharedManager()
{
    // C++ guarantees that two threads arriving here at once see one
    // construction.
    static TQGlobalData *instance = new TQGlobalData;
    return instance;
}

// The returned copy is made before the locker goes out of scope, so it is still taken under the
// lock. The accessors below rely on the same order.
QString TQGlobalData::gatewayIp() const { QMutexLocker l(&m_lock); return m_gatewayIp; }
void TQGlobalData::setGatewayIp(const QString &v) { QMutexLocker l(&m_lock); m_gatewayIp = v; }
QString TQGlobalData::listenIp() const { QMutexLocker l(&m_lock); return m_listenIp; }
void TQGlobalData::setListenIp(const QString &v) { QMutexLocker l(&m_lock); m_listenIp = v; }
QString TQGlobalData::apLanIp() const { QMutexLocker l(&m_lock); return m_apLanIp; }
void TQGlobalData::setApLanIp(const QString &v) { QMutexLocker l(&m_lock); m_apLanIp = v; }
QString TQGlobalData::recvBoxPath() const { QMutexLocker l(&m_lock); return m_recvBoxPath; }
void TQGlobalData::setRecvBoxPath(const QString &v) { QMutexLocker l(&m_lock); m_recvBoxPath = v; }
std::shared_ptr<TQDeviceInfo> TQGlobalData::deviceInfo() const { QMutexLocker l(&m_lock); return m_deviceInfo; }
// If this drops the last reference to the previous object, its destructor runs with the lock held.
// It must not call a locking accessor, since QMutex is not recursive.
void TQGlobalData::setDeviceInfo(std::shared_ptr<TQDeviceInfo> v) { QMutexLocker l(&m_lock); m_deviceInfo = std::move(v); }
std::shared_ptr<TQStore> TQGlobalData::managedObjectContext() const { QMutexLocker l(&m_lock); return m_managedObjectContext; }
void TQGlobalData::setManagedObjectContext(std::shared_ptr<TQStore> v) { QMutexLocker l(&m_lock); m_managedObjectContext = std::move(v); }

namespace {
std::atomic<quint64> lastPaneId{0};
}

// The counter is raised before it is read, so the first pane gets 1 and no pane has id 0.
TQExplorerPane::TQExplorerPane() : m_paneId(++lastPaneId)
{
}

// Takes the pointer off the list before the memory goes, as explorerPane() follows every pointer
// it finds there. The derived part is already gone at this point, which is one reason lookups
// belong on the main thread.
TQExplorerPane::~TQExplorerPane()
{
    TQGlobalData::sharedManager()->removeExplorerPane(this);
}

const QList<std::shared_ptr<TQSsidInfo>> TQGlobalData::ssidVector() const { QMutexLocker l(&m_lock); return m_ssidVector; }
void TQGlobalData::setSsidVector(const QList<std::shared_ptr<TQSsidInfo>> &v) { QMutexLocker l(&m_lock); m_ssidVector = v; }
const QStringList TQGlobalData::dlFileList() const { QMutexLocker l(&m_lock); return m_dlFileList; }
void TQGlobalData::addDlFile(const QString &path) { QMutexLocker l(&m_lock); m_dlFileList << path; }
void TQGlobalData::removeDlFile(const QString &path) { QMutexLocker l(&m_lock); m_dlFileList.removeAll(path); }

QStringList TQGlobalData::takeDlFileList()
{
    QMutexLocker l(&m_lock);
    // Reads and empties the list under one lock. With a separate read and clear, a path added by
    // another thread in between would be lost; here it lands in the new list.
    return std::exchange(m_dlFileList, {});
}

const QList<TQExplorerPane *> TQGlobalData::explorerViewArray() const { QMutexLocker l(&m_lock); return m_explorerViewArray; }

void TQGlobalData::addExplorerPane(TQExplorerPane *pane)
{
    QMutexLocker l(&m_lock);
    // Adding a pane twice keeps its first position, and null is ignored.
    if (pane && !m_explorerViewArray.contains(pane))
        m_explorerViewArray << pane;
}

void TQGlobalData::removeExplorerPane(TQExplorerPane *pane)
{
    QMutexLocker l(&m_lock);
    m_explorerViewArray.removeAll(pane);
}

void TQGlobalData::clearExplorerPanes()
{
    QMutexLocker l(&m_lock);
    m_explorerViewArray.clear();
}

// Takes the list as given, without the checks of addExplorerPane(). It must hold no null, because
// explorerPane() follows each pointer untested.
void TQGlobalData::setExplorerViewArray(const QList<TQExplorerPane *> &panes)
{
    QMutexLocker l(&m_lock);
    m_explorerViewArray = panes;
}

TQExplorerPane *TQGlobalData::explorerPane(quint64 paneId) const
{
    QMutexLocker l(&m_lock);
    for (TQExplorerPane *pane : m_explorerViewArray)
        if (pane->paneId() == paneId)
            return pane;
    return nullptr;
}

TQExplorerPane *TQGlobalData::focusedExplorerViewController()
{
    // Walks a copy, so the lock is free while focused() runs; an implementation that reads the
    // global data would otherwise wait for itself.
    for (TQExplorerPane *pane : sharedManager()->explorerViewArray())
        if (pane && pane->focused())
            return pane;
    return nullptr;
}

int TQGlobalData::focusedExplorerIndex()
{
    const auto panes = sharedManager()->explorerViewArray();
    for (int i = 0; i < panes.size(); ++i)
        if (panes[i] && panes[i]->focused())
            return i;
    // 0 means the first pane has the focus, but also that none has or that the list is empty, so
    // check the size before using it as an index.
    return 0;
}

bool TQGlobalData::connecting() const { return TQConnectionState::instance()->connecting(); }
void TQGlobalData::setConnecting(bool v) { TQConnectionState::instance()->set(v); }

void TQGlobalData::reset()
{
    m_initialized = false;
    m_softType = TQSoftType::Server;
    m_softMode = TQDeviceMode::AccessPoint;
    m_apRssi = 0;
    m_clientInfoDeal = false;
    // Done before the lock is taken: listeners told of the change may read this object.
    TQConnectionState::instance()->set(false);
    m_formatting = false;
    m_terminating = false;
    QMutexLocker locker(&m_lock);
    m_gatewayIp.clear();
    m_listenIp.clear();
    m_apLanIp.clear();
    m_recvBoxPath.clear();
    m_ssidVector.clear();
    m_deviceInfo.reset();
    m_managedObjectContext.reset();
    m_dlFileList.clear();
    m_explorerViewArray.clear();
    // Only the references are cleared; the objects belong to the user interface and live on.
    m_mainWindowViewController = nullptr;
    m_mainView = nullptr;
    m_mainWindow = nullptr;
    m_mainWindowAppController = nullptr;
    m_mainWindowToolController = nullptr;
}

namespace {
// Separate from TQGlobalData, so reset() leaves the drive path as it is.
QMutex driveLock;
QString drivePath;
}

QString zuvoDrivePath()
{
    QMutexLocker locker(&driveLock);
    return drivePath;
}

void setZuvoDrivePath(const QString &path)
{
    QMutexLocker locker(&driveLock);
    drivePath = path;
}
