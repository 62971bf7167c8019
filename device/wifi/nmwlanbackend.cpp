#include "device/wifi/nmwlanbackend.h"

#include "core/config.h"
#include "core/log.h"

#include <QDBusConnectionInterface>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QThread>
#include <mutex>
#include <time.h>

namespace {

const QString service = QStringLiteral("org.freedesktop.NetworkManager");
const QString managerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString managerIface = QStringLiteral("org.freedesktop.NetworkManager");
const QString deviceIface = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString wirelessIface = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");
const QString apIface = QStringLiteral("org.freedesktop.NetworkManager.AccessPoint");
const QString activeIface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString settingsConnIface = QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
const QString propsIface = QStringLiteral("org.freedesktop.DBus.Properties");

constexpr uint deviceTypeWifi = 2;
constexpr uint deviceStateUnavailable = 20; // radio off, rfkill or not ready
constexpr uint activeStateActivated = 2;
constexpr uint activeStateDeactivating = 3;
constexpr uint apFlagPrivacy = 0x1;
constexpr uint keyMgmtPsk = 0x100;
constexpr uint keyMgmt8021x = 0x200;
constexpr uint keyMgmtSae = 0x400;
constexpr int pollMs = 100;
// A scan NetworkManager refuses to repeat is still fresh enough this long.
constexpr qlonglong recentScanMs = 30000;

using TQNmSettings = QMap<QString, QVariantMap>;

// QtDBus can send the nested settings map only after its type has been registered. The constructor
// calls this, so it is done before join() needs it, and the once flag keeps it to one registration
// even with several threads.
void registerTypes()
{
    static std::once_flag once;
    std::call_once(once, [] { qDBusRegisterMetaType<TQNmSettings>(); });
}

// NetworkManager gives LastScan in milliseconds since boot, with time spent in suspend included,
// so the clock has to be CLOCK_BOOTTIME for the two to be comparable. 12 s and 345678901 ns give
// 12345.
qlonglong bootTimeMs()
{
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return qlonglong(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A value that holds no object path gives an empty string, which callers can test for.
QString pathOf(const QVariant &v) { return qvariant_cast<QDBusObjectPath>(v).path(); }

} // namespace

TQNmWlanBackend::TQNmWlanBackend(QString bus) : m_bus(std::move(bus)) { registerTypes(); }

// An empty name stands for the system bus, and a text other than the two known names is taken as a
// bus address.
QDBusConnection TQNmWlanBackend::bus() const
{
    if (m_bus == QLatin1String("session"))
        return QDBusConnection::sessionBus();
    if (m_bus.isEmpty() || m_bus == QLatin1String("system"))
        return QDBusConnection::systemBus();
    // One connection per address: a name names one bus for the whole process.
    return QDBusConnection::connectToBus(m_bus, QStringLiteral("velmora-wifi ") + m_bus);
}

// error is written only on failure and never cleared. A caller can thus make several calls with
// one string and test it once, but must pass a fresh string to judge a single call.
QDBusMessage TQNmWlanBackend::call(const QString &path, const QString &interface, const QString &method,
                                   const QVariantList &args, QString &error) const
{
    QDBusMessage msg = QDBusMessage::createMethodCall(service, path, interface, method);
    msg.setArguments(args);
    // Blocks for at most 30 seconds; a timeout comes back as an error message like any other
    // failure.
    const QDBusMessage reply = bus().call(msg, QDBus::Block, 30000);
    if (reply.type() == QDBusMessage::ErrorMessage)
        error = QStringLiteral("%1.%2: %3 (%4)").arg(interface, method, reply.errorMessage(), reply.errorName());
    return reply;
}

// The Get reply wraps the value in a D-Bus variant, which is unwrapped here. A failed read gives
// an invalid QVariant, which converts to 0, false or an empty text, so a caller that must tell
// failure from such a value has to look at error or isValid().
QVariant TQNmWlanBackend::property(const QString &path, const QString &interface, const QString &name,
                                   QString &error) const
{
    const QDBusMessage reply = call(path, propsIface, QStringLiteral("Get"), {interface, name}, error);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant();
}

QList<TQNmWlanBackend::Device> TQNmWlanBackend::poweredDevices(QString &error)
{
    // Wi-Fi switched off gives an empty list without an error. A failed read also converts to
    // false, but leaves its error set.
    if (!property(managerPath, managerIface, QStringLiteral("WirelessEnabled"), error).toBool())
        return {};
    const QDBusMessage reply = call(managerPath, managerIface, QStringLiteral("GetDevices"), {}, error);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    QList<Device> devices;
    for (const QDBusObjectPath &p : qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().constFirst())) {
        // Read errors of a single device are dropped, so one that disappears during the loop does
        // not spoil the list. Its type reads as 0 and it is skipped.
        QString ignored;
        if (property(p.path(), deviceIface, QStringLiteral("DeviceType"), ignored).toUInt() != deviceTypeWifi)
            continue;
        // Unknown, unmanaged and unavailable devices lie at or below this limit. A device that is
        // merely disconnected lies above it and is kept, since it can scan and join.
        if (property(p.path(), deviceIface, QStringLiteral("State"), ignored).toUInt() <= deviceStateUnavailable)
            continue;
        devices << Device{p.path(), property(p.path(), deviceIface, QStringLiteral("Interface"), ignored).toString()};
    }
    return devices;
}

std::optional<QString> TQNmWlanBackend::devicePath(const QString &interfaceName, QString &error)
{
    for (const Device &d : poweredDevices(error))
        if (d.interfaceName == interfaceName)
            return d.path;
    // A D-Bus error that is already there says more and is kept; this text covers the case where
    // the calls worked but the interface was not among the powered ones.
    if (error.isEmpty())
        error = QStringLiteral("Wi-Fi interface %1 is not powered").arg(interfaceName);
    return std::nullopt;
}

bool TQNmWlanBackend::facilityMissing()
{
    const QDBusConnection c = bus();
    return !c.isConnected() || !c.interface() || !c.interface()->isServiceRegistered(service).value();
}

QStringList TQNmWlanBackend::poweredInterfaces()
{
    QString error;
    QStringList names;
    for (const Device &d : poweredDevices(error))
        names << d.interfaceName;
    if (!error.isEmpty())
        TQLog::debug(QStringLiteral("NetworkManager: %1").arg(error));
    return names;
}

// before must have been read ahead of the scan request; otherwise a quick scan could finish unseen
// and the loop would wait for another.
bool TQNmWlanBackend::waitForScan(const QString &path, qlonglong before, bool requested, QString &error)
{
    // The limit is in milliseconds, 15 seconds unless the setting says otherwise.
    const QDeadlineTimer deadline(TQConfig::integer(TQConfig::WifiScanTimeout, 15000));
    for (;;) {
        QString readError;
        const qlonglong last = property(path, wirelessIface, QStringLiteral("LastScan"), readError).toLongLong();
        if (!readError.isEmpty()) {
            error = readError;
            return false;
        }
        // Any change counts, also one caused by a scan that another program asked for.
        if (last != before)
            return true;
        // Refused because one has just finished: that result is fresh.
        if (!requested && last >= 0 && bootTimeMs() - last < recentScanMs)
            return true;
        // Tested after the reading, so LastScan is looked at once even with a limit of 0.
        if (deadline.hasExpired()) {
            error = QStringLiteral("the scan did not finish in time");
            return false;
        }
        QThread::msleep(pollMs);
    }
}

// The order of the tests decides for networks that offer several methods. One with both PSK and
// SAE has 0x100 and 0x400 set, 0x500 together, and comes out as WpaPsk.
TQWlanNetwork::Security TQNmWlanBackend::securityOf(uint flags, uint wpaFlags, uint rsnFlags)
{
    const uint keyMgmt = wpaFlags | rsnFlags;
    if (keyMgmt & keyMgmtPsk)
        return TQWlanNetwork::WpaPsk;
    if (rsnFlags & keyMgmtSae)
        return TQWlanNetwork::Sae;
    if (keyMgmt & keyMgmt8021x)
        return TQWlanNetwork::Enterprise;
    // WPA networks usually set the privacy bit too, so it points to WEP only after the key
    // management tests have found nothing.
    if (flags & apFlagPrivacy)
        return TQWlanNetwork::Wep;
    return TQWlanNetwork::Open;
}

TQWlanScan TQNmWlanBackend::scan(const QString &interfaceName)
{
    TQWlanScan result;
    const auto path = devicePath(interfaceName, result.error);
    if (!path)
        return result;
    // The starting point for waitForScan(), which needs the value from before the request.
    const qlonglong before = property(*path, wirelessIface, QStringLiteral("LastScan"), result.error).toLongLong();
    if (!result.error.isEmpty())
        return result;
    // The refusal text goes into a string of its own, as a refused request may still lead to a
    // good result and must not leave an error behind.
    QString requestError;
    const QDBusMessage reply = call(*path, wirelessIface, QStringLiteral("RequestScan"),
                                    {QVariant::fromValue(QVariantMap())}, requestError);
    const bool requested = reply.type() == QDBusMessage::ReplyMessage;
    // NotAllowed is let through: waitForScan() then accepts a scan less than 30 seconds old or
    // waits for the next one. Other errors end the scan here.
    if (!requested && !reply.errorName().endsWith(QLatin1String(".NotAllowed"))) {
        result.error = requestError;
        return result;
    }
    if (!waitForScan(*path, before, requested, result.error))
        return result;

    const QDBusMessage aps = call(*path, wirelessIface, QStringLiteral("GetAllAccessPoints"), {}, result.error);
    if (aps.type() != QDBusMessage::ReplyMessage || aps.arguments().isEmpty())
        return result;
    for (const QDBusObjectPath &ap : qdbus_cast<QList<QDBusObjectPath>>(aps.arguments().constFirst())) {
        QString apError;
        const QDBusMessage all = call(ap.path(), propsIface, QStringLiteral("GetAll"), {apIface}, apError);
        if (all.type() != QDBusMessage::ReplyMessage || all.arguments().isEmpty())
            continue; // gone between the list and the read
        const QVariantMap p = qdbus_cast<QVariantMap>(all.arguments().constFirst());
        // The SSID arrives as raw bytes and is read as UTF-8; connectionSettings() turns it back
        // into bytes the same way.
        const QString ssid = QString::fromUtf8(p.value(QStringLiteral("Ssid")).toByteArray());
        if (ssid.isEmpty())
            continue; // hidden networks cannot be joined by name
        // NetworkManager reports strength as a percentage, which is converted so that networks
        // carry their signal in dBm. The handle is the path of this very access point.
        TQWlanNetwork net{ssid, TQWlanSignal::dbmFromNmStrength(p.value(QStringLiteral("Strength")).toInt()),
                          ap.path(),
                          securityOf(p.value(QStringLiteral("Flags")).toUInt(), p.value(QStringLiteral("WpaFlags")).toUInt(),
                                     p.value(QStringLiteral("RsnFlags")).toUInt())};
        // Several access points may share one SSID, and the strongest stands for the network. If
        // -70 dBm is followed by -50 dBm, the whole record is replaced, so handle and security
        // belong to the same access point as the signal. On a tie the first one stays.
        auto same = std::find_if(result.networks.begin(), result.networks.end(),
                                 [&](const TQWlanNetwork &n) { return n.ssid == ssid; });
        if (same == result.networks.end())
            result.networks << net;
        else if (net.signalDbm > same->signalDbm)
            *same = net;
    }
    // Set only once the list has been read, so a scan that found nothing is still a success with
    // an empty list.
    result.ok = true;
    return result;
}

// Bus errors, an unpowered interface and a missing link all give the same empty result; the error
// text is not passed on.
std::optional<QString> TQNmWlanBackend::currentNetwork(const QString &interfaceName)
{
    QString error;
    const auto path = devicePath(interfaceName, error);
    if (!path)
        return std::nullopt;
    const QString ap = pathOf(property(*path, wirelessIface, QStringLiteral("ActiveAccessPoint"), error));
    // D-Bus has no empty object path, so NetworkManager answers "/" when no access point is in
    // use.
    if (ap.isEmpty() || ap == QLatin1String("/"))
        return std::nullopt;
    const QString ssid = QString::fromUtf8(property(ap, apIface, QStringLiteral("Ssid"), error).toByteArray());
    if (ssid.isEmpty())
        return std::nullopt;
    return ssid;
}

// Builds one inner map for each settings section. Open networks get no security section at all,
// which is how NetworkManager recognises them.
QMap<QString, QVariantMap> TQNmWlanBackend::connectionSettings(const TQWlanNetwork &network,
                                                               const QString &passphrase)
{
    TQNmSettings s;
    s[QStringLiteral("connection")] = QVariantMap{{QStringLiteral("id"), network.ssid},
                                                  {QStringLiteral("type"), QStringLiteral("802-11-wireless")}};
    s[QStringLiteral("802-11-wireless")] = QVariantMap{{QStringLiteral("ssid"), network.ssid.toUtf8()},
                                                       {QStringLiteral("mode"), QStringLiteral("infrastructure")}};
    const QString security = QStringLiteral("802-11-wireless-security");
    switch (network.security) {
    case TQWlanNetwork::WpaPsk:
        s[security] = QVariantMap{{QStringLiteral("key-mgmt"), QStringLiteral("wpa-psk")},
                                  {QStringLiteral("psk"), passphrase}};
        break;
    case TQWlanNetwork::Sae:
        s[security] = QVariantMap{{QStringLiteral("key-mgmt"), QStringLiteral("sae")},
                                  {QStringLiteral("psk"), passphrase}};
        break;
    // Key management "none" together with a WEP key is NetworkManager's way of describing static
    // WEP. The key type has to be an unsigned number on the bus, hence the uint.
    case TQWlanNetwork::Wep:
        // 1: the key as typed (5 or 13 characters, or hex).
        s[security] = QVariantMap{{QStringLiteral("key-mgmt"), QStringLiteral("none")},
                                  {QStringLiteral("wep-key0"), passphrase},
                                  {QStringLiteral("wep-key-type"), uint(1)}};
        break;
    case TQWlanNetwork::Open:
    // Adds nothing here, and join() turns such networks away before it asks for settings.
    case TQWlanNetwork::Enterprise:
        break;
    }
    return s;
}

// Polls until the state is final. A state that is still unknown or activating keeps the loop
// going, up to 45 seconds unless set otherwise.
bool TQNmWlanBackend::waitForActivation(const QString &activePath, QString &error)
{
    const QDeadlineTimer deadline(TQConfig::integer(TQConfig::WifiJoinTimeout, 45000));
    for (;;) {
        QString readError;
        const QVariant state = property(activePath, activeIface, QStringLiteral("State"), readError);
        if (!state.isValid()) {
            // NetworkManager drops the object of an activation that failed.
            error = QStringLiteral("the connection was not activated");
            return false;
        }
        if (state.toUInt() == activeStateActivated)
            return true;
        // Covers deactivating and the deactivated state that follows it; neither leads back to an
        // active connection.
        if (state.toUInt() >= activeStateDeactivating) {
            error = QStringLiteral("the connection was not activated");
            return false;
        }
        if (deadline.hasExpired()) {
            error = QStringLiteral("the connection was not activated in time");
            return false;
        }
        QThread::msleep(pollMs);
    }
}

// A failure here is only logged, so the reason why the join failed, already in the caller's error,
// is not overwritten.
void TQNmWlanBackend::deleteConnection(const QString &settingsPath)
{
    QString error;
    call(settingsPath, settingsConnIface, QStringLiteral("Delete"), {}, error);
    if (!error.isEmpty())
        TQLog::debug(QStringLiteral("NetworkManager: %1").arg(error));
}

// error should come in empty, because devicePath() adds its own message only when nothing is there
// yet. The network should come from a recent scan(), as its handle has to name an access point.
bool TQNmWlanBackend::join(const QString &interfaceName, const TQWlanNetwork &network,
                           const QString &passphrase, QString &error)
{
    // Done first, so that the log knows the pass phrase before any later step can write a message.
    TQLog::addSecret(passphrase);
    // Refused before any bus call, since a pass phrase alone does not make an enterprise login.
    if (network.security == TQWlanNetwork::Enterprise) {
        error = QStringLiteral("%1 needs an enterprise (802.1X) login").arg(network.ssid);
        return false;
    }
    const auto path = devicePath(interfaceName, error);
    if (!path)
        return false;
    // Adds the profile and starts it in one call, bound to this device and this access point.
    const QDBusMessage reply = call(
        managerPath, managerIface, QStringLiteral("AddAndActivateConnection"),
        {QVariant::fromValue(connectionSettings(network, passphrase)), QVariant::fromValue(QDBusObjectPath(*path)),
         QVariant::fromValue(QDBusObjectPath(network.handle))},
        error);
    // The reply must carry two paths: the stored profile, needed for the clean-up, and the
    // activation, which is polled.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
        return false;
    const QString settingsPath = pathOf(reply.arguments().at(0));
    // On success the profile stays with NetworkManager.
    if (waitForActivation(pathOf(reply.arguments().at(1)), error))
        return true;
    // A profile with a wrong pass phrase would be retried by NetworkManager
    // on its own and pile up with every new attempt.
    deleteConnection(settingsPath);
    return false;
}
