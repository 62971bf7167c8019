#include "device/netapi.h"

#include "core/config.h"
#include "core/globaldata.h"
#include "core/log.h"
#include "device/devicewait.h"
#include "device/httprequest.h"
#include "device/ssidinfo.h"
#include "device/velmoraname.h"
#include "device/versioncheckdata.h"
#include "core/xmlparser.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QRegularExpression>

namespace {

// A reply counts as unreadable when the parser reports an error or when it yields no tree. In both
// cases one log line is written, which is blank after its heading if the parser gave no error
// text.
std::optional<QVariantMap> parseLogged(const QString &text)
{
    TQXmlParser parser;
    const auto tree = parser.dictionaryForXMLString(text);
    if (parser.parseError() || !tree) {
        TQLog::debug(QStringLiteral("response xml is ...\n%1").arg(parser.parseError().value_or(QString())));
        return std::nullopt;
    }
    TQLog::debug(QStringLiteral("response xml is ...\n%1").arg(TQXmlParser::describe(*tree)));
    return tree;
}

// The reply text keeps the header block that the server sent in front of
// the document; the document starts after the last such block.
QString withoutHeaderBlocks(QString text)
{
    // The carriage returns are optional, so a header block that ends in bare line feeds is found
    // too. An interim block followed by the real one, such as "HTTP/1.1 100" and then "HTTP/1.1
    // 200", takes two passes of the loop.
    static const QRegularExpression blankLine(QStringLiteral("\\r?\\n\\r?\\n"));
    while (text.startsWith(QStringLiteral("HTTP/"))) {
        const QRegularExpressionMatch end = blankLine.match(text);
        // A header block without a closing blank line cannot be cut off. The loop has to stop
        // here, as the text would still start with "HTTP/" on the next pass.
        if (!end.hasMatch())
            break;
        text = text.mid(end.capturedEnd());
    }
    return text;
}

// An entry that holds no map becomes an empty map, so a caller finds no children in it and needs
// no check of its own.
QList<QVariantMap> nodes(const QVariantMap &node, const QString &name)
{
    QList<QVariantMap> out;
    for (const QVariant &entry : TQXmlParser::nodeList(node.value(name)))
        out << entry.toMap();
    return out;
}

// Keeps a missing node apart from an unreadable one: without the node the result is empty, while a
// node with the text "abc" gives 0.
std::optional<int> childInteger(const QVariantMap &node, const QString &name)
{
    const auto text = TQXmlParser::childText(node, name);
    if (!text)
        return std::nullopt;
    return TQNetApi::integerValue(*text);
}

// An empty text passes, which is why getSsidList() tests for emptiness separately.
bool isAscii(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() > 0x7f)
            return false;
    return true;
}

// The pointer is borrowed from the list, which must outlive its use. A list of two gives null for
// index 2, and the request then leaves that network out.
const TQSsidInfo *element(const TQNetApi::SsidList &list, int i)
{
    return i < list.size() ? list.at(i).get() : nullptr;
}

} // namespace

// The gate that the device operations pass through: the text is looked at only when the transfer
// succeeded, so callers may hand over result and text without checking either.
std::optional<QVariantMap> TQNetApi::response(int result, const QString &replyText)
{
    if (result != TQHttpRequest::Success)
        return std::nullopt;
    const auto tree = parseLogged(withoutHeaderBlocks(replyText));
    if (!tree)
        return std::nullopt;
    const auto response = TQXmlParser::childNode(*tree, QStringLiteral("response"));
    // An absent status compares unequal to "0", so a reply without one is refused just like a
    // reply that reports an error.
    if (!response || TQXmlParser::childText(*response, QStringLiteral("status")) != QStringLiteral("0"))
        return std::nullopt;
    return response;
}

int TQNetApi::integerValue(const QString &text)
{
    // Leading blanks and a sign are accepted and whatever follows the digits is ignored: " -42
    // dBm" gives -42, while "dBm 42" gives 0.
    static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch m = leading.match(text);
    if (!m.hasMatch())
        return 0;
    bool ok = false;
    // Digits that do not fit an int, such as 99999999999, make toInt() fail, and the result is
    // then 0 as well.
    const int n = m.captured(1).toInt(&ok);
    return ok ? n : 0;
}

