/*
 * Answers the CGI requests: a table pairs each program name with a handler, programOf turns a
 * request path into such a name, and handle runs the handler. A handler reads the world and the
 * device at once to build its reply, but a setting handler changes nothing itself; it returns the
 * change as a closure for the server to run, now or later. The closures hold the world and the
 * device by reference, so both must outlive a delayed change. New values are checked before the
 * closure is made, because the reply has already gone out by the time a delayed change runs.
 */
#include "tools/device-sim/programs.h"

namespace {

using Fields = QMap<QString, QString>;
using Handler = TQSimOutcome (*)(TQSimWorld &, TQSimDevice &, const Fields &);

// Status of an accepted request; the server runs the change of a device program only when the
// status reads "0".
const QString ok = QStringLiteral("0");
// The device refuses a request it cannot read with a status other than "0".
const QString refused = QStringLiteral("1");

// Starts a reply with its status element. It has to stay the first child, because the server takes
// the first child's text as the outcome of the request.
TQSimOutcome answer(const QString &status = ok)
{
    TQSimOutcome outcome;
    outcome.reply.add(QStringLiteral("status"), status);
    return outcome;
}

// Reads a decimal field. An absent field gives an empty text, which does not convert, so absent
// and unreadable values ("12x") both come back as nullopt and the handlers refuse them alike.
std::optional<int> number(const Fields &fields, const QString &name)
{
    bool good = false;
    const int value = fields.value(name).toInt(&good);
    return good ? std::optional<int>(value) : std::nullopt;
}

TQSimOutcome modeGet(TQSimWorld &, TQSimDevice &d, const Fields &)
{
    TQSimOutcome o = answer();
    o.reply.add(QStringLiteral("mode"), QString::number(d.mode));
    return o;
}

TQSimOutcome modeSet(TQSimWorld &w, TQSimDevice &d, const Fields &f)
{
    const auto mode = number(f, QStringLiteral("mode"));
    if (!mode || (*mode != 0 && *mode != 1))
        return answer(refused);
    TQSimOutcome o = answer();
    // The new mode is copied into the closure, since the fields may be gone when it runs. The link
    // is dropped only on a real change: setting mode 1 on a device already in mode 1 keeps its
    // connection.
    o.change = [&w, &d, m = *mode] {
        if (d.mode != m) {
            d.mode = m;
            d.link = {};
        }
        w.settle();
    };
    return o;
}

TQSimOutcome multiSsidGet(TQSimWorld &, TQSimDevice &d, const Fields &)
{
    TQSimOutcome o = answer();
    // The device lists the network in use first: the LAN SSID (slot 2),
    // then the WAN one and the app's, each under its own slot number.
    static constexpr int order[] = {1, 0, 2};
    for (const int i : order) {
        // Guards the index, as the list's length is not fixed by its type.
        if (i >= d.ssids.size())
            continue;
        const TQSimNetwork &s = d.ssids[i];
        // An unused slot is left out of the reply, but the others keep their own numbers: with
        // only index 2 filled, the reply holds a single entry with id "3".
        if (s.isEmpty())
            continue;
        TQSimElement entry(QStringLiteral("ssidno"));
        entry.attributes.append({QStringLiteral("id"), QString::number(i + 1)});
        entry.add(QStringLiteral("ssid"), s.ssid)
            .add(QStringLiteral("channel"), QString::number(s.channel))
            .add(QStringLiteral("auth"), s.auth)
            .add(QStringLiteral("enc"), s.enc)
            .add(QStringLiteral("password"), s.password);
        o.reply.add(entry);
    }
    return o;
}

// Groups 1 to 3 of the setting body; a group that is absent leaves that
// SSID as it is.
TQSimOutcome multiSsidSet(TQSimWorld &w, TQSimDevice &d, const Fields &f)
{
    // Groups are gathered first and stored only by the closure, so one bad group refuses the whole
    // request and no slot is half updated.
    QMap<int, TQSimNetwork> groups;
    for (int n = 1; n <= TQSimDevice::SsidSlots; ++n) {
        // Field names carry the slot number as a suffix, for example "ssidno_2", "channel_2" and
        // "password_2" for the second slot.
        const QString suffix = u'_' + QString::number(n);
        if (!f.contains(QStringLiteral("ssidno") + suffix))
            continue;
        TQSimNetwork s;
        s.ssid = f.value(QStringLiteral("ssidno") + suffix);
        s.password = f.value(QStringLiteral("password") + suffix);
        const auto channel = number(f, QStringLiteral("channel") + suffix);
        const auto auth = number(f, QStringLiteral("auth") + suffix);
        const auto enc = number(f, QStringLiteral("enc") + suffix);
        // A group that is present must be complete. An authentication code without a name, such as
        // 3, refuses the request, while an unknown encryption code passes and is stored as "NONE".
        // An empty password is accepted.
        if (s.ssid.isEmpty() || !channel || !auth || !enc || simAuthName(*auth).isEmpty())
            return answer(refused);
        s.channel = *channel;
        s.auth = simAuthName(*auth);
        // Must follow the auth name, because the same code means different things: 1 is "WEP64"
        // under WEP but "TKIP" under the WPA names.
        s.enc = simEncName(s.auth, *enc);
        groups.insert(n, s);
    }
    TQSimOutcome o = answer();
    // Keys run from 1 to 3 and list indexes from 0 to 2. The write relies on the list having all
    // three slots, which its initial value and TQSimDevice::merge both provide. The whole entry is
    // replaced, so nothing of the old network remains.
    o.change = [&w, &d, groups] {
        for (auto it = groups.begin(); it != groups.end(); ++it)
            d.ssids[it.key() - 1] = it.value();
        w.settle();
    };
    return o;
}

TQSimOutcome rssiGet(TQSimWorld &w, TQSimDevice &d, const Fields &)
{
    TQSimOutcome o = answer();
    o.reply.add(QStringLiteral("rssi"), QString::number(w.rssiOf(d)));
    return o;
}

TQSimOutcome linkupList(TQSimWorld &w, TQSimDevice &d, const Fields &)
{
    TQSimOutcome o = answer();
    TQSimElement list(QStringLiteral("mac-array"));
    for (const QString &mac : w.linkupMacs(d))
        list.add(QStringLiteral("mac"), mac);
    o.reply.add(list);
    return o;
}

TQSimOutcome dhcpTable(TQSimWorld &, TQSimDevice &d, const Fields &)
{
    TQSimOutcome o = answer();
    TQSimElement list(QStringLiteral("ip-array"));
    for (const QString &ip : d.dhcp)
        list.add(QStringLiteral("ip"), ip);
    o.reply.add(list);
    return o;
}

TQSimOutcome wanMac(TQSimWorld &w, TQSimDevice &d, const Fields &)
{
    TQSimOutcome o = answer();
    const QString mac = w.wanMac(d);
    // Without a WAN MAC the status is still "0" and the element is simply missing, so a client has
    // to test for its presence.
    if (!mac.isEmpty())
        o.reply.add(QStringLiteral("mac"), mac);
    return o;
}

TQSimOutcome siteSurvey(TQSimWorld &w, TQSimDevice &d, const Fields &)
{
    TQSimOutcome o = answer();
    TQSimElement list(QStringLiteral("wifi-array"));
    for (const TQSimNetwork &n : w.surveyFor(d)) {
        // A survey entry shares the element name "ssidno" with the SSID list but has no id
        // attribute, and it leaves out the password and the BSSID.
        TQSimElement entry(QStringLiteral("ssidno"));
        entry.add(QStringLiteral("ssid"), n.ssid)
            .add(QStringLiteral("rssi"), QString::number(n.rssi))
            .add(QStringLiteral("channel"), QString::number(n.channel))
            .add(QStringLiteral("auth"), n.auth)
            .add(QStringLiteral("enc"), n.enc);
        list.add(entry);
    }
    o.reply.add(list);
    return o;
}

// The device starts joining and answers at once; whether the join worked
// shows only in its later replies (mode, WAN MAC, the other's link-up list).
TQSimOutcome linkUp(TQSimWorld &w, TQSimDevice &d, const Fields &f)
{
    const QString ssid = f.value(QStringLiteral("ssid"));
    // The auth and enc codes must be present and numeric, yet their values go no further: the join
    // is made from the SSID and password alone.
    if (ssid.isEmpty() || !number(f, QStringLiteral("auth")) || !number(f, QStringLiteral("enc")))
        return answer(refused);
    TQSimOutcome o = answer();
    o.change = [&w, &d, ssid, password = f.value(QStringLiteral("password"))] {
        w.linkUp(d, ssid, password);
    };
    return o;
}

TQSimOutcome linkDown(TQSimWorld &w, TQSimDevice &d, const Fields &)
{
    TQSimOutcome o = answer();
    // Does not settle the world itself; the server does that after running a change.
    o.change = [&d] { d.link = {}; };
    return o;
}

TQSimOutcome radioGet(TQSimWorld &, TQSimDevice &d, const Fields &)
{
    TQSimOutcome o = answer();
    o.reply.add(QStringLiteral("radio"), d.radio ? QStringLiteral("1") : QStringLiteral("0"));
    return o;
}

TQSimOutcome radioSet(TQSimWorld &w, TQSimDevice &d, const Fields &f)
{
    const auto on = number(f, QStringLiteral("switch"));
    if (!on || (*on != 0 && *on != 1))
        return answer(refused);
    TQSimOutcome o = answer();
    // Reduced to a bool here, after the check above has limited the field to 0 or 1.
    o.change = [&w, &d, radio = *on == 1] {
        d.radio = radio;
        w.settle();
    };
    return o;
}

TQSimOutcome productName(TQSimWorld &, TQSimDevice &d, const Fields &)
{
    TQSimOutcome o = answer();
    o.reply.add(QStringLiteral("name"), d.productName).add(QStringLiteral("version"), d.version);
    return o;
}

TQSimOutcome versionCheck(TQSimWorld &w, TQSimDevice &, const Fields &f)
{
    // Built without answer(), because this reply has no "status" element. needsAuth = false tells
    // the server so, and an injected status then goes into "result" instead.
    TQSimOutcome o;
    o.needsAuth = false;
    const TQSimVersionInfo v = w.versionInfo();
    // An unknown or missing part number is reported inside the document; the HTTP status remains
    // 200.
    if (f.value(QStringLiteral("partnum")) != QLatin1String("QTM400")) {
        o.reply.add(QStringLiteral("result"), QStringLiteral("404"));
        return o;
    }
    o.reply.add(QStringLiteral("result"), v.result)
        .add(QStringLiteral("versioncode"), v.versionCode)
        .add(QStringLiteral("versionname"), v.versionName)
        .add(QStringLiteral("url"), v.url)
        .add(QStringLiteral("updatetime"), v.updateTime);
    return o;
}

// One row of the table: the name a request must match exactly, including case, and the function
// that answers it.
struct Program
{
    const char *name;
    Handler handler;
};

// The one list behind names(), programOf() and handle(), so a new program needs only a row here.
// The first match wins, and names() returns this order.
const Program programs[] = {
    {"ARVENDAL_CGI_APMODE_SET", modeSet},
    {"ARVENDAL_CGI_APMODE_GET", modeGet},
    {"ARVENDAL_CGI_MULTI_SSID_SET", multiSsidSet},
    {"ARVENDAL_CGI_MULTI_SSID_GET", multiSsidGet},
    {"ARVENDAL_CGI_AP_RSSI_GET", rssiGet},
    {"ARVENDAL_CGI_WAN_LINKUP_BSSID", linkupList},
    {"ARVENDAL_CGI_DHCP_TBL", dhcpTable},
    {"ARVENDAL_CGI_WAN_MAC_TABLE_GET", wanMac},
    {"ARVENDAL_CGI_AP_SITE_SURVEY_GET", siteSurvey},
    {"ARVENDAL_CGI_SSID_LINKUP", linkUp},
    {"ARVENDAL_CGI_SSID_LINKDOWN", linkDown},
    {"ARVENDAL_CGI_RADIO_ONOFF_SET", radioSet},
    {"ARVENDAL_CGI_RADIO_ONOFF_GET", radioGet},
    {"ARVENDAL_CGI_PRODUCT_NAME_GET", productName},
    {"vercheck.php", versionCheck},
};

} // namespace

