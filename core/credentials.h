#pragma once

#include <QString>
#include <optional>

// The protected credential storage (the desktop's Secret Service through
// QtKeychain) for pass phrases and passwords, under the service
// "com.velmora.Velmora".
//
// The calls block and may come from any thread: the keychain's jobs run one
// at a time on a thread of this class, whose event loop delivers their
// answers, and the caller waits for its job.
//
// When the storage cannot be reached, a secret that is set is kept in memory
// for this run only and the user is told so once; nothing is ever written in
// clear text instead. Every secret read or written is registered with
// TQLog::addSecret so that no log line shows it.
class TQCredentials
{
public:
    // TQConfig name of the keychain service (tests give each run its own).
    static constexpr const char *ServiceSetting = "CREDENTIAL_SERVICE";

    enum class Where { Keychain, Memory };

    struct ReadResult
    {
        bool ok = false;                // the storage answered (found or not)
        std::optional<QString> value;   // none: nothing stored under the key
        QString error;                  // when !ok
    };

    static ReadResult read(const QString &key);
    // Where the secret ended up (an empty text is stored as such).
    static Where write(const QString &key, const QString &value);
    // Stores only in the credential storage (no memory fallback); false
    // when it could not. Used when moving a clear-text secret out of a file,
    // which must stay where it is unless it really reached the storage.
    static bool writePersistent(const QString &key, const QString &value, QString *error = nullptr);
    static bool remove(const QString &key);

    // Value: the credential storage first, then this run's memory.
    static std::optional<QString> value(const QString &key);

    // The password of the device's CGI programs: VELMORA_DEVICE_PASSWORD or
    // TQConfig "DEVICE_PASSWORD" when given, else the one saved in the
    // credential storage, else the factory default.
    static QString devicePassword();
    static Where setDevicePassword(const QString &password);
    static constexpr const char *DevicePasswordKey = "DevicePassword";

    // Stops the keychain thread (at exit; the next call starts it again).
    static void shutdown();

    // Tests: forget the in-memory secrets and the "told once" flag.
    static void resetForTesting();
};
