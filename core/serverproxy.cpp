/*
 * Carries requests to the velmorad service over D-Bus for the whole process through one shared
 * proxy. Each public operation goes through call(), which asks connection() for a bus whose
 * service name has an owner, sends a blocking request and sorts the reply. A service that is
 * absent or denies access becomes an exception; other error replies go back to the operation to
 * judge. The bus, its name and the found flag are shared state under m_lock, which is not held
 * while a request is under way.
 */
#include "core/serverproxy.h"

#include "core/config.h"
#include "core/exception.h"
#include "core/log.h"
#include "core/translation.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <atomic>
#include <pwd.h>
#include <unistd.h>

namespace {

// Gives each connection a new name, because connectToBus() hands back the existing connection when
// a name is already in use.
std::atomic<int> connectionCounter{0};

// The service erases a whole partition before it answers a format.
constexpr int kFormatTimeoutMs = 24 * 60 * 60 * 1000;

// Separates errors that mean no usable service from errors the service answers with itself.
// AccessDenied is listed so that call() throws for it too, with its own reason.
bool meansGone(const QString &errorName)
{
    static const QStringList gone = {
        QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
        QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
        QStringLiteral("org.freedesktop.DBus.Error.NoReply"),
        QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
        QStringLiteral("org.freedesktop.DBus.Error.NoServer"),
        QStringLiteral("org.freedesktop.DBus.Error.Timeout"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
        QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
    };
    return gone.contains(errorName);
}

TQException unreachable() { return TQException(QStringLiteral("Fatal error"), TQServerProxy::unreachableReason()); }

// The bus (or the service) refused this user: the cause and the cure.
TQException refused() { return TQException(QStringLiteral("Fatal error"), TQServerProxy::accessDeniedReason()); }

} // namespace

QString TQServerProxy::unreachableReason()
{
    return QT_TRANSLATE_NOOP("core", "データ共有サービス(Velmorad)に接続できません。");
}

TQText TQServerProxy::accessDeniedReason()
{
    QString user = qEnvironmentVariable("USER");
    // The account of the real user id wins over USER, which may be unset or inherited from another
    // login; the literal USER remains as a last resort.
    if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_name)
        user = QString::fromLocal8Bit(pw->pw_name);
    if (user.isEmpty())
        user = QStringLiteral("USER");
    return TQText(QT_TRANSLATE_NOOP(
               "core",
               "データ共有サービス(velmorad)を使う権限がありません。ユーザー %2 をグループ %1 に加えて (sudo usermod -a -G %1 %2)、ログインし直してください。"))
        .arg(QStringLiteral(VELMORA_GROUP))
        .arg(user);
}

TQServerProxy *TQServerProxy::sharedManager()
{
    static TQServerProxy proxy;
    return &proxy;
}

// Expects the caller to hold m_lock. Closing by name matters because Qt keeps a named connection
// open after the last QDBusConnection object for it is gone. Clearing the found flag keeps
// isServerRunning() from reporting a service on a bus that was dropped.
void TQServerProxy::dropBus()
{
    if (m_bus && !m_busName.isEmpty())
        QDBusConnection::disconnectFromBus(m_busName);
    m_bus.reset();
    m_busName.clear();
    m_serviceFound = false;
}

void TQServerProxy::reset()
{
    QMutexLocker locker(&m_lock);
    dropBus();
}

// Brings the bus and the found flag up to date before each use. Failure is not thrown here: m_bus
// stays empty, and the next call tries again from the start.
void TQServerProxy::setupConnection()
{
    QMutexLocker locker(&m_lock);
    const QString setting = TQConfig::string(TQConfig::DaemonBus, QStringLiteral("system"));
    // A bus that went away (or a different bus asked for) is dropped and
    // made anew; our own named connection can be, the shared default ones not.
    if (m_bus && (setting != m_busSetting || !m_bus->isConnected()))
        dropBus();
    if (!m_bus) {
        m_busName = QStringLiteral("velmora-server-proxy-%1").arg(++connectionCounter);
        // Any setting other than the two known words is taken as a bus address.
        if (setting == QLatin1String("system"))
            m_bus = QDBusConnection::connectToBus(QDBusConnection::SystemBus, m_busName);
        else if (setting == QLatin1String("session"))
            m_bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_busName);
        else
            m_bus = QDBusConnection::connectToBus(setting, m_busName);
        // Remembered so that a later change of the setting is noticed and the bus replaced.
        m_busSetting = setting;
        if (!m_bus->isConnected()) {
            TQLog::debug(QStringLiteral("No bus for velmorad (%1): %2").arg(setting, m_bus->lastError().message()));
            // The message above reads lastError() from m_bus, so the drop has to come after it.
            dropBus();
            return;
        }
    }
    // The well-known name follows the service across restarts; what can go
    // stale is whether anyone owns it.
    m_serviceFound = m_bus->interface()->isServiceRegistered(QString::fromLatin1(ServiceName));
}

