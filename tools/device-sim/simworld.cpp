/*
 * Keeps a set of emulated devices and works out from their current state what they see of one
 * another: surveys, joined peers, upstream MACs and signal strength. A scenario is loaded in two
 * steps, the shared settings first and then the devices, whose gaps are filled with defaults.
 * Links are stored as names and pass phrases, not pointers, and are looked up again through
 * findOnAir. Code that changes a device or the outside networks has to call settle() afterwards,
 * or wanMac, rssiOf and linkupMacs may go on reporting a link that no longer holds.
 */
#include "tools/device-sim/simworld.h"

#include <QJsonArray>

TQSimWorld::TQSimWorld() { m_clock.start(); }

// Works on the merged device, so values given by the scenario win. Index 0 gives the name device1.
static void giveDefaults(TQSimDevice &device, int index)
{
    if (device.name.isEmpty())
        device.name = QStringLiteral("device%1").arg(index + 1);
    // Must come before the SSIDs, whose suffix is cut from the MAC.
    if (device.mac.isEmpty())
        device.mac = simMacForAddress(device.address);
    bool anySsid = false;
    for (const TQSimNetwork &s : device.ssids)
        anySsid = anySsid || !s.isEmpty();
    if (anySsid)
        return;
    // With a MAC ending in A1B2C3 the SSIDs end in A1B2C3 and the pass phrase in a1b2c3. The list
    // below has three prefixes, so SsidSlots must not exceed three.
    const QString suffix = device.mac.right(6);
    const QStringList prefixes = {QStringLiteral("W_"), QStringLiteral("L_"), QStringLiteral("V.App_")};
    for (int i = 0; i < TQSimDevice::SsidSlots; ++i) {
        TQSimNetwork &s = device.ssids[i];
        s.ssid = prefixes[i] + QStringLiteral("Velmora_") + suffix;
        s.channel = 1;
        s.auth = QStringLiteral("WPA2");
        s.enc = QStringLiteral("AES");
        s.password = QStringLiteral("velmora") + suffix.toLower();
    }
}

// Destroys the present devices before anything is checked, so references to them, such as the one
// a TQSimServer holds, must not be used afterwards. On failure the old devices are gone, and those
// merged before a bad one remain.
bool TQSimWorld::load(const QJsonObject &scenario, QString &error)
{
    m_devices.clear();
    QJsonObject world;
    QJsonArray devices;
    if (scenario.contains(QLatin1String("devices"))) {
        devices = scenario.value(QLatin1String("devices")).toArray();
        world = scenario;
        world.remove(QLatin1String("devices"));
    } else {
        QJsonObject single = scenario;
        // take() moves the shared fields out, so the device merge gets only what is left and
        // mergeWorld sees no device field, which it would reject.
        for (const char *key : {"password", "environment", "versionCheck"}) {
            const QString k = QLatin1String(key);
            if (single.contains(k))
                world.insert(k, single.take(k));
        }
        devices.append(single);
    }
    // An empty list, or a value that is not an array, still yields one device made of defaults.
    if (devices.isEmpty())
        devices.append(QJsonObject());
    if (!mergeWorld(world, error))
        return false;
    for (int i = 0; i < devices.size(); ++i) {
        auto device = std::make_unique<TQSimDevice>();
        if (!device->merge(devices[i].toObject(), error)) {
            error = QStringLiteral("device %1: %2").arg(i + 1).arg(error);
            return false;
        }
        giveDefaults(*device, i);
        m_devices.push_back(std::move(device));
    }
    settle();
    return true;
}

// Rejects unknown keys before it changes anything, so a failed merge leaves the world as it was.
bool TQSimWorld::mergeWorld(const QJsonObject &json, QString &error)
{
    for (const QString &key : json.keys()) {
        if (key != QLatin1String("password") && key != QLatin1String("environment")
            && key != QLatin1String("versionCheck")) {
            error = QStringLiteral("unknown field \"%1\"").arg(key);
            return false;
        }
    }
    m_password = json.value(QLatin1String("password")).toString(m_password);
    if (json.contains(QLatin1String("environment"))) {
        m_environment.clear();
        for (const auto &entry : json.value(QLatin1String("environment")).toArray())
            m_environment << TQSimNetwork::fromJson(entry.toObject());
    }
    const QJsonObject v = json.value(QLatin1String("versionCheck")).toObject();
    // Going through QVariant accepts a number as well as a string: 100 and "100" both give "100".
    m_version.result = v.value(QLatin1String("result")).toVariant().toString();
    if (m_version.result.isEmpty())
        m_version.result = QStringLiteral("100");
    m_version.versionCode = v.value(QLatin1String("versioncode")).toVariant().toString();
    if (!v.contains(QLatin1String("versioncode")))
        m_version.versionCode = TQSimVersionInfo().versionCode;
    m_version.versionName = v.value(QLatin1String("versionname")).toString(TQSimVersionInfo().versionName);
    m_version.url = v.value(QLatin1String("url")).toString(TQSimVersionInfo().url);
    m_version.updateTime = v.value(QLatin1String("updatetime")).toString(TQSimVersionInfo().updateTime);
    settle();
    return true;
}

