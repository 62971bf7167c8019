/*
 * Starts simulated devices from an optional JSON scenario and the command line's options. The
 * scenario is read, the listen address is patched into it, and the world is loaded from the
 * result; then each device in that world gets a server of its own. The first step that fails stops
 * the start and leaves its reason in the error text.
 */
#include "tools/device-sim/emulator.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

static bool readScenario(const QString &path, QJsonObject &scenario, QString &error)
{
    // No path is not an error: the scenario stays the empty object it was, and the world loads
    // from that.
    if (path.isEmpty())
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read the scenario %1: %2").arg(path, file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!document.isObject()) {
        error = QStringLiteral("the scenario %1 is not a JSON object: %2").arg(path, parseError.errorString());
        return false;
    }
    scenario = document.object();
    return true;
}

bool simSplitListen(const QString &text, QString &address, std::optional<quint16> &port)
{
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon < 0 || text.count(u':') > 1) {
        address = text;
        return !QHostAddress(address).isNull();
    }
    address = text.left(colon);
    bool ok = false;
    const uint value = text.mid(colon + 1).toUInt(&ok);
    if (!ok || value > 65535)
        return false;
    port = quint16(value);
    return !QHostAddress(address).isNull();
}

bool TQSimEmulator::start(const TQSimOptions &options, QString &error)
{
    TQSimServer::setQuiet(options.quiet);
    QJsonObject scenario;
    if (!readScenario(options.scenarioFile, scenario, error))
        return false;
    // The command line's address is the first device's; set it before the
    // world gives that device the MAC of its address.
    if (!options.listen.isEmpty()) {
        // A scenario either lists its devices or describes a single one at its top level. Qt's
        // JSON values are copies, so the changed device goes back into the array and the array
        // back into the scenario.
        if (scenario.contains(QLatin1String("devices"))) {
            QJsonArray devices = scenario.value(QLatin1String("devices")).toArray();
            QJsonObject first = devices.isEmpty() ? QJsonObject() : devices.first().toObject();
            first.insert(QLatin1String("address"), options.listen);
            if (devices.isEmpty())
                devices.append(first);
            else
                devices[0] = first;
            scenario.insert(QLatin1String("devices"), devices);
        } else {
            scenario.insert(QLatin1String("address"), options.listen);
        }
    }
    if (!m_world.load(scenario, error))
        return false;
    // Applied after loading, so the option wins over a password from the scenario.
    if (options.password)
        m_world.setPassword(*options.password);
    // With 0 the system picks the first device's port, and the loop then asks for that same port
    // for each later device. Devices therefore need different addresses.
    quint16 port = options.port.value_or(0);
    for (int i = 0; i < m_world.deviceCount(); ++i) {
        TQSimDevice &device = m_world.device(i);
        const QHostAddress address(device.address);
        if (address.isNull()) {
            error = QStringLiteral("%1: \"%2\" is not an IP address").arg(device.name, device.address);
            return false;
        }
        auto server = std::make_unique<TQSimServer>(m_world, device);
        if (!server->listen(address, port, error))
            return false;
        port = server->port();
        TQSimServer::log(QStringLiteral("%1 listening on %2:%3 (MAC %4, mode %5)")
                             .arg(device.name, device.address, QString::number(port), device.mac,
                                  QString::number(device.mode)));
        // Kept only once it listens. If a later device fails, the servers before it stay in the
        // list.
        m_servers.push_back(std::move(server));
    }
    return true;
}

// The first server's port stands for them all, and 0 means that none has started.
quint16 TQSimEmulator::port() const { return m_servers.empty() ? 0 : m_servers.front()->port(); }
