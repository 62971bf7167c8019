#pragma once

#include "core/kinds.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

class TQDeviceInfo;
class TQSsidInfo;
class TQStore;

// What the global state needs of an explorer pane; the user interface's
// pane implements it. A pane lives on the main thread and is only touched
// there; other threads name it by its id, which no later pane reuses, and
// find it again on the main thread (TQGlobalData::explorerPane()), where a
// pane closed meanwhile is simply not found.
class TQExplorerPane
{
public:
    TQExplorerPane();
    // Leaves the global list of panes.
    virtual ~TQExplorerPane();
    quint64 paneId() const { return m_paneId; }
    virtual bool focused() const = 0;

    // What the member monitor reads and marks: a pane that shows another
    // member's boxes, that member's address, and whether the pane has been
    // disabled (with its tab in colour index 7) after the member went quiet.
    virtual bool isRemote() const { return false; }
    virtual QString memberIp() const { return {}; }
    virtual bool isDisabled() const { return false; }
    virtual void setDisabled(bool) {}
    virtual void setColorIndex(int) {}

private:
    const quint64 m_paneId;
};

// The Wi-Fi mode of the device, as its configuration interface numbers it:
// it runs the access point of a network, or joins another's as a client.
namespace TQDeviceMode {
constexpr int AccessPoint = 0;
constexpr int Client = 1;
} // namespace TQDeviceMode

// The one record of process-wide state: role, device network mode and
// addresses, the attached device, the store, the explorer panes and the
// flags that pause the monitors.
//
// Object-valued properties, lists included, are handed out as copies taken
// under a lock and replaced whole under it (a read sees the value of one
// instant, never a change half done); scalars are atomics. The pane list
// holds pointers that only the main thread may follow.
class TQGlobalData
{
public:
    static TQGlobalData *sharedManager();

    // Role and start-up.
    bool initialized() const { return m_initialized; }
    void setInitialized(bool v) { m_initialized = v; }
    TQSoftType softType() const { return m_softType; } // server or client software
    void setSoftType(TQSoftType v) { m_softType = v; }
    int softMode() const { return m_softMode; } // a TQDeviceMode
    void setSoftMode(int v) { m_softMode = v; }

    // Addresses and radio.
    QString gatewayIp() const;
    void setGatewayIp(const QString &v);
    QString listenIp() const;
    void setListenIp(const QString &v);
    QString apLanIp() const;
    void setApLanIp(const QString &v);
    int apRssi() const { return m_apRssi; }
    void setApRssi(int v) { m_apRssi = v; }
    // The device's SSID records as last read.
    const QList<std::shared_ptr<TQSsidInfo>> ssidVector() const;
    void setSsidVector(const QList<std::shared_ptr<TQSsidInfo>> &v);
    bool clientInfoDeal() const { return m_clientInfoDeal; }
    void setClientInfoDeal(bool v) { m_clientInfoDeal = v; }

    // Device, storage and persistence.
    std::shared_ptr<TQDeviceInfo> deviceInfo() const;
    void setDeviceInfo(std::shared_ptr<TQDeviceInfo> v);
    QString recvBoxPath() const;
    void setRecvBoxPath(const QString &v);
    std::shared_ptr<TQStore> managedObjectContext() const;
    void setManagedObjectContext(std::shared_ptr<TQStore> v);
    // Member files fetched into the scratch folder, removed at the end.
    const QStringList dlFileList() const;
    void addDlFile(const QString &path);
    // A copy taken off the list stays after the end (a document edited and
    // not yet saved back to its member).
    void removeDlFile(const QString &path);
    QStringList takeDlFileList();

    // User interface references (owned by the user interface). The panes in
    // the order they were opened; main thread only.
    const QList<TQExplorerPane *> explorerViewArray() const;
    void addExplorerPane(TQExplorerPane *pane);
    void removeExplorerPane(TQExplorerPane *pane);
    void clearExplorerPanes();
    // The same panes in a new order, in one step (the monitors never see
    // a list half reordered).
    void setExplorerViewArray(const QList<TQExplorerPane *> &panes);
    // The open pane with this id; nullptr once it has been closed.
    TQExplorerPane *explorerPane(quint64 paneId) const;
    QObject *mainWindowViewController() const { return m_mainWindowViewController; }
    void setMainWindowViewController(QObject *v) { m_mainWindowViewController = v; }
    QObject *mainView() const { return m_mainView; }
    void setMainView(QObject *v) { m_mainView = v; }
    QObject *mainWindow() const { return m_mainWindow; }
    void setMainWindow(QObject *v) { m_mainWindow = v; }
    QObject *mainWindowAppController() const { return m_mainWindowAppController; }
    void setMainWindowAppController(QObject *v) { m_mainWindowAppController = v; }
    QObject *mainWindowToolController() const { return m_mainWindowToolController; }
    void setMainWindowToolController(QObject *v) { m_mainWindowToolController = v; }

    static TQExplorerPane *focusedExplorerViewController();
    static int focusedExplorerIndex();

    // Activity flags that pause the monitors.
    // A change of network is under way; TQConnectionState tells listeners
    // when this changes.
    bool connecting() const;
    void setConnecting(bool v);
    bool formatting() const { return m_formatting; }
    void setFormatting(bool v) { m_formatting = v; }
    bool terminating() const { return m_terminating; }
    void setTerminating(bool v) { m_terminating = v; }

    // Back to the values of a fresh instance (tests).
    void reset();

private:
    TQGlobalData() = default;

    mutable QMutex m_lock;
    std::atomic<bool> m_initialized{false};
    std::atomic<TQSoftType> m_softType{TQSoftType::Server};
    std::atomic<int> m_softMode{TQDeviceMode::AccessPoint};
    QString m_gatewayIp;
    QString m_listenIp;
    QString m_apLanIp;
    std::atomic<int> m_apRssi{0};
    QList<std::shared_ptr<TQSsidInfo>> m_ssidVector;
    std::atomic<bool> m_clientInfoDeal{false};
    std::shared_ptr<TQDeviceInfo> m_deviceInfo;
    QString m_recvBoxPath;
    std::shared_ptr<TQStore> m_managedObjectContext;
    QStringList m_dlFileList;
    QList<TQExplorerPane *> m_explorerViewArray;
    QPointer<QObject> m_mainWindowViewController;
    QPointer<QObject> m_mainView;
    QPointer<QObject> m_mainWindow;
    QPointer<QObject> m_mainWindowAppController;
    QPointer<QObject> m_mainWindowToolController;
    std::atomic<bool> m_formatting{false};
    std::atomic<bool> m_terminating{false};
};

// The root folder of every path that peers send: the device's mount path in
// server software, empty in client software.
QString zuvoDrivePath();
void setZuvoDrivePath(const QString &path);
