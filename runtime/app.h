#pragma once

#include "core/text.h"
#include "device/versioncheckdata.h"

#include <QMutex>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

class TQServer;
class TQDeliveryRetrier;
class TQMainWindowToolController;

// The application core of one run: the start-up sequence that brings the
// system from launch to running (role, receive-only box, device network,
// routes, box catalogue, chat store, first-start questions, sharing server,
// discovery, monitors), the monitor loop, and the orderly end.
//
// initialize() runs on the start-up thread; the monitor loop on a thread
// this object owns. finish() may come from any thread (a signal handler's
// main-loop slot, a quit command, the device monitor); every pause of the
// start-up, the monitors and a running network change ends early once it
// has been called.
class TQApp
{
public:
    TQApp();
    ~TQApp();
    TQApp(const TQApp &) = delete;
    TQApp &operator=(const TQApp &) = delete;

    // The start-up sequence: true when the system is running, false when
    // it must quit (the reason has been shown and logged).
    bool initialize();

    // Orderly end: the finished flag, the sharing server stopped, fetched
    // copies removed, a running network change and the monitor thread
    // waited for. Safe to call more than once and from the monitor thread.
    bool finish();

    // The monitor loop (the body of the monitor thread).
    void appMonitor();

    bool initialized() const { return m_initialized; }
    bool finished() const;
    // The port the sharing server listens on (0 before it started).
    int serverPort() const;
    TQMainWindowToolController *toolController() const { return m_toolController.get(); }

    // The failure rows of the start-up: 1 service not running, 2 several
    // devices, 3 no wireless interface, 4 device not found, 5 an exception
    // (its reason as informative text).
    static void showFailure(int row, const TQText &informativeText = {});

    // "Remove the device and quit" up to the end of the run: the terminating
    // flag holds the monitors while, in the server role, velmorad ejects the
    // device (its disappearance is no reason to alert). True when the run
    // may end (the user was told the device can be removed). After a failed
    // eject the user is told why, the flag is cleared so the monitors go on
    // watching the device that stays, and the answer is false.
    //
    // In two halves, so that a window waits for velmorad off its thread:
    // ejectDevice() sets the flag and asks velmorad (blocking, any thread);
    // ejectAnswered() tells the user and answers whether the run may end.
    struct EjectResult
    {
        bool asked = false; // false: no device of ours to eject
        int status = 0;
        QString bsdName;
        QString reason;
    };
    static EjectResult ejectDevice();
    static bool ejectAnswered(const EjectResult &result);
    static bool ejectDeviceToQuit() { return ejectAnswered(ejectDevice()); }

    // The software update check: silent unless a newer version is reported.
    static void checkNewVersion();
    // Its halves: the question to the update-check service (blocking, any
    // thread; a record only when a newer version is reported) and telling
    // the user of it.
    static std::optional<TQVersionCheckData> newerVersion();
    static void showNewerVersion(const TQVersionCheckData &record);
    // Whether a reported version is newer than this software (1.2).
    static bool isNewerVersion(const QString &latestVersion);

    // Milliseconds since 1601-01-01 UTC, the first-start user id.
    static qint64 userIdNow();

private:
    bool runSequence();
    bool searchDevice();
    void prepareReceiveBox();
    bool findDeviceNetwork();
    void readDeviceNetwork();
    bool correctEasyNetwork();
    void readMode();
    void openCatalogue();
    void firstStart();
    void startServer();
    void startMonitor();

    mutable QMutex m_lock; // guards m_server and the monitor thread handle
    std::unique_ptr<TQServer> m_server;
    std::unique_ptr<TQMainWindowToolController> m_toolController;
    std::thread m_monitorThread;
    std::unique_ptr<TQDeliveryRetrier> m_retrier; // under m_lock
    std::atomic<bool> m_initialized{false};
    std::atomic<bool> m_finishing{false};
};
