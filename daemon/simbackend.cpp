/*
 * Plays a machine whose state is a route list and three sets of device names, all guarded by
 * m_lock. listDevices joins the JSON file with those sets, so an unmount, mount or eject only
 * marks a name and shows in the next listing. Format is the exception: it really deletes what is
 * in the device's folder. Each change to the routes prints the whole table again while the lock is
 * still held.
 */
#include "daemon/simbackend.h"

#include "core/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cerrno>

TQSimBackend::TQSimBackend(const TQDaemonConfig &config) : m_config(config)
{
    // Starting routes are marked as not ours, so addHostRoute answers EEXIST for such a host route
    // and deleteOwnHostRoutes leaves it alone.
    for (quint32 gw : config.defaultGateways)
        m_routes << Route{true, 0, gw, false};
    for (const auto &[destination, gateway] : config.hostRoutes)
        m_routes << Route{false, destination, gateway, false};
    if (m_config.networks.isEmpty())
        m_config.networks << TQIpv4Network{0x7f000000, 8}; // loopback, where the demo's devices live
    QMutexLocker locker(&m_lock);
    printTable();
}

TQDaemonDeviceList TQSimBackend::listDevices()
{
    if (m_config.devicesFile.isEmpty())
        return {};
    QFile file(m_config.devicesFile);
    if (!file.open(QIODevice::ReadOnly))
        return {}; // no file: nothing plugged in
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        TQLog::error(QStringLiteral("%1: %2").arg(m_config.devicesFile, error.errorString()));
        return {};
    }
    const QDir base = QFileInfo(m_config.devicesFile).absoluteDir();
    // Takes a bare array or an object with a "devices" array; any other shape gives an empty list.
    const QJsonArray list = doc.isArray() ? doc.array() : doc.object().value(u"devices").toArray();
    QMutexLocker locker(&m_lock);
    TQDaemonDeviceList out;
    for (const QJsonValue &v : list) {
        const QJsonObject o = v.toObject();
        TQDaemonDevice d;
        d.deviceName = o.value(u"device_name").toString();
        d.bsdName = o.value(u"bsd_name").toString();
        d.vendorId = o.value(u"vendor_id").toInteger();
        d.productId = o.value(u"product_id").toInteger();
        d.releaseId = o.value(u"release_id").toInteger();
        // An entry that is not an object has no name either and is skipped here. An ejected device
        // stays hidden even while the file still lists it.
        if (d.bsdName.isEmpty() || m_ejected.contains(d.bsdName))
            continue;
        // A volume still in use refuses to be ejected, as a real one would.
        if (o.value(u"busy").toBool())
            m_busy.insert(d.bsdName);
        else
            m_busy.remove(d.bsdName);
        const QString volume = o.value(u"volume").toString();
        // A relative volume is resolved against the folder of the devices file: "vol" beside
        // /srv/demo/devices.json becomes /srv/demo/vol. An absolute one stays as it is.
        const QString folder = volume.isEmpty() ? QString() : QDir::cleanPath(base.absoluteFilePath(volume));
        d.firstPartition = d.bsdName + u'1';
        // Set even while the volume is unmounted, because mountDevice compares the requested path
        // with it.
        d.mountFolder = folder;
        // Only a mounted volume gets a volumePath, and format relies on that.
        if (!folder.isEmpty() && QFileInfo(folder).isDir() && !m_unmounted.contains(d.bsdName)) {
            d.volumePath = folder;
            d.mounts << TQDaemonDevice::Mounted{d.firstPartition, folder};
        }
        out << d;
    }
    return out;
}

QList<TQIpv4Network> TQSimBackend::connectedNetworks() { return m_config.networks + m_config.otherNetworks; }

// An address that is in neither list counts as Device too. Wireless is never answered, so the
// policy's guard for the only default route does not come into play here.
TQLinkKind TQSimBackend::linkKind(quint32 localAddress)
{
    for (const TQIpv4Network &n : m_config.otherNetworks)
        if (n.address == localAddress)
            return TQLinkKind::Other;
    return TQLinkKind::Device;
}