bool TQServerProxy::isServerRunning()
{
    setupConnection();
    // setupConnection() has released the lock by now, so another thread may have called reset() in
    // between; both conditions are tested afresh.
    QMutexLocker locker(&m_lock);
    return m_bus && m_serviceFound;
}

std::optional<QDBusConnection> TQServerProxy::connection()
{
    setupConnection();
    QMutexLocker locker(&m_lock);
    if (!m_bus || !m_serviceFound)
        return std::nullopt;
    // The caller gets its own handle to the connection, so it can go on without m_lock.
    return m_bus;
}

QDBusMessage TQServerProxy::call(const QString &method, const QVariantList &args, int timeoutMs)
{
    auto bus = connection();
    if (!bus)
        throw unreachable();
    QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(ServiceName), QString::fromLatin1(ObjectPath),
                                                    QString::fromLatin1(InterfaceName), method);
    m.setArguments(args);
    // Blocks the calling thread without serving its events. A long format therefore does not keep
    // other threads from using the proxy, as the lock is free meanwhile.
    const QDBusMessage reply = bus->call(m, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage && meansGone(reply.errorName())) {
        TQLog::error(QStringLiteral("velmorad %1: %2").arg(method, reply.errorMessage()));
        QMutexLocker locker(&m_lock);
        // Holds only until the next setupConnection(), which asks the bus again, so a restarted
        // service is picked up without a reset().
        m_serviceFound = false;
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.AccessDenied"))
            throw refused();
        throw unreachable();
    }
    return reply;
}

// Gives the service's own number, or -1 when it answered with an error or with no value. An
// unreachable service is not a -1: the exception from call() passes through.
int TQServerProxy::callInt(const QString &method, const QVariantList &args, int timeoutMs)
{
    const QDBusMessage reply = call(method, args, timeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        TQLog::error(QStringLiteral("velmorad refused %1: %2").arg(method, reply.errorMessage()));
        return -1;
    }
    return reply.arguments().isEmpty() ? -1 : reply.arguments().first().toInt();
}

QList<QVariantMap> TQServerProxy::listDevices()
{
    const QDBusMessage reply = call(QStringLiteral("listDevices"), {});
    if (reply.type() == QDBusMessage::ErrorMessage || reply.arguments().isEmpty()) {
        TQLog::error(QStringLiteral("velmorad listDevices: %1").arg(reply.errorMessage()));
        // Stricter than callInt(): an error reply throws, since an empty list would read as no
        // device attached.
        throw unreachable();
    }
    qDBusRegisterMetaType<QList<QVariantMap>>();
    return qdbus_cast<QList<QVariantMap>>(reply.arguments().first());
}

int TQServerProxy::deleteDefaultRouteItem(const QString &gatewayIp, const QString &localIp)
{
    return callInt(QStringLiteral("deleteDefaultRouteItem"), {gatewayIp, localIp});
}

int TQServerProxy::deleteRouteItem(const QString &ipAddress)
{
    return callInt(QStringLiteral("deleteRouteItem"), {ipAddress});
}

int TQServerProxy::addRouteItem(const QString &ipAddress, const QString &gateway)
{
    return callInt(QStringLiteral("addRouteItem"), {ipAddress, gateway});
}

int TQServerProxy::unmountDeviceAtPath(const QString &path)
{
    return callInt(QStringLiteral("unmountDeviceAtPath"), {path});
}

int TQServerProxy::mountDevice(const QString &device, const QString &mountPath)
{
    // Arguments travel by position, so their order has to match the service's method.
    return callInt(QStringLiteral("mountDevice"), {device, mountPath});
}

int TQServerProxy::formatDevice(const QString &bsdName)
{
    return callInt(QStringLiteral("formatDevice"), {bsdName}, kFormatTimeoutMs);
}

int TQServerProxy::ejectDevice(const QString &bsdName)
{
    // Waits up to 300,000 ms, five minutes, in place of call()'s default timeout.
    return callInt(QStringLiteral("ejectDevice"), {bsdName}, 5 * 60 * 1000);
}
