/*
 * Moves a device's state in and out of JSON and does the arithmetic that ties MACs to LAN
 * addresses. merge lays a partial object over the current state, while toJson writes the full
 * state in a form that merge accepts again. The address functions work on the normal form of a
 * MAC, 12 upper-case hex digits without separators, which simNormalMac produces.
 */
#include "tools/device-sim/simdevice.h"

#include <QJsonArray>
#include <QRegularExpression>

// Missing or wrongly typed values fall back to the defaults instead of failing. A JSON null
// arrives here as an empty object and gives an empty network, which is how an unused SSID slot is
// read back.
TQSimNetwork TQSimNetwork::fromJson(const QJsonObject &json)
{
    TQSimNetwork n;
    n.ssid = json.value(QLatin1String("ssid")).toString();
    n.channel = json.value(QLatin1String("channel")).toInt(0);
    n.auth = json.value(QLatin1String("auth")).toString(n.auth);
    n.enc = json.value(QLatin1String("enc")).toString(n.enc);
    n.password = json.value(QLatin1String("password")).toString();
    n.rssi = json.value(QLatin1String("rssi")).toInt(0);
    // A text that is not a MAC becomes empty here, whereas the device's own MAC is kept as given
    // in merge.
    n.mac = simNormalMac(json.value(QLatin1String("mac")).toString());
    return n;
}

// withSignal adds the strength and the BSSID, which matter for networks seen in a survey; for a
// device's own SSIDs they are left out.
QJsonObject TQSimNetwork::toJson(bool withSignal) const
{
    QJsonObject json{{QLatin1String("ssid"), ssid},       {QLatin1String("channel"), channel},
                     {QLatin1String("auth"), auth},       {QLatin1String("enc"), enc},
                     {QLatin1String("password"), password}};
    if (withSignal) {
        json.insert(QLatin1String("rssi"), rssi);
        if (!mac.isEmpty())
            json.insert(QLatin1String("mac"), mac);
    }
    return json;
}

// A value that is not an array gives an empty list. Null entries are kept as empty networks, so
// the later ones do not move to another slot.
static QList<TQSimNetwork> networksFromJson(const QJsonValue &value)
{
    QList<TQSimNetwork> list;
    for (const auto &entry : value.toArray())
        list << TQSimNetwork::fromJson(entry.toObject());
    return list;
}

static QStringList stringsFromJson(const QJsonValue &value)
{
    QStringList list;
    for (const auto &entry : value.toArray())
        list << entry.toString();
    return list;
}

// Lets a scenario write true or false where the state holds 0 or 1, as for "radio". An absent
// value gives the fallback.
static int integer(const QJsonValue &value, int fallback)
{
    return value.isBool() ? int(value.toBool()) : value.toInt(fallback);
}

// Fields that are absent keep their current values, so the same call serves for first set-up and
// for later partial changes. Lists, faults and the link are replaced as a whole when given, not
// combined with the old ones.
bool TQSimDevice::merge(const QJsonObject &json, QString &error)
{
    // "lanAddress" is accepted but not stored, since it follows from the MAC; it is listed so that
    // the output of toJson can be merged back.
    static const QStringList known = {
        QStringLiteral("name"),     QStringLiteral("address"),     QStringLiteral("mac"),
        QStringLiteral("mode"),     QStringLiteral("radio"),       QStringLiteral("ssids"),
        QStringLiteral("dhcp"),     QStringLiteral("linkup"),      QStringLiteral("survey"),
        QStringLiteral("rssi"),     QStringLiteral("signal"),      QStringLiteral("productName"),
        QStringLiteral("version"),  QStringLiteral("applyDelayMs"), QStringLiteral("down"),
        QStringLiteral("link"),     QStringLiteral("faults"),      QStringLiteral("lanAddress")};
    for (const QString &key : json.keys()) {
        if (!known.contains(key)) {
            error = QStringLiteral("unknown device field \"%1\"").arg(key);
            return false;
        }
    }
    if (json.contains(QLatin1String("faults"))) {
        // Parsed before the plain fields are touched, so a bad fault leaves the device as it was.
        // An empty object removes the existing faults.
        const auto parsed = simFaultsFromJson(json.value(QLatin1String("faults")).toObject(), error);
        if (!parsed)
            return false;
        faults = *parsed;
    }
    if (json.contains(QLatin1String("mac"))) {
        const QString given = json.value(QLatin1String("mac")).toString();
        // Odd lengths stay as given: they are how a test makes the WAN MAC
        // query report a MAC that the client must refuse.
        mac = simNormalMac(given).isEmpty() ? given : simNormalMac(given);
    }
    // The current value serves as the fallback here and below, so a value of the wrong type also
    // leaves the field alone.
    name = json.value(QLatin1String("name")).toString(name);
    address = json.value(QLatin1String("address")).toString(address);
    mode = integer(json.value(QLatin1String("mode")), mode);
    radio = integer(json.value(QLatin1String("radio")), radio) != 0;
    if (json.contains(QLatin1String("ssids"))) {
        ssids = networksFromJson(json.value(QLatin1String("ssids")));
        // Brings the list to three slots, cutting longer input and filling shorter input with
        // empty networks; code that indexes by slot number depends on this.
        ssids.resize(SsidSlots);
    }
    if (json.contains(QLatin1String("dhcp")))
        dhcp = stringsFromJson(json.value(QLatin1String("dhcp")));
    if (json.contains(QLatin1String("linkup"))) {
        linkup.clear();
        // Follows the same rule as the device's MAC: normalised when possible, otherwise kept as
        // written.
        for (const QString &m : stringsFromJson(json.value(QLatin1String("linkup"))))
            linkup << (simNormalMac(m).isEmpty() ? m : simNormalMac(m));
    }
    if (json.contains(QLatin1String("survey")))
        survey = networksFromJson(json.value(QLatin1String("survey")));
    rssi = json.value(QLatin1String("rssi")).toInt(rssi);
    signal = json.value(QLatin1String("signal")).toInt(signal);
    productName = json.value(QLatin1String("productName")).toString(productName);
    version = json.value(QLatin1String("version")).toString(version);
    applyDelayMs = json.value(QLatin1String("applyDelayMs")).toInt(applyDelayMs);
    down = json.value(QLatin1String("down")).toBool(down);
    if (json.contains(QLatin1String("link"))) {
        // A null link becomes an empty object and so a link without an SSID, which counts as
        // inactive. This is how a change can disconnect a device.
        const QJsonObject l = json.value(QLatin1String("link")).toObject();
        link = {l.value(QLatin1String("device")).toString(), l.value(QLatin1String("ssid")).toString(),
                l.value(QLatin1String("password")).toString()};
    }
    // Checks the merged value, whether it came from this object or was there before.
    if (mode != 0 && mode != 1) {
        error = QStringLiteral("mode must be 0 or 1");
        return false;
    }
    return true;
}

