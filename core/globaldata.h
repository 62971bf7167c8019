#pragma once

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
// pane implements it.
class TQExplorerPane
{
public:
    virtual ~TQExplorerPane() = default;
    virtual bool focused() const = 0;

    // What the member monitor reads and marks: a pane that shows another
    // member's boxes, that member's address, and whether the pane has been
    // disabled (with its tab in colour index 7) after the member went quiet.
    virtual bool isRemote() const { return false; }
    virtual QString memberIp() const { return {}; }
    virtual bool isDisabled() const { return false; }
    virtual void setDisabled(bool) {}
    virtual void setColorIndex(int) {}
};

// The one record of process-wide state: role, device network mode and
// addresses, the attached device, the store, the explorer panes and the
// flags that pause the monitors.
//
// Object-valued properties are handed out whole under a lock (a read sees
// the value of one instant); scalars are atomics. The lists ssidVector,
// explorerViewArray and dlFileList are created once and changed in place by
// one writer at a time; they are not guarded.
class TQGlobalData
{
public:
    static TQGlobalData *sharedManager();

    // Role and start-up.
    bool initialized() const { return m_initialized; }
    void setInitialized(bool v) { m_initialized = v; }
    int softType() const { return m_softType; } // 0 server software, 1 client software
    void setSoftType(int v) { m_softType = v; }
    int softMode() const { return m_softMode; } // 0 access point, 1 client mode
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
    QList<std::shared_ptr<TQSsidInfo>> &ssidVector() { return m_ssidVector; }
    bool clientInfoDeal() const { return m_clientInfoDeal; }
    void setClientInfoDeal(bool v) { m_clientInfoDeal = v; }

    // Device, storage and persistence.
    std::shared_ptr<TQDeviceInfo> deviceInfo() const;
    void setDeviceInfo(std::shared_ptr<TQDeviceInfo> v);
    QString recvBoxPath() const;
    void setRecvBoxPath(const QString &v);
    std::shared_ptr<TQStore> managedObjectContext() const;
    void setManagedObjectContext(std::shared_ptr<TQStore> v);
    QStringList &dlFileList() { return m_dlFileList; }

    // User interface references (owned by the user interface).
    QList<TQExplorerPane *> &explorerViewArray() { return m_explorerViewArray; }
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
    bool connecting() const { return m_connecting; }
    void setConnecting(bool v) { m_connecting = v; }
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
    std::atomic<int> m_softType{0};
    std::atomic<int> m_softMode{0};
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
    std::atomic<bool> m_connecting{false};
    std::atomic<bool> m_formatting{false};
    std::atomic<bool> m_terminating{false};
};

// The root folder of every path that peers send: the device's mount path in
// server software, empty in client software.
QString zuvoDrivePath();
void setZuvoDrivePath(const QString &path);
