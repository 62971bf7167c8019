#pragma once

#include "tools/device-sim/simdevice.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QString>
#include <memory>
#include <vector>

// The reply of the update-check service.
struct TQSimVersionInfo
{
    QString result = QStringLiteral("100");
    QString versionCode = QStringLiteral("10");
    QString versionName = QStringLiteral("1.0.0");
    QString url = QStringLiteral("https://www.velmora.example/download/");
    QString updateTime = QStringLiteral("2024/04/01");
};

// Every emulated device and the radio environment they share: a device's
// access-point SSIDs appear in the others' site surveys, and a device that
// joins another device's network shows up in that device's link-up list.
class TQSimWorld
{
public:
    TQSimWorld();

    // Loads a scenario: either one device's fields at the top level, or
    // {"devices": [...]}, with "password", "environment" and
    // "versionCheck" beside them. Devices without a MAC get the one that
    // the address plan gives their address.
    bool load(const QJsonObject &scenario, QString &error);
    bool mergeWorld(const QJsonObject &json, QString &error); // environment, versionCheck, password
    QJsonObject toJson() const;

    QString password() const { return m_password; }
    void setPassword(const QString &password) { m_password = password; }
    TQSimVersionInfo versionInfo() const { return m_version; }

    int deviceCount() const { return int(m_devices.size()); }
    TQSimDevice &device(int index) { return *m_devices[size_t(index)]; }
    TQSimDevice *findDevice(const QString &name);
    const TQSimDevice *findDevice(const QString &name) const;

    // What this device's site survey lists: the SSIDs of the other devices
    // that run an access point with the radio on, the outside networks,
    // and its own extra entries. Nothing while its own radio is off.
    QList<TQSimNetwork> surveyFor(const TQSimDevice &device) const;
    // Joins a network on the air; false (and nothing changes) when no such
    // network is on the air or the pass phrase is wrong.
    bool linkUp(TQSimDevice &device, const QString &ssid, const QString &password);
    // Its own MAC, then those of the devices joined to it, then extras.
    QStringList linkupMacs(const TQSimDevice &device) const;
    // The BSSID it is joined to (the upstream device's MAC one above), or
    // its own WAN MAC in access-point mode; empty when joined to nothing.
    QString wanMac(const TQSimDevice &device) const;
    int rssiOf(const TQSimDevice &device) const;

    // Drops every link whose network has gone (radio off, mode changed,
    // SSID or pass phrase changed). Run after every change.
    void settle();

    qint64 now() const { return m_clock.elapsed(); }
    bool isAway(const TQSimDevice &device) const { return device.down || device.busyUntil > now(); }

private:
    bool linkStillValid(const TQSimDevice &device) const;
    const TQSimNetwork *findOnAir(const TQSimDevice &seeker, const QString &ssid,
                                  const TQSimDevice **owner) const;

    QString m_password = QStringLiteral("lumbrake");
    QList<TQSimNetwork> m_environment;
    TQSimVersionInfo m_version;
    std::vector<std::unique_ptr<TQSimDevice>> m_devices;
    QElapsedTimer m_clock;
};
