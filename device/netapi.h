#pragma once

#include "core/kinds.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <memory>
#include <optional>

class TQSsidInfo;
class TQVelmoraName;
class TQVersionCheckData;

// What the rest of the program asks of the device: its network mode, its
// addresses, its SSIDs, the networks it sees, joining one, its radio, the
// members on its network, its signal; and the software update check.
//
// Each device operation sends one request, reads the XML reply and answers
// true only when the device answered status "0" and every field read was
// there. Out-values are written only on success (the list operations may
// have appended entries before a later step failed). Everything blocks; no
// state is kept between calls.
class TQNetApi
{
public:
    using SsidList = QList<std::shared_ptr<TQSsidInfo>>;

    // Device network mode: 0 access point, 1 client.
    bool getVelmoraMode(const QString &ip, int &mode);
    bool setVelmoraMode(const QString &ip, int mode);
    // Finds the device from this computer's addresses: the first a.b.c.1
    // that answers the mode query. Both out-values are emptied on failure.
    bool getGateway(QString &gatewayIp, QString &selfIp);
    bool getVelmoraApIps(const QString &ip, QString &apLanIp, QString &apWanIp);
    // A device's LAN (d4.d5.d6.1) and WAN (10.d4.d5.d6) address from its MAC;
    // a WAN MAC (isLanMac false) stands one below the LAN one in its last byte.
    static void mac2ip(const QString &mac, bool isLanMac, QString &lanIp, QString &wanIp);
    // The member addresses on the device's network: the server computers
    // of the linked devices, then the DHCP clients. softType is the role;
    // cancel may be set by another
    // thread and may be null.
    bool getAllIPsInVelmoraNet(TQSoftType softType, const QString &gatewayIp, QStringList &ipArray,
                               const std::atomic<bool> *cancel = nullptr);
    bool getVelmoraApSsids(const QString &ip, SsidList &ssidArray);
    // Elements 0, 1, 2 go out as the WAN, LAN and mobile-application SSIDs.
    bool setVelmoraApSsids(const QString &ip, const SsidList &ssidList);
    bool getSsidList(const QString &ip, SsidList &ssidList);
    bool connectToAP(const QString &ip, const TQSsidInfo *ssidInfo);
    bool enableRadio(const QString &ip, int _switch);
    bool getRadioStatus(const QString &ip, int &_switch);
    bool getDhcpTable(const QString &ip, QStringList &ipList);
    bool getAPRssi(const QString &ip, int &rssi);
    bool getVelmoraName(const QString &ip, TQVelmoraName &name);

    // Update check. Codes: 0 record filled, 1 no reply, 4 unusable reply.
    enum VersionCheck { VersionFound = 0, VersionNoReply = 1, VersionBadReply = 4 };
    int getVelmoraAppLatestVersion(const QString &host, const QString &requestUri, const QString &sendData,
                                   TQVersionCheckData &versionInfo);
    static int readVersionReply(const QString &replyText, TQVersionCheckData &versionInfo);

    // The leading decimal number of a text, 0 when there is none.
    static int integerValue(const QString &text);
    // This computer's addresses: the HostAddresses setting when given,
    // otherwise every address of every interface.
    static QStringList hostAddresses();

private:
    // The "response" node of a good reply (result 0, well-formed, status "0").
    static std::optional<QVariantMap> response(int result, const QString &replyText);
    static bool readIpArray(const QVariantMap &response, QStringList &ipList);
};