QList<TQRouteEntry> TQSimBackend::routes()
{
    QMutexLocker locker(&m_lock);
    QList<TQRouteEntry> out;
    for (const Route &r : m_routes)
        out << TQRouteEntry{r.destination, r.isDefault ? 0 : 32, r.gateway, r.ours};
    return out;
}

int TQSimBackend::addHostRoute(quint32 destination, quint32 gateway)
{
    QMutexLocker locker(&m_lock);
    // As the kernel would: the machine's own route to it stays and ours is
    // not added (EEXIST); our own is replaced, one route per destination.
    for (const Route &r : m_routes)
        if (!r.isDefault && r.destination == destination && !r.ours)
            return EEXIST;
    m_routes.removeIf([&](const Route &r) { return !r.isDefault && r.destination == destination; });
    m_routes << Route{false, destination, gateway, true};
    printTable();
    return 0;
}

int TQSimBackend::deleteOwnHostRoutes(quint32 destination)
{
    QMutexLocker locker(&m_lock);
    // Finding nothing to remove is a success as well.
    m_routes.removeIf([&](const Route &r) { return !r.isDefault && r.destination == destination && r.ours; });
    printTable();
    return 0;
}

int TQSimBackend::deleteDefaultRoutes(quint32 gateway)
{
    QMutexLocker locker(&m_lock);
    // Takes the machine's own default routes too, whatever "ours" says; host routes through the
    // same gateway stay.
    m_routes.removeIf([&](const Route &r) { return r.isDefault && r.gateway == gateway; });
    printTable();
    return 0;
}

// The path is not needed, as a simulated device has at most one mount.
int TQSimBackend::unmount(const TQDaemonDevice &device, const QString &)
{
    QMutexLocker locker(&m_lock);
    m_unmounted.insert(device.bsdName);
    return 0;
}

int TQSimBackend::mount(const TQDaemonDevice &device, const QString &)
{
    // A simulated volume can only appear where its folder is; the service
    // has checked that the path is that folder.
    QMutexLocker locker(&m_lock);
    m_unmounted.remove(device.bsdName);
    return 0;
}

int TQSimBackend::format(const TQDaemonDevice &device)
{
    // The listing leaves volumePath empty for an unmounted volume or a missing folder.
    if (device.volumePath.isEmpty())
        return ENODEV;
    QDir dir(device.volumePath);
    bool ok = true;
    // A link to a folder also answers true to isDir(), so without the isSymLink() test the
    // contents of its target would be erased instead of the link. Each removal stands to the left
    // of "&& ok" so that it runs even after a failure: if one of three entries fails, the other
    // two still go and the answer is EIO.
    for (const QFileInfo &fi : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (fi.isDir() && !fi.isSymLink())
            ok = QDir(fi.filePath()).removeRecursively() && ok;
        else
            ok = QFile::remove(fi.filePath()) && ok;
    }
    return ok ? 0 : EIO;
}

int TQSimBackend::eject(const TQDaemonDevice &device)
{
    QMutexLocker locker(&m_lock);
    // Reflects the latest listing, which the service makes just before it calls eject.
    if (m_busy.contains(device.bsdName))
        return EBUSY;
    m_ejected.insert(device.bsdName);
    return 0;
}

QStringList TQSimBackend::routeTable() const
{
    // The lock is taken here and not in tableLines, because printTable calls that with the lock
    // already held and a QMutex cannot be locked twice by one thread.
    QMutexLocker locker(&m_lock);
    return tableLines();
}

QStringList TQSimBackend::tableLines() const
{
    QStringList out;
    for (const Route &r : m_routes)
        out << (r.isDefault ? QStringLiteral("default") : TQIpv4::format(r.destination))
                   + QStringLiteral(" via ") + TQIpv4::format(r.gateway);
    return out;
}

void TQSimBackend::printTable() const
{
    if (m_config.routesFile.isEmpty())
        return;
    // The new text replaces the old file only at commit, so a reader does not see half a table. A
    // failure is just logged; the change to the routes stands.
    QSaveFile f(m_config.routesFile);
    if (!f.open(QIODevice::WriteOnly) || f.write((tableLines().join(u'\n') + u'\n').toUtf8()) < 0
        || !f.commit())
        TQLog::error(QStringLiteral("Could not print the route table to %1").arg(m_config.routesFile));
}