QStringList TQSimPrograms::names()
{
    QStringList list;
    for (const Program &p : programs)
        list << QLatin1String(p.name);
    return list;
}

QString TQSimPrograms::programOf(const QByteArray &path)
{
    QByteArray name;
    // Eight is the length of "/goform/", so "/goform/ARVENDAL_CGI_DHCP_TBL" leaves
    // "ARVENDAL_CGI_DHCP_TBL". Other paths leave the name empty, which matches no row.
    if (path.startsWith("/goform/"))
        name = path.mid(8);
    else if (path == "/vercheck.php")
        name = "vercheck.php";
    // The table is searched even for the update check, to return only names that have a handler.
    // The extra condition keeps "/goform/vercheck.php" from reaching the update check, which lives
    // only at the root.
    for (const Program &p : programs)
        if (name == p.name && (name != "vercheck.php" || path == "/vercheck.php"))
            return QLatin1String(p.name);
    return {};
}

// Runs the handler for a name as programOf returns it. For an unknown name the outcome has found =
// false, an empty "response" element and no change.
TQSimOutcome TQSimPrograms::handle(TQSimWorld &world, TQSimDevice &device, const QString &program,
                                   const QMap<QString, QString> &fields)
{
    for (const Program &p : programs)
        if (program == QLatin1String(p.name))
            return p.handler(world, device, fields);
    TQSimOutcome none;
    none.found = false;
    return none;
}

