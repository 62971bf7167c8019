/*
 * Simulates a Wi-Fi radio whose whole state is a JSON file, or just the members when no path is
 * set. The queries, join() and the setters take m_lock, call load() to pick up edits made to the
 * file since the last call, and then work on the members. A successful join and the setters finish
 * with save(), which writes the complete state back. load() and save() do not lock themselves: the
 * mutex is not recursive, so they must run with m_lock already held.
 */
#include "device/wifi/simwlanbackend.h"

#include "core/log.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

TQSimWlanBackend::TQSimWlanBackend(QString filePath) : m_filePath(std::move(filePath)) {}

bool TQSimWlanBackend::load(QString &error)
{
    // Without a path the members are the only copy of the state, so there is nothing to refresh
    // and the call counts as a success.
    if (m_filePath.isEmpty())
        return true;
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(m_filePath, file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    // Catches text that does not parse, which gives a null document, as well as valid JSON with an
    // array at the top. Nothing has been assigned yet, so a failed load leaves the previous state
    // intact.
    if (!doc.isObject()) {
        error = QStringLiteral("%1 is not a Wi-Fi description: %2").arg(m_filePath, parseError.errorString());
        return false;
    }
    const QJsonObject root = doc.object();
    m_interfaces.clear();
    // A missing or non-array value reads as an empty array, so a file without this key describes a
    // computer with no interfaces and is not an error.
    for (const QJsonValue &v : root.value(QLatin1String("interfaces")).toArray()) {
        const QJsonObject o = v.toObject();
        m_interfaces << Interface{o.value(QLatin1String("name")).toString(),
                                  o.value(QLatin1String("power")).toBool(true),
                                  o.value(QLatin1String("current")).toString()};
    }
    m_networks.clear();
    for (const QJsonValue &v : root.value(QLatin1String("networks")).toArray()) {
        const QJsonObject o = v.toObject();
        // A signal that is missing or not a whole number becomes -60. A missing pass phrase
        // becomes an empty string, which the rest of the class takes to mean an open network.
        m_networks << Network{o.value(QLatin1String("ssid")).toString(),
                              o.value(QLatin1String("signal")).toInt(-60),
                              o.value(QLatin1String("passphrase")).toString()};
    }
    m_scanFails = root.value(QLatin1String("scanFails")).toBool();
    m_joinFails = root.value(QLatin1String("joinFails")).toBool();
    return true;
}

// The keys must match the ones load() reads. Since save() replaces the whole file with this
// object, a key that is not listed here disappears from the file at the next save.
QJsonObject TQSimWlanBackend::toJson(const QList<Interface> &interfaces, const QList<Network> &networks,
                                     bool scanFails, bool joinFails)
{
    QJsonArray ifs;
    for (const Interface &i : interfaces)
        ifs << QJsonObject{{QStringLiteral("name"), i.name},
                           {QStringLiteral("power"), i.power},
                           {QStringLiteral("current"), i.current}};
    QJsonArray nets;
    for (const Network &n : networks)
        nets << QJsonObject{{QStringLiteral("ssid"), n.ssid},
                            {QStringLiteral("signal"), n.signalDbm},
                            {QStringLiteral("passphrase"), n.passphrase}};
    return {{QStringLiteral("interfaces"), ifs},
            {QStringLiteral("networks"), nets},
            {QStringLiteral("scanFails"), scanFails},
            {QStringLiteral("joinFails"), joinFails}};
}

void TQSimWlanBackend::save()
{
    if (m_filePath.isEmpty())
        return;
    // Written whole and renamed into place, so a reader never sees half a file.
    QSaveFile file(m_filePath);
    // The new content replaces the old file only in commit(), which returns false if an earlier
    // write failed. A failure is just logged, so callers do not learn of it, and the next load()
    // reads the older file again.
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(toJson(m_interfaces, m_networks, m_scanFails, m_joinFails)).toJson());
        if (file.commit())
            return;
    }
    TQLog::error(QStringLiteral("cannot write %1: %2").arg(m_filePath, file.errorString()));
}

QStringList TQSimWlanBackend::poweredInterfaces()
{
    QMutexLocker locker(&m_lock);
    QString error;
    // The interface offers no way to return an error here, so it goes to the log and the caller
    // sees the same empty list as on a computer without Wi-Fi.
    if (!load(error)) {
        TQLog::error(error);
        return {};
    }
    QStringList names;
    for (const Interface &i : m_interfaces)
        if (i.power)
            names << i.name;
    return names;
}

