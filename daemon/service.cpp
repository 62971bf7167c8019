/*
 * Answers the D-Bus calls by running each through the same stages: the caller's credentials, then
 * the text arguments turned into addresses or a currently listed device, then the rules for that
 * operation, and only then the backend. The helpers send the error reply themselves, so a slot
 * just returns -1 after a refusal. Route slots hold m_routeLock from reading the table to changing
 * it. Format and eject claim the device's name in m_busy, and a format asked for over the bus runs
 * on a thread kept in m_workers until destruction.
 */
#include "daemon/service.h"

#include "core/log.h"

#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDir>
#include <QFileInfo>
#include <unistd.h>

TQServerProtocolService::TQServerProtocolService(std::shared_ptr<TQDaemonBackend> backend, TQCallerPolicy policy,
                                                 std::shared_ptr<TQCredentialSource> credentials, QObject *parent)
    : QObject(parent), m_backend(std::move(backend)), m_policy(policy), m_credentials(std::move(credentials))
{
    registerTypes();
}

TQServerProtocolService::~TQServerProtocolService()
{
    // Destroying a std::thread that is still joinable ends the process, and a running format still
    // calls release() on this object, so its members must outlive the thread.
    for (std::thread &t : m_workers)
        t.join();
}

// QtDBus cannot marshal the answer of listDevices until this list type is registered.
void TQServerProtocolService::registerTypes() { qDBusRegisterMetaType<QList<QVariantMap>>(); }

// A format already running keeps the old backend alive through its own shared pointer.
void TQServerProtocolService::setBackend(std::shared_ptr<TQDaemonBackend> backend) { m_backend = std::move(backend); }

void TQServerProtocolService::setRoutePolicy(const TQRoutePolicy &policy)
{
    // The route slots read the policy under this lock, so a new one never arrives in the middle of
    // a check.
    QMutexLocker locker(&m_routeLock);
    m_routePolicy = policy;
}

bool TQServerProtocolService::callerAllowed(const char *operation)
{
    // Calls made directly within the process carry no sender to look up, so they pass.
    if (!calledFromDBus())
        return true;
    const QString sender = message().service();
    const auto creds = m_credentials->credentials(connection(), sender);
    // A sender whose credentials cannot be found is refused like one the policy rejects.
    if (creds && m_policy.allows(*creds))
        return true;
    const QString who = creds ? QStringLiteral("uid %1").arg(creds->uid) : QStringLiteral("an unknown user");
    TQLog::error(QStringLiteral("Refused %1 from %2 (%3)").arg(QLatin1String(operation), sender, who));
    sendErrorReply(QDBusError::AccessDenied,
                   QStringLiteral("Only root and members of the velmora group may use velmorad."));
    return false;
}

// Always answers -1, so a slot can end with "return refuse(why)". A bus caller gets the
// InvalidArgument error instead of that number.
int TQServerProtocolService::refuse(const QString &text)
{
    TQLog::error(QStringLiteral("Refused: %1").arg(text));
    if (calledFromDBus())
        sendErrorReply(QLatin1String(InvalidArgument), text);
    return -1;
}

std::optional<quint32> TQServerProtocolService::address(const QString &text, const char *what)
{
    const auto a = TQIpv4::parse(text);
    if (!a || !TQIpv4::isUnicastHost(*a)) {
        // The quoted argument is cut to 64 characters, which keeps an overlong one from filling
        // the log and the reply.
        refuse(QStringLiteral("%1 \"%2\" is not a dotted IPv4 host address").arg(QLatin1String(what), text.left(64)));
        return std::nullopt;
    }
    return a;
}

std::optional<TQDaemonDevice> TQServerProtocolService::deviceNamed(const QString &bsdName)
{
    // Lists the devices afresh, so one that has been unplugged is no longer found. The copy
    // returned is a snapshot of that moment. The test for an empty name keeps it from matching a
    // record without one.
    for (const TQDaemonDevice &d : m_backend->listDevices())
        if (!bsdName.isEmpty() && d.bsdName == bsdName)
            return d;
    refuse(QStringLiteral("\"%1\" is not an attached device").arg(bsdName.left(256)));
    return std::nullopt;
}

std::optional<TQDaemonDevice> TQServerProtocolService::deviceMountedAt(const QString &path)
{
    // Compares the text exactly: "/mnt/a/" does not match a device mounted at "/mnt/a".
    for (const TQDaemonDevice &d : m_backend->listDevices())
        for (const auto &m : d.mounts)
            if (!path.isEmpty() && m.mountPoint == path)
                return d;
    refuse(QStringLiteral("\"%1\" is not where an attached device is mounted").arg(path.left(256)));
    return std::nullopt;
}

QList<QVariantMap> TQServerProtocolService::listDevices()
{
    if (!callerAllowed("listDevices"))
        return {};
    QList<QVariantMap> out;
    for (const TQDaemonDevice &d : m_backend->listDevices())
        out << d.toRecord();
    return out;
}

TQLinkKindOf TQServerProtocolService::linkKind() const
{
    // The returned function owns a share of the backend, so it stays usable after setBackend.
    auto backend = m_backend;
    return [backend](quint32 address) { return backend->linkKind(address); };
}

int TQServerProtocolService::deleteDefaultRouteItem(const QString &gatewayIp, const QString &localIp)
{
    if (!callerAllowed("deleteDefaultRouteItem"))
        return -1;
    const auto gw = address(gatewayIp, "gateway");
    // Parsed only when the gateway was good; otherwise two bad arguments would send two error
    // replies to one call.
    const auto local = gw ? address(localIp, "local address") : std::nullopt;
    if (!gw || !local)
        return -1;
    QMutexLocker locker(&m_routeLock);
    const QString why = m_routePolicy.checkDeleteDefault(*gw, *local, m_backend->connectedNetworks(), m_backend->routes(),
                                                         linkKind());
    if (!why.isEmpty())
        return refuse(why);
    // A failure in the backend travels back as an ordinary return value, not as a D-Bus error.
    return m_backend->deleteDefaultRoutes(*gw);
}

