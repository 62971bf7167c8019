/*
 * Fills the daemon's settings from an INI file, one key at a time. load() brings each value to a
 * plain comma-separated form and passes it to apply(), which picks the field by key, parses the
 * text and adds a message to errors when it is not acceptable. A bad entry does not stop the rest,
 * so one run reports on every bad key. Keys absent from the file leave their fields as they were,
 * and after a failed load the good entries are already in place.
 */
#include "daemon/daemonconfig.h"

#include <QFileInfo>
#include <QSettings>

namespace {

// Makes both shapes equal: the list "a", " b" and the quoted text "a, b" each give "a" and "b".
// Blank items are dropped, so an empty value gives an empty list.
QStringList listOf(const QVariant &v)
{
    // QSettings hands back a list when the value had commas, a text otherwise.
    QStringList raw = v.metaType().id() == QMetaType::QStringList ? v.toStringList()
                                                                 : v.toString().split(u',');
    QStringList out;
    for (const QString &s : raw)
        if (!s.trimmed().isEmpty())
            out << s.trimmed();
    return out;
}

} // namespace

bool TQDaemonConfig::load(const QString &path, QStringList &errors)
{
    // QSettings treats a missing file as an empty one without an error, so readability is tested
    // first.
    if (!QFileInfo(path).isReadable()) {
        errors << QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    QSettings s(path, QSettings::IniFormat);
    if (s.status() != QSettings::NoError) {
        errors << QStringLiteral("%1 is not a valid configuration file").arg(path);
        return false;
    }
    const int before = int(errors.size());
    // QSettings joins section and key with a slash, so mkfs under [real] arrives as "real/mkfs",
    // while keys under [General] have no prefix.
    for (const QString &key : s.allKeys())
        apply(key, listOf(s.value(key)).join(u','), errors);
    // Compares with the count at entry because the caller's list may already hold messages.
    return errors.size() == before;
}

bool TQDaemonConfig::apply(const QString &key, const QString &value, QStringList &errors)
{
    const QStringList items = listOf(value);
    auto bad = [&](const QString &what) {
        errors << QStringLiteral("%1: %2").arg(key, what);
        return false;
    };
    if (key == QLatin1String("backend")) {
        if (value == QLatin1String("real"))
            backend = Backend::Real;
        else if (value == QLatin1String("simulated") || value == QLatin1String("sim"))
            backend = Backend::Simulated;
        else
            return bad(QStringLiteral("\"%1\" is neither real nor simulated").arg(value));
    } else if (key == QLatin1String("bus")) {
        bus = value.trimmed();
    } else if (key == QLatin1String("group")) {
        group = value.trimmed();
    } else if (key == QLatin1String("real/usb_ids")) {
        // The new list is built aside and assigned after the last item has parsed, so a bad item
        // leaves the old list whole. An accepted value replaces the list and never extends it; the
        // other list settings work the same way.
        QList<TQUsbId> ids;
        for (const QString &t : items) {
            const auto id = TQUsbId::parse(t);
            if (!id)
                return bad(QStringLiteral("\"%1\" is not vendor:product in hexadecimal").arg(t));
            ids << *id;
        }
        usbIds = ids;
    } else if (key == QLatin1String("real/mountinfo")) {
        mountInfoPath = value;
    } else if (key == QLatin1String("real/sysfs")) {
        sysfsRoot = value;
    } else if (key == QLatin1String("real/mkfs")) {
        mkfsProgram = value;
    } else if (key == QLatin1String("simulated/devices")) {
        devicesFile = value;
    } else if (key == QLatin1String("simulated/networks")) {
        // The rejected items are gathered here so that a single message can name them together.
        QStringList wrong;
        const auto list = TQIpv4Network::parseList(items, &wrong);
        if (!wrong.isEmpty())
            return bad(QStringLiteral("not address/prefix: %1").arg(wrong.join(u' ')));
        networks = list;
    } else if (key == QLatin1String("simulated/other_networks")) {
        QStringList wrong;
        const auto list = TQIpv4Network::parseList(items, &wrong);
        if (!wrong.isEmpty())
            return bad(QStringLiteral("not address/prefix: %1").arg(wrong.join(u' ')));
        otherNetworks = list;
    } else if (key == QLatin1String("simulated/default_routes")) {
        QList<quint32> gws;
        for (const QString &t : items) {
            const auto a = TQIpv4::parse(t);
            if (!a)
                return bad(QStringLiteral("\"%1\" is not a dotted IPv4 address").arg(t));
            gws << *a;
        }
        defaultGateways = gws;
    } else if (key == QLatin1String("simulated/host_routes")) {
        // "10.0.0.7 via 10.0.0.1"
        QList<QPair<quint32, quint32>> list;
        for (const QString &t : items) {
            const QStringList parts = t.split(u' ', Qt::SkipEmptyParts);
            // Anything but three parts leaves both addresses empty, and the test below then
            // returns before it reads parts[1]. The example above splits into three, with the
            // destination first and the gateway last.
            const auto dst = parts.size() == 3 ? TQIpv4::parse(parts[0]) : std::nullopt;
            const auto gw = parts.size() == 3 ? TQIpv4::parse(parts[2]) : std::nullopt;
            if (!dst || !gw || parts[1] != QLatin1String("via"))
                return bad(QStringLiteral("\"%1\" is not \"DESTINATION via GATEWAY\"").arg(t));
            list << qMakePair(*dst, *gw);
        }
        hostRoutes = list;
    } else if (key == QLatin1String("routes/plan")) {
        QStringList wrong;
        const auto list = TQIpv4Network::parseList(items, &wrong);
        if (!wrong.isEmpty())
            return bad(QStringLiteral("not address/prefix: %1").arg(wrong.join(u' ')));
        routePlan = list;
    } else if (key == QLatin1String("simulated/routes_file")) {
        routesFile = value;
    } else {
        // An unknown key counts as an error, so a misspelt name makes load() return false instead
        // of going unnoticed.
        return bad(QStringLiteral("unknown setting"));
    }
    return true;
}
