#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Process settings that point the program at the outside world. Each has
// the production value as its default and can be changed by an environment
// variable (VELMORA_<NAME>) or, with higher priority, by set() — which is
// what command-line options and tests use.
//
// These are not the user's settings (those live in the settings store);
// they exist so that tests and the demo reach emulators without code paths
// of their own.
class TQConfig
{
public:
    // Names, each read from VELMORA_<NAME> when not set().
    static constexpr const char *SharingPort = "SHARING_PORT";       // 10101
    static constexpr const char *BindAddress = "BIND_ADDRESS";       // 0.0.0.0
    static constexpr const char *DeviceHttpPort = "DEVICE_HTTP_PORT"; // 80
    static constexpr const char *UpdateCheckHost = "UPDATE_HOST";
    static constexpr const char *HostAddresses = "HOST_ADDRESSES";   // empty: real interfaces
    static constexpr const char *DaemonBus = "DAEMON_BUS";           // "system", "session" or an address
    static constexpr const char *WifiBackend = "WIFI_BACKEND";       // "networkmanager" or "sim:<file>"
    // Wi-Fi (NetworkManager backend).
    static constexpr const char *WifiBus = "WIFI_BUS";               // "system", "session" or an address
    static constexpr const char *WifiScanTimeout = "WIFI_SCAN_TIMEOUT"; // milliseconds, 15000
    static constexpr const char *WifiJoinTimeout = "WIFI_JOIN_TIMEOUT"; // milliseconds, 45000
    static constexpr const char *DataDir = "DATA_DIR";               // empty: XDG data folder
    static constexpr const char *DeviceWaitScale = "DEVICE_WAIT_SCALE"; // 1.0
    // Device HTTP client.
    static constexpr const char *DevicePassword = "DEVICE_PASSWORD";        // empty: the keychain's, else the factory one
    static constexpr const char *DeviceTimeoutScale = "DEVICE_TIMEOUT_SCALE"; // 1.0
    // Sharing protocol: scales its time limits (connect, receive, send).
    static constexpr const char *ProtocolTimeoutScale = "PROTOCOL_TIMEOUT_SCALE"; // 1.0
    // Sharing protocol: the whole of a listing, a search or a folder count, in
    // milliseconds before the scale above.
    static constexpr const char *ReplyTimeLimit = "REPLY_TIME_LIMIT_MS"; // 120000
    // boxes: the folder that holds the per-user scratch folder for fetched files.
    static constexpr const char *ScratchDir = "SCRATCH_DIR";         // /var/tmp
    // app: the length of one pass of the monitor loop (tests shorten it).
    static constexpr const char *MonitorTick = "MONITOR_TICK_MS";    // 1000
    // How long a message or multicast waits for a member that is away
    // before it is given up, and the first pause between its tries (the
    // pauses double up to 32 times that).
    static constexpr const char *DeliveryWaitDays = "DELIVERY_WAIT_DAYS"; // 7
    static constexpr const char *DeliveryRetryMs = "DELIVERY_RETRY_MS";   // 30000
    // ui: how often the focused pane lists its member's folder again (the
    // sharing protocol tells no changes); 0 turns it off.
    static constexpr const char *FolderRecheckMs = "FOLDER_RECHECK_MS";   // 5000

    static QString string(const char *name, const QString &fallback = {});
    static int integer(const char *name, int fallback);
    static double real(const char *name, double fallback);
    static QStringList list(const char *name); // comma-separated

    static void set(const char *name, const QString &value);
    static void unset(const char *name);
    static void clear(); // drops every set() value

    static int sharingPort() { return integer(SharingPort, 10101); }
    static QString bindAddress() { return string(BindAddress, QStringLiteral("0.0.0.0")); }
    static int deviceHttpPort() { return integer(DeviceHttpPort, 80); }
    static double deviceWaitScale() { return real(DeviceWaitScale, 1.0); }
    // Device HTTP client.
    static double deviceTimeoutScale() { return real(DeviceTimeoutScale, 1.0); }
    // A protocol time limit in milliseconds, scaled (at least 1 ms).
    static int protocolTimeoutMs(int defaultMs);
    // "host" or "host:port" of the software update-check service.
    static QString updateCheckHost() { return string(UpdateCheckHost, QStringLiteral("update.velmora.example")); }
    static int monitorTickMs() { return integer(MonitorTick, 1000); }
    static double deliveryWaitDays() { return real(DeliveryWaitDays, 7.0); }
    static int deliveryRetryMs() { return integer(DeliveryRetryMs, 30000); }
    static int folderRecheckMs() { return integer(FolderRecheckMs, 5000); }
    static QString scratchDir() { return string(ScratchDir, QStringLiteral("/var/tmp")); }
};