TQWlanScan TQSimWlanBackend::scan(const QString &interfaceName)
{
    QMutexLocker locker(&m_lock);
    TQWlanScan result;
    if (!load(result.error))
        return result;
    const auto it = std::find_if(m_interfaces.cbegin(), m_interfaces.cend(),
                                 [&](const Interface &i) { return i.name == interfaceName; });
    // The end check has to come first, because it->power may not be read through an end iterator.
    if (it == m_interfaces.cend() || !it->power) {
        result.error = QStringLiteral("interface %1 is not powered").arg(interfaceName);
        return result;
    }
    if (m_scanFails) {
        result.error = QStringLiteral("scan failed on %1").arg(interfaceName);
        return result;
    }
    // The SSID doubles as the handle, which join() later uses to find the network. Entries are not
    // merged: two with the same SSID are both listed, and either handle leads join() to the first
    // of them.
    for (const Network &n : m_networks)
        result.networks << TQWlanNetwork{n.ssid, n.signalDbm, n.ssid,
                                         n.passphrase.isEmpty() ? TQWlanNetwork::Open : TQWlanNetwork::WpaPsk};
    result.ok = true;
    return result;
}

std::optional<QString> TQSimWlanBackend::currentNetwork(const QString &interfaceName)
{
    QMutexLocker locker(&m_lock);
    QString error;
    if (!load(error))
        return std::nullopt;
    // The stored name is returned even if that network is no longer in m_networks. A radio that is
    // off hides it without erasing it, so it shows again once the power is back.
    for (const Interface &i : m_interfaces)
        if (i.name == interfaceName && i.power && !i.current.isEmpty())
            return i.current;
    return std::nullopt;
}

bool TQSimWlanBackend::join(const QString &interfaceName, const TQWlanNetwork &network,
                            const QString &passphrase, QString &error)
{
    QMutexLocker locker(&m_lock);
    if (!load(error))
        return false;
    // Counted after the load but before the checks, so refused and out-of-range joins are included
    // while one with an unreadable file is not. The count is not part of the JSON and starts at
    // zero with each object.
    ++m_joinRequests;
    auto iface = std::find_if(m_interfaces.begin(), m_interfaces.end(),
                              [&](const Interface &i) { return i.name == interfaceName; });
    if (iface == m_interfaces.end() || !iface->power) {
        error = QStringLiteral("interface %1 is not powered").arg(interfaceName);
        return false;
    }
    // Searches the list just reloaded, not the one the caller scanned, so a network removed from
    // the file in between is reported as out of range.
    const auto net = std::find_if(m_networks.cbegin(), m_networks.cend(),
                                  [&](const Network &n) { return n.ssid == network.handle; });
    if (net == m_networks.cend()) {
        error = QStringLiteral("network %1 is out of range").arg(network.ssid);
        return false;
    }
    // The flag refuses even a correct pass phrase. Otherwise a stored "secret" accepts only
    // "secret", while an open network skips the comparison and accepts whatever is given.
    if (m_joinFails || (!net->passphrase.isEmpty() && net->passphrase != passphrase)) {
        error = QStringLiteral("association with %1 was refused").arg(network.ssid);
        return false;
    }
    iface->current = net->ssid;
    save();
    return true;
}

void TQSimWlanBackend::setInterfaces(QList<Interface> interfaces)
{
    QMutexLocker locker(&m_lock);
    QString ignored;
    // Loading first keeps the other parts of the file, which save() would otherwise overwrite with
    // old members. The error is ignored so that a file that does not exist yet can be created by
    // the save.
    load(ignored);
    m_interfaces = std::move(interfaces);
    save();
}

void TQSimWlanBackend::setNetworks(QList<Network> networks)
{
    QMutexLocker locker(&m_lock);
    QString ignored;
    load(ignored);
    m_networks = std::move(networks);
    save();
}

void TQSimWlanBackend::setScanFails(bool fails)
{
    QMutexLocker locker(&m_lock);
    QString ignored;
    load(ignored);
    m_scanFails = fails;
    save();
}

void TQSimWlanBackend::setJoinFails(bool fails)
{
    QMutexLocker locker(&m_lock);
    QString ignored;
    load(ignored);
    m_joinFails = fails;
    save();
}

int TQSimWlanBackend::joinRequests() const
{
    QMutexLocker locker(&m_lock);
    return m_joinRequests;
}