QJsonObject TQSimWorld::toJson() const
{
    QJsonArray environment;
    for (const TQSimNetwork &n : m_environment)
        environment << n.toJson(true);
    QJsonArray devices;
    for (const auto &d : m_devices)
        devices << d->toJson();
    const QJsonObject version{{QLatin1String("result"), m_version.result},
                              {QLatin1String("versioncode"), m_version.versionCode},
                              {QLatin1String("versionname"), m_version.versionName},
                              {QLatin1String("url"), m_version.url},
                              {QLatin1String("updatetime"), m_version.updateTime}};
    return {{QLatin1String("environment"), environment},
            {QLatin1String("versionCheck"), version},
            {QLatin1String("devices"), devices}};
}

TQSimDevice *TQSimWorld::findDevice(const QString &name)
{
    for (auto &d : m_devices)
        if (d->name == name)
            return d.get();
    return nullptr;
}

const TQSimDevice *TQSimWorld::findDevice(const QString &name) const
{
    return const_cast<TQSimWorld *>(this)->findDevice(name);
}

static bool onAir(const TQSimDevice &device) { return device.radio && device.mode == 0 && !device.down; }

QList<TQSimNetwork> TQSimWorld::surveyFor(const TQSimDevice &device) const
{
    if (!device.radio)
        return {};
    QList<TQSimNetwork> seen;
    for (const auto &other : m_devices) {
        if (other.get() == &device || !onAir(*other))
            continue;
        // A copy, so the sender's signal can be filled in without touching its stored slot.
        for (TQSimNetwork s : other->ssids) {
            if (s.isEmpty())
                continue;
            s.rssi = other->signal;
            seen << s;
        }
    }
    seen += m_environment;
    seen += device.survey;
    return seen;
}

// The first match by SSID wins: devices in load order, then the outside networks, then the
// seeker's own extra entries. The owner stays null for the latter two. The returned pointer leads
// into those lists and is good only until they change.
const TQSimNetwork *TQSimWorld::findOnAir(const TQSimDevice &seeker, const QString &ssid,
                                          const TQSimDevice **owner) const
{
    *owner = nullptr;
    for (const auto &other : m_devices) {
        if (other.get() == &seeker || !onAir(*other))
            continue;
        for (const TQSimNetwork &s : other->ssids) {
            if (s.ssid == ssid) {
                *owner = other.get();
                return &s;
            }
        }
    }
    for (const QList<TQSimNetwork> *list : {&m_environment, &seeker.survey})
        for (const TQSimNetwork &n : *list)
            if (n.ssid == ssid)
                return &n;
    return nullptr;
}

static bool passwordFits(const TQSimNetwork &network, const QString &password)
{
    return network.auth == QLatin1String("NONE") || network.password == password;
}

bool TQSimWorld::linkUp(TQSimDevice &device, const QString &ssid, const QString &password)
{
    if (!device.radio)
        return false;
    const TQSimDevice *owner = nullptr;
    const TQSimNetwork *network = findOnAir(device, ssid, &owner);
    if (!network || !passwordFits(*network, password))
        return false;
    // Changed only after the checks, so a refusal leaves the device untouched. Mode 1 takes its
    // own SSIDs off the air, and settle() then drops the devices joined to it: if B is joined to A
    // and A joins C, B loses its link.
    device.mode = 1;
    device.link = {owner ? owner->name : QString(), ssid, password};
    settle();
    return true;
}

bool TQSimWorld::linkStillValid(const TQSimDevice &device) const
{
    if (device.mode != 1 || !device.radio)
        return false;
    const TQSimDevice *owner = nullptr;
    const TQSimNetwork *network = findOnAir(device, device.link.ssid, &owner);
    // The owner has to match too: a link to device2 ends when device1, found first, starts to
    // offer the same SSID. An outside network has no owner and is compared as an empty name.
    return network && (owner ? owner->name : QString()) == device.link.device
        && passwordFits(*network, device.link.password);
}

// A device in mode 1 stays in it when its link is dropped; wanMac then returns an empty string and
// rssiOf the device's own value.
void TQSimWorld::settle()
{
    // A dropped link can take a network off the air only through a mode
    // change, which is not made here, so one pass is enough.
    for (auto &d : m_devices)
        if (d->link.isActive() && !linkStillValid(*d))
            d->link = {};
}

QStringList TQSimWorld::linkupMacs(const TQSimDevice &device) const
{
    QStringList macs{device.mac};
    // Joined devices are matched by name, so this list relies on names being unique.
    for (const auto &other : m_devices)
        if (other.get() != &device && other->link.isActive() && other->link.device == device.name)
            macs << other->mac;
    return macs + device.linkup;
}

QString TQSimWorld::wanMac(const TQSimDevice &device) const
{
    if (device.mode == 0)
        return simNextMac(device.mac);
    if (!device.link.isActive())
        return {};
    // linkUp stores a device name only for an emulated network. For an outside one the network is
    // looked up again and its MAC is used unchanged, without the step up.
    if (const TQSimDevice *owner = findDevice(device.link.device))
        return simNextMac(owner->mac);
    const TQSimDevice *owner = nullptr;
    const TQSimNetwork *network = findOnAir(device, device.link.ssid, &owner);
    return network ? network->mac : QString();
}

int TQSimWorld::rssiOf(const TQSimDevice &device) const
{
    if (!device.link.isActive())
        return device.rssi;
    if (const TQSimDevice *owner = findDevice(device.link.device))
        return owner->signal;
    const TQSimDevice *owner = nullptr;
    const TQSimNetwork *network = findOnAir(device, device.link.ssid, &owner);
    return network ? network->rssi : device.rssi;
}