int TQServerProtocolService::deleteRouteItem(const QString &ipAddress)
{
    if (!callerAllowed("deleteRouteItem"))
        return -1;
    const auto dst = address(ipAddress, "destination");
    if (!dst)
        return -1;
    QMutexLocker locker(&m_routeLock);
    const QString why = m_routePolicy.checkDelete(*dst, m_backend->routes());
    if (!why.isEmpty())
        return refuse(why);
    return m_backend->deleteOwnHostRoutes(*dst);
}

int TQServerProtocolService::addRouteItem(const QString &ipAddress, const QString &gateway)
{
    if (!callerAllowed("addRouteItem"))
        return -1;
    const auto dst = address(ipAddress, "destination");
    const auto gw = dst ? address(gateway, "gateway") : std::nullopt;
    if (!dst || !gw)
        return -1;
    QMutexLocker locker(&m_routeLock);
    const QString why = m_routePolicy.checkAdd(*dst, *gw, m_backend->connectedNetworks(), m_backend->routes(), linkKind());
    if (!why.isEmpty())
        return refuse(why);
    return m_backend->addHostRoute(*dst, *gw);
}

int TQServerProtocolService::unmountDeviceAtPath(const QString &path)
{
    if (!callerAllowed("unmountDeviceAtPath"))
        return -1;
    const auto d = deviceMountedAt(path);
    return d ? m_backend->unmount(*d, path) : -1;
}

int TQServerProtocolService::mountDevice(const QString &device, const QString &mountPath)
{
    if (!callerAllowed("mountDevice"))
        return -1;
    const auto d = deviceNamed(device);
    if (!d)
        return -1;
    if (!d->mounts.isEmpty())
        return refuse(QStringLiteral("%1 is already mounted").arg(device));
    const QFileInfo fi(mountPath);
    // The path as given must be the folder itself: no links, no "..", no
    // relative part, so what was checked is what gets mounted on.
    const bool plain = fi.isAbsolute() && fi.isDir() && fi.canonicalFilePath() == mountPath;
    // A device with a folder of its own may be mounted only there. Any other needs an existing,
    // empty folder, hidden entries counted, because a mount would cover its contents.
    // "/mnt/x/../y" fails the plain test, since its canonical form is "/mnt/y".
    const bool allowed = d->mountFolder.isEmpty()
                             ? plain && QDir(mountPath).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                             : mountPath == d->mountFolder;
    if (!allowed)
        return refuse(QStringLiteral("cannot mount %1 on \"%2\"").arg(device, mountPath.left(256)));
    return m_backend->mount(*d, mountPath);
}

// Looking and inserting happen under one lock, so of two simultaneous requests just one gets true.
// Whoever gets true must call release.
bool TQServerProtocolService::claim(const QString &bsdName)
{
    QMutexLocker locker(&m_busyLock);
    if (m_busy.contains(bsdName))
        return false;
    m_busy.insert(bsdName);
    return true;
}

void TQServerProtocolService::release(const QString &bsdName)
{
    QMutexLocker locker(&m_busyLock);
    m_busy.remove(bsdName);
}

int TQServerProtocolService::formatDevice(const QString &bsdName)
{
    if (!callerAllowed("formatDevice"))
        return -1;
    const auto d = deviceNamed(bsdName);
    if (!d)
        return -1;
    if (!claim(bsdName)) {
        sendErrorReply(QLatin1String(Busy), QStringLiteral("%1 is being formatted or ejected").arg(bsdName));
        return -1;
    }
    TQLog::info(QStringLiteral("Formatting %1").arg(bsdName));
    auto backend = m_backend;
    // Backend and device are captured by value because the job may outlive this call. The name is
    // released before the result is returned, so a caller that acts on the reply does not find its
    // own format still in the way.
    auto work = [this, backend, device = *d]() {
        const int rc = backend->format(device);
        TQLog::info(QStringLiteral("Format of %1 ended with %2").arg(device.bsdName, QString::number(rc)));
        release(device.bsdName);
        return rc;
    };
    if (!calledFromDBus())
        return work();
    // Erasing a disk takes long; the bus keeps being served meanwhile and
    // the answer goes out when it is done.
    setDelayedReply(true);
    // Message and connection belong to the call being served, so they are copied here, before the
    // thread starts.
    const QDBusMessage request = message();
    QDBusConnection bus = connection();
    m_workers.emplace_back([work, request, bus]() mutable { bus.send(request.createReply(work())); });
    // Not sent to the caller, since the reply is marked as delayed; the thread sends the real
    // result.
    return 0;
}

int TQServerProtocolService::ejectDevice(const QString &bsdName)
{
    if (!callerAllowed("ejectDevice"))
        return -1;
    const auto d = deviceNamed(bsdName);
    if (!d)
        return -1;
    if (!claim(bsdName)) {
        sendErrorReply(QLatin1String(Busy), QStringLiteral("%1 is being formatted or ejected").arg(bsdName));
        return -1;
    }
    // Runs on the calling thread, unlike a format over the bus. The claim still matters, as a
    // worker may be formatting the same device.
    const int rc = m_backend->eject(*d);
    release(bsdName);
    TQLog::info(QStringLiteral("Eject of %1 ended with %2").arg(bsdName, QString::number(rc)));
    return rc;
}