// 0 is a mode of its own, so a caller must look at the return value, not at mode, to notice a
// failure.
bool TQNetApi::getVelmoraMode(const QString &ip, int &mode)
{
    QString text;
    const int result = TQHttpRequest().getApMode(ip, text, TQHttpRequest::deviceTimeout);
    const auto r = response(result, text);
    const auto value = r ? childInteger(*r, QStringLiteral("mode")) : std::nullopt;
    if (!value)
        return false;
    mode = *value;
    return true;
}

bool TQNetApi::setVelmoraMode(const QString &ip, int mode)
{
    QString text;
    if (!response(TQHttpRequest().setApMode(ip, mode, text), text))
        return false;
    // Reached only when the device has accepted the change; a refused or failed request returns at
    // once without the wait.
    TQDeviceWait::settle();
    return true;
}

QStringList TQNetApi::hostAddresses()
{
    // A configured list replaces the interface addresses altogether; the two are not merged.
    const QStringList configured = TQConfig::list(TQConfig::HostAddresses);
    if (!configured.isEmpty())
        return configured;
    QStringList out;
    for (const QHostAddress &a : QNetworkInterface::allAddresses())
        out << a.toString();
    return out;
}

bool TQNetApi::getGateway(QString &gatewayIp, QString &selfIp)
{
    for (const QString &address : hostAddresses()) {
        const QStringList parts = address.split(u'.');
        if (parts.size() != 4)
            continue;
        const QString candidate = QStringLiteral("%1.%2.%3.1").arg(parts[0], parts[1], parts[2]);
        int mode = TQDeviceMode::AccessPoint;
        if (getVelmoraMode(candidate, mode)) {
            gatewayIp = candidate;
            selfIp = address;
            return true;
        }
    }
    gatewayIp.clear();
    selfIp.clear();
    return false;
}

bool TQNetApi::getVelmoraApIps(const QString &ip, QString &apLanIp, QString &apWanIp)
{
    QString text;
    const auto r = response(TQHttpRequest().getApsBSsid(ip, text), text);
    const auto mac = r ? TQXmlParser::childText(*r, QStringLiteral("mac")) : std::nullopt;
    // Six bytes written without separators make 12 characters. A MAC with colons has 17 and is
    // refused, since mac2ip() cuts at fixed positions.
    if (!mac || mac->size() != 12)
        return false;
    // The reported MAC is treated as a WAN MAC, so mac2ip() takes one off its last byte.
    mac2ip(*mac, false, apLanIp, apWanIp);
    return true;
}

void TQNetApi::mac2ip(const QString &mac, bool isLanMac, QString &lanIp, QString &wanIp)
{
    // A short MAC leaves both out-values as they were, so a caller that passes fresh strings can
    // recognise it by their being empty.
    if (mac.size() < 12)
        return;
    const int d4 = mac.mid(6, 2).toInt(nullptr, 16);
    const int d5 = mac.mid(8, 2).toInt(nullptr, 16);
    int d6 = mac.mid(10, 2).toInt(nullptr, 16);
    if (!isLanMac)
        d6 -= 1;
    lanIp = QStringLiteral("%1.%2.%3.1").arg(d4).arg(d5).arg(d6);
    wanIp = QStringLiteral("10.%1.%2.%3").arg(d4).arg(d5).arg(d6);
}

