#pragma once

#include "tools/device-sim/simfault.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// One SSID of a device's access point, or a network on the air.
struct TQSimNetwork
{
    QString ssid;
    int channel = 0;
    QString auth = QStringLiteral("NONE");   // "NONE", "WEP", "WPA", "WPA2", "WPA_MIXED"
    QString enc = QStringLiteral("NONE");    // "WEP64", "WEP128", "TKIP", "AES", "TKIP + AES"
    QString password;
    int rssi = 0;                            // strength as a survey reports it
    QString mac;                             // BSSID of an outside network, may be empty

    bool isEmpty() const { return ssid.isEmpty(); }
    static TQSimNetwork fromJson(const QJsonObject &json);
    QJsonObject toJson(bool withSignal) const;
};

// What a device in client mode is joined to: another emulated device (by
// name) or an outside network of the radio environment (by SSID).
struct TQSimLink
{
    QString device;
    QString ssid;
    QString password;  // the pass phrase it joined with; a later change drops the link

    bool isActive() const { return !ssid.isEmpty(); }
};

// The state of one emulated device. Mode 0 is access point, 1 client.
struct TQSimDevice
{
    static constexpr int SsidSlots = 3; // 1 WAN ("W_"), 2 LAN ("L_"), 3 mobile ("V.App_")

    QString name;
    QString address = QStringLiteral("127.0.0.1"); // where it listens: its LAN address
    QString mac;                                   // 12 hex digits, upper case
    int mode = 0;
    bool radio = true;
    QList<TQSimNetwork> ssids = QList<TQSimNetwork>(SsidSlots);
    QStringList dhcp;                  // addresses leased on its LAN
    QStringList linkup;                // MACs added after its own and those of linked devices
    QList<TQSimNetwork> survey;        // networks only this device sees
    int rssi = 0;                      // signal reply while not linked
    int signal = 70;                   // strength at which the others see its SSIDs
    QString productName = QStringLiteral("QTM400");
    QString version = QStringLiteral("1.0.0");
    int applyDelayMs = 0;              // settings take effect (and the device is away) this long
    bool down = false;                 // drops every device connection
    TQSimLink link;
    TQSimFaults faults;

    qint64 busyUntil = 0;              // monotonic ms; away while applying a setting

    // Merges the given fields; unknown fields are an error so that a typo in
    // a scenario does not pass unnoticed.
    bool merge(const QJsonObject &json, QString &error);
    QJsonObject toJson() const;

    // The address plan: a MAC's fourth to sixth bytes give the LAN address.
    QString lanAddress() const;
};

// "00:12:34:0a:0b:0c" or "0012340A0B0C" -> "0012340A0B0C"; empty when not a MAC.
QString simNormalMac(const QString &text);
// The MAC that the address plan turns into this LAN address (a.b.c.1).
QString simMacForAddress(const QString &address);
// The MAC one above (a device's WAN side, as its clients' queries report it).
QString simNextMac(const QString &mac);
QString simLanAddressOfMac(const QString &mac);