QJsonObject TQSimDevice::toJson() const
{
    // An unused slot is written as null and not skipped, so the position in the array still tells
    // the slot.
    QJsonArray ssidArray;
    for (const TQSimNetwork &s : ssids)
        ssidArray << (s.isEmpty() ? QJsonValue() : QJsonValue(s.toJson(false)));
    QJsonArray surveyArray;
    for (const TQSimNetwork &n : survey)
        surveyArray << n.toJson(true);
    QJsonObject json{
        {QLatin1String("name"), name},
        {QLatin1String("address"), address},
        {QLatin1String("lanAddress"), lanAddress()},
        {QLatin1String("mac"), mac},
        {QLatin1String("mode"), mode},
        {QLatin1String("radio"), radio ? 1 : 0},
        {QLatin1String("ssids"), ssidArray},
        {QLatin1String("dhcp"), QJsonArray::fromStringList(dhcp)},
        {QLatin1String("linkup"), QJsonArray::fromStringList(linkup)},
        {QLatin1String("survey"), surveyArray},
        {QLatin1String("rssi"), rssi},
        {QLatin1String("signal"), signal},
        {QLatin1String("productName"), productName},
        {QLatin1String("version"), version},
        {QLatin1String("applyDelayMs"), applyDelayMs},
        {QLatin1String("down"), down},
        {QLatin1String("faults"), simFaultsToJson(faults)}};
    // The key is present either way; null stands for no link, and merge reads it back as such.
    if (link.isActive())
        json.insert(QLatin1String("link"),
                    QJsonObject{{QLatin1String("device"), link.device},
                                {QLatin1String("ssid"), link.ssid},
                                {QLatin1String("password"), link.password}});
    else
        json.insert(QLatin1String("link"), QJsonValue());
    return json;
}

QString TQSimDevice::lanAddress() const { return simLanAddressOfMac(mac); }

// Strips colons and hyphens wherever they stand and then requires exactly 12 hex digits, so
// callers can take an empty result to mean "not a MAC".
QString simNormalMac(const QString &text)
{
    QString hex = text;
    hex.remove(u':').remove(u'-');
    static const QRegularExpression twelveHex(QStringLiteral("^[0-9A-Fa-f]{12}$"));
    return twelveHex.match(hex).hasMatch() ? hex.toUpper() : QString();
}

QString simMacForAddress(const QString &address)
{
    const QStringList parts = address.split(u'.');
    QString mac = QStringLiteral("001234");
    for (int i = 0; i < 3; ++i)
        mac += QStringLiteral("%1").arg(parts.value(i).toUInt() & 0xff, 2, 16, QLatin1Char('0'));
    return mac.toUpper();
}

QString simNextMac(const QString &mac)
{
    bool ok = false;
    const quint64 value = mac.toULongLong(&ok, 16);
    // The length is tested too, because a shorter hex text also converts; such a MAC comes back
    // unchanged.
    if (!ok || mac.size() != 12)
        return mac;
    // Adds one across the whole number, so "0012340A0BFF" becomes "0012340A0C00", and the mask
    // wraps the highest MAC to zero. Padding to 12 digits keeps the leading zeros that the number
    // itself loses.
    return QStringLiteral("%1").arg((value + 1) & 0xffffffffffffULL, 12, 16, QLatin1Char('0')).toUpper();
}

QString simLanAddressOfMac(const QString &mac)
{
    if (mac.size() != 12)
        return {};
    return QStringLiteral("%1.%2.%3.1")
        .arg(mac.mid(6, 2).toUInt(nullptr, 16))
        .arg(mac.mid(8, 2).toUInt(nullptr, 16))
        .arg(mac.mid(10, 2).toUInt(nullptr, 16));
}