bool TQNetApi::getAllIPsInVelmoraNet(TQSoftType softType, const QString &gatewayIp, QStringList &ipArray,
                                     const std::atomic<bool> *cancel)
{
    const auto cancelled = [cancel] { return cancel && cancel->load(); };
    if (gatewayIp.isEmpty())
        return false;
    QString requestIp = gatewayIp;
    if (softType == TQSoftType::Server) {
        int mode = TQDeviceMode::AccessPoint;
        if (!getVelmoraMode(gatewayIp, mode) || cancelled())
            return false;
        if (mode == TQDeviceMode::Client) {
            QString lanIp, wanIp;
            if (getVelmoraApIps(gatewayIp, lanIp, wanIp))
                requestIp = lanIp;
        }
    }
    if (cancelled())
        return false;

    QString text;
    const auto linkup = response(TQHttpRequest().getLinkupBSSID(requestIp, text), text);
    const auto macArray = linkup ? TQXmlParser::childNode(*linkup, QStringLiteral("mac-array")) : std::nullopt;
    if (!macArray)
        return false;
    for (const QVariantMap &mac : nodes(*macArray, QStringLiteral("mac"))) {
        QString lanIp, wanIp;
        mac2ip(mac.value(QStringLiteral("value")).toString(), true, lanIp, wanIp);
        if (lanIp == requestIp)
            continue; // the device itself
        const QStringList parts = lanIp.split(u'.');
        if (lanIp.size() >= 7 && parts.size() == 4)
            ipArray << QStringLiteral("%1.%2.%3.100").arg(parts[0], parts[1], parts[2]);
    }

    text.clear();
    const auto dhcp = response(TQHttpRequest().getDhcpTable(requestIp, text), text);
    return dhcp && readIpArray(*dhcp, ipArray);
}

// Appends to ipList without clearing it, which lets getAllIPsInVelmoraNet() put the DHCP clients
// behind the addresses it already has. The texts are taken over unchecked.
bool TQNetApi::readIpArray(const QVariantMap &response, QStringList &ipList)
{
    const auto ipArray = TQXmlParser::childNode(response, QStringLiteral("ip-array"));
    if (!ipArray)
        return false;
    for (const QVariantMap &ip : nodes(*ipArray, QStringLiteral("ip")))
        ipList << ip.value(QStringLiteral("value")).toString();
    return true;
}

bool TQNetApi::getVelmoraApSsids(const QString &ip, SsidList &ssidArray)
{
    QString text;
    const auto r = response(TQHttpRequest().getMultiSsid(ip, text), text);
    if (!r)
        return false;
    for (const QVariantMap &entry : nodes(*r, QStringLiteral("ssidno"))) {
        const auto ssid = TQXmlParser::childText(entry, QStringLiteral("ssid"));
        const auto channel = childInteger(entry, QStringLiteral("channel"));
        const auto auth = TQXmlParser::childText(entry, QStringLiteral("auth"));
        const auto password = TQXmlParser::childText(entry, QStringLiteral("password"));
        // An incomplete entry is skipped and the rest are still read, so the position in the list
        // need not match the position in the reply.
        if (!ssid || !channel || !auth || !password)
            continue;
        // enc is not read from the reply, so iEnc() of such a record gives 0 until a caller fills
        // it in.
        auto info = std::make_shared<TQSsidInfo>();
        info->ssid = *ssid;
        info->channel = *channel;
        info->auth = *auth;
        info->password = *password;
        // Only passwords of five or more characters are registered with the log as secrets;
        // shorter and empty ones are left out.
        if (password->size() >= 5)
            TQLog::addSecret(*password);
        ssidArray << info;
    }
    return true;
}

bool TQNetApi::setVelmoraApSsids(const QString &ip, const SsidList &ssidList)
{
    QString text;
    // The position in the list alone decides the role of a network, and elements after the third
    // are ignored.
    const int result = TQHttpRequest().setMultiSSID(ip, element(ssidList, 0), element(ssidList, 1),
                                                    element(ssidList, 2), text);
    if (!response(result, text))
        return false;
    TQDeviceWait::settle();
    return true;
}

bool TQNetApi::getSsidList(const QString &ip, SsidList &ssidList)
{
    QString text;
    const auto r = response(TQHttpRequest().getSsidList(ip, text), text);
    const auto wifiArray = r ? TQXmlParser::childNode(*r, QStringLiteral("wifi-array")) : std::nullopt;
    if (!wifiArray)
        return false;
    for (const QVariantMap &entry : nodes(*wifiArray, QStringLiteral("ssidno"))) {
        const auto rssi = childInteger(entry, QStringLiteral("rssi"));
        const auto ssid = TQXmlParser::childText(entry, QStringLiteral("ssid"));
        // Entries without a name, and names with characters outside ASCII, are left out. The
        // records kept carry only signal and name; channel, auth and password stay at their
        // defaults.
        if (!rssi || !ssid || ssid->isEmpty() || !isAscii(*ssid))
            continue;
        auto info = std::make_shared<TQSsidInfo>();
        info->rssi = *rssi;
        info->ssid = *ssid;
        ssidList << info;
    }
    return true;
}

