#pragma once

#include "daemon/backend.h"
#include "daemon/callerpolicy.h"

#include <QDBusContext>
#include <QDBusMessage>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QVariantMap>
#include <memory>
#include <thread>

// The ServerProtocol object velmorad exports at "/". Each call is checked
// first: the caller must be allowed by the policy, and every argument must
// be what the operation can safely act on (dotted IPv4 addresses, routes
// the route policy allows, a device or a path that velmorad lists right
// now). Refusals are D-Bus errors; the backend never sees them.
class TQServerProtocolService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.velmora.Velmorad.ServerProtocol")

public:
    static constexpr const char *InvalidArgument = "com.velmora.Velmorad.Error.InvalidArgument";
    static constexpr const char *Busy = "com.velmora.Velmorad.Error.Busy";

    TQServerProtocolService(std::shared_ptr<TQDaemonBackend> backend, TQCallerPolicy policy,
                            std::shared_ptr<TQCredentialSource> credentials, QObject *parent = nullptr);
    ~TQServerProtocolService() override; // waits for running formats

    void setBackend(std::shared_ptr<TQDaemonBackend> backend);
    void setPolicy(const TQCallerPolicy &policy) { m_policy = policy; }
    void setRoutePolicy(const TQRoutePolicy &policy);
    static void registerTypes();

public Q_SLOTS:
    Q_SCRIPTABLE QList<QVariantMap> listDevices();
    Q_SCRIPTABLE int deleteDefaultRouteItem(const QString &gatewayIp, const QString &localIp);
    Q_SCRIPTABLE int deleteRouteItem(const QString &ipAddress);
    Q_SCRIPTABLE int addRouteItem(const QString &ipAddress, const QString &gateway);
    Q_SCRIPTABLE int unmountDeviceAtPath(const QString &path);
    Q_SCRIPTABLE int mountDevice(const QString &device, const QString &mountPath);
    Q_SCRIPTABLE int formatDevice(const QString &bsdName);
    Q_SCRIPTABLE int ejectDevice(const QString &bsdName);

protected:
    // Sends the refusal itself when it answers false.
    bool callerAllowed(const char *operation);
    std::optional<quint32> address(const QString &text, const char *what);
    std::optional<TQDaemonDevice> deviceNamed(const QString &bsdName);
    std::optional<TQDaemonDevice> deviceMountedAt(const QString &path);
    int refuse(const QString &message);
    TQLinkKindOf linkKind() const;
    bool claim(const QString &bsdName); // one format or eject per device at a time
    void release(const QString &bsdName);

    std::shared_ptr<TQDaemonBackend> m_backend;
    TQCallerPolicy m_policy;
    // Route requests are checked and carried out one at a time, so that no
    // other request changes the table between a check and its change.
    QMutex m_routeLock;
    TQRoutePolicy m_routePolicy;
    std::shared_ptr<TQCredentialSource> m_credentials;
    QMutex m_busyLock;
    QSet<QString> m_busy;
    std::vector<std::thread> m_workers;
};
