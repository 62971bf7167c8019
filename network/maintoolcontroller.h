#pragma once

#include "core/kinds.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

class TQSsidInfo;

// The tool menu and the connection button of the main window: the rules
// that enable the tool commands, and the connection procedure that moves
// this computer and its device between the easy-connection network, the
// own network, another network and offline.
//
// The procedure and the button animation run on two threads that this
// controller owns; it joins them before a new change and when it is
// destroyed. A change stops at its next pause once the application is
// finishing.
class TQMainWindowToolController
{
public:
    // The tool commands whose enabling is decided here.
    enum class Command {
        NetworkSetting,
        SelectPublishBox,
        MessageOn,
        MessageOff,
        DataMulticast,
        ConfirmFreeSpace,
        FormatDisk,
        Other,
    };

    TQMainWindowToolController() = default;
    ~TQMainWindowToolController();
    TQMainWindowToolController(const TQMainWindowToolController &) = delete;
    TQMainWindowToolController &operator=(const TQMainWindowToolController &) = delete;

    // Enabling rules: nothing while a change runs ("connecting"), otherwise
    // the command's own rule; commands not named here are enabled.
    static bool validateUserInterfaceItem(Command command);
    static bool canSelectPublishBox();
    static bool canMessage();
    static bool canDataMulticast();
    static bool canConfirmFreeSpace();
    static bool canFormatDisk();

    // The network setting command: the target selection dialog, then the
    // procedure. Nothing happens while a change runs.
    void networkSetting();

    // Starts a change (on any thread); the procedure runs in the background.
    void beginConnectProc(const QString &ssid, const QString &password,
                          std::shared_ptr<TQSsidInfo> ssidInfo, TQConnectionMode connectionMode);
    // Blocks until the running change (and its button animation) has ended.
    void waitForConnectProc();

    // The steps, public for the access-point monitor and for tests.
    void connectProc();
    void connectButtonRefresh();
    bool connectToAp(const QString &name);
    bool connectToApBySsidInfo(const TQSsidInfo &ssidInfo);
    bool isScApAvailable();
    bool canConnectToZuvoMachine();
    bool waitCanConnectToZuvoMachine();

    // The target of the change being run (or last run); no mode before
    // the first change.
    QString ssid() const;
    QString password() const;
    std::optional<TQConnectionMode> connectionMode() const;

    // The device-run networks' records.
    static QList<std::shared_ptr<TQSsidInfo>> easyNetworkSsids();
    static QList<std::shared_ptr<TQSsidInfo>> ownNetworkSsids(const QString &name, const QString &password,
                                                              int channel);

private:
    bool runProcedure();
    bool easyConnection(bool radioWasOff);
    bool otherNetwork();
    bool ownNetwork();
    void settle();
    bool setDeviceMode(int mode, const QString &failure);
    void joinThreads();

    mutable QMutex m_lock;
    QString m_ssid;
    QString m_password;
    std::shared_ptr<TQSsidInfo> m_connectToSsidInfo;
    std::optional<TQConnectionMode> m_connectionMode;
    std::thread m_procThread;
    std::thread m_buttonThread;
};