// True means that the device accepted the request, not that the link is up. There is no settling
// wait here, unlike after the other changes.
bool TQNetApi::connectToAP(const QString &ip, const TQSsidInfo *ssidInfo)
{
    if (!ssidInfo || ssidInfo->ssid.isEmpty())
        return false;
    QString text;
    return response(TQHttpRequest().connect(ip, *ssidInfo, text), text).has_value();
}

bool TQNetApi::enableRadio(const QString &ip, int _switch)
{
    QString text;
    if (!response(TQHttpRequest().setRadio(ip, _switch, text), text))
        return false;
    TQDeviceWait::settle();
    return true;
}

bool TQNetApi::getRadioStatus(const QString &ip, int &_switch)
{
    QString text;
    const auto r = response(TQHttpRequest().getRadio(ip, text), text);
    const auto value = r ? childInteger(*r, QStringLiteral("radio")) : std::nullopt;
    if (!value)
        return false;
    _switch = *value;
    return true;
}

bool TQNetApi::getDhcpTable(const QString &ip, QStringList &ipList)
{
    QString text;
    const auto r = response(TQHttpRequest().getDhcpTable(ip, text), text);
    return r && readIpArray(*r, ipList);
}

// The value is handed on unscaled and may carry a sign; TQCommonFunctions::scaleFromRssi() brings
// it to the scale of 0 to 5.
bool TQNetApi::getAPRssi(const QString &ip, int &rssi)
{
    QString text;
    const auto r = response(TQHttpRequest().getRssi(ip, text), text);
    const auto value = r ? childInteger(*r, QStringLiteral("rssi")) : std::nullopt;
    if (!value)
        return false;
    rssi = *value;
    return true;
}

bool TQNetApi::getVelmoraName(const QString &ip, TQVelmoraName &name)
{
    QString text;
    const auto r = response(TQHttpRequest().getInfomation(ip, text), text);
    const auto productName = r ? TQXmlParser::childText(*r, QStringLiteral("name")) : std::nullopt;
    const auto version = r ? TQXmlParser::childText(*r, QStringLiteral("version")) : std::nullopt;
    // Both texts must be there before either is stored, so the record is never half filled.
    if (!productName || !version)
        return false;
    name.name = *productName;
    name.version = *version;
    return true;
}

int TQNetApi::getVelmoraAppLatestVersion(const QString &host, const QString &requestUri,
                                         const QString &sendData, TQVersionCheckData &versionInfo)
{
    QString text;
    // A transfer that broke off and one that failed outright both come back as VersionNoReply.
    if (TQHttpRequest().getVelmoraAppLatestVersion(host, requestUri, sendData, text) != TQHttpRequest::Success)
        return VersionNoReply;
    return readVersionReply(text, versionInfo);
}

int TQNetApi::readVersionReply(const QString &replyText, TQVersionCheckData &versionInfo)
{
    // The headers are skipped by looking for the start of the XML declaration, not by blank lines.
    // A reply without a declaration therefore counts as no reply, even if it holds other text.
    const qsizetype start = replyText.indexOf(QStringLiteral("<?"));
    if (start < 0)
        return VersionNoReply;
    const auto tree = parseLogged(replyText.mid(start));
    if (!tree)
        return VersionBadReply;
    const auto r = TQXmlParser::childNode(*tree, QStringLiteral("response"));
    if (!r || TQXmlParser::childText(*r, QStringLiteral("result")) != QStringLiteral("100"))
        return VersionBadReply;
    const auto code = TQXmlParser::childText(*r, QStringLiteral("versioncode"));
    const auto name = TQXmlParser::childText(*r, QStringLiteral("versionname"));
    const auto url = TQXmlParser::childText(*r, QStringLiteral("url"));
    const auto time = TQXmlParser::childText(*r, QStringLiteral("updatetime"));
    // All four fields must be present before the record is touched. softwareName is left alone, as
    // the caller sets it.
    if (!code || !name || !url || !time)
        return VersionBadReply;
    versionInfo.latestVersion = *name;
    versionInfo.versionCode = *code;
    versionInfo.updateUrl = *url;
    versionInfo.updateTime = *time;
    return VersionFound;
}