// Codes without a name, such as 3 and 5, give an empty string, which multiSsidSet uses as its sign
// to refuse. Code 6, the mixed mode, is the sum of the codes for WPA and WPA2.
QString simAuthName(int code)
{
    switch (code) {
    case 0: return QStringLiteral("NONE");
    case 1: return QStringLiteral("WEP");
    case 2: return QStringLiteral("WPA");
    case 4: return QStringLiteral("WPA2");
    case 6: return QStringLiteral("WPA_MIXED");
    default: return {};
    }
}

// Unlike simAuthName this never returns an empty string: a code that does not fit the
// authentication gives "NONE", as does any code when the auth is "NONE".
QString simEncName(const QString &auth, int code)
{
    if (auth == QLatin1String("WEP"))
        return code == 1 ? QStringLiteral("WEP64") : code == 2 ? QStringLiteral("WEP128") : QStringLiteral("NONE");
    // The prefix covers "WPA", "WPA2" and "WPA_MIXED", which share their codes; 3 is the sum of
    // TKIP and AES.
    if (auth.startsWith(QLatin1String("WPA"))) {
        switch (code) {
        case 1: return QStringLiteral("TKIP");
        case 2: return QStringLiteral("AES");
        case 3: return QStringLiteral("TKIP + AES");
        }
    }
    return QStringLiteral("NONE");
}
