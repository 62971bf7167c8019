#pragma once

#include <QList>
#include <QRecursiveMutex>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

// An error of the store as the user is shown it: a domain, a code, a one-line
// description and, where there is one, the reason behind it.
struct TQStoreError
{
    QString domain;
    int code = 0;
    QString description;
    QString failureReason;
};

// One object of the entity UserSetting.
struct TQUserSettingObject
{
    qint64 id = 0;
    QString key;
    QString value;
};

// One object of the entity WLanConnection. The pass phrase is not kept in
// the file: the store's accessors read and write it in the credential
// storage, so `password` here is always the real pass phrase (empty when
// none is saved).
struct TQWLanConnectionObject
{
    qint64 id = 0;
    QString ssid;
    QString password;
};

// One object of the entity ChatMsg.
struct TQChatMsgObject
{
    qint64 id = 0;
    QString ymd;
    QString fromPersonId;
    QString fromPersonName;
    QString toPersonId;
    QString toPersonName;
    QString text;
    QString sendDate;
};

// One message or multicast this member sent, as its recipients' deliveries
// need it again: the chat message's record, the addresses and, for a
// multicast, the files (one path a line). kind: "chat" or "multicast".
struct TQOutboxObject
{
    qint64 id = 0;
    QString kind;
    qint64 chatMsgId = 0;  // the ChatMsg record (chat), 0 for a multicast
    QString fromPersonIp;
    QString toPersonIps;   // the ";" list, in the order of the record's ids
    QString files;         // multicast: the local paths, one a line
    QString text;          // multicast: the notice; chat: empty (the record has it)
    QString sendDate;      // the wire time of sending
    QString createdAt;     // ISO 8601, UTC
};

// One recipient's copy of an outbox entry: one row a member for a chat
// message; for a multicast one row a member and file plus one for the
// notice (item empty). state: delivered, waiting, failed, givenup.
struct TQDeliveryObject
{
    qint64 id = 0;
    qint64 outboxId = 0;
    QString memberId;
    QString memberName;
    QString memberIp;
    QString item;
    QString state;
    QString changedAt;     // ISO 8601, UTC, of the last change of state
    QString error;         // failed: the member's answer, as shown
    qint64 tries = 0;
};

// The persistent object store: one SQLite file holding the user settings,
// the saved Wi-Fi networks and the chat messages.
//
// One connection serves every thread; each operation holds the store's lock
// for its whole length, so a caller never sees half of another thread's
// change. Every write is its own committed transaction with the journal in
// WAL mode and synchronous=FULL: once a setter returns, the change survives
// a crash of the process or of the machine.
//
// Operations answer false (and an error text) when SQLite fails; the
// callers turn that into their "data access error".
class TQStore
{
public:
    static constexpr const char *FileName = "Velmora.storedata";
    static constexpr const char *ErrorDomain = "YOUR_ERROR_DOMAIN";

    ~TQStore();
    TQStore(const TQStore &) = delete;
    TQStore &operator=(const TQStore &) = delete;

    // The folder that holds the store file: TQConfig::DataDir when set,
    // otherwise the application identifier's folder in the user's data
    // folder (~/.local/share/com.velmora.Velmora).
    static QString applicationFilesDirectory();

    // Opens (or creates) the store in applicationFilesDirectory(). Every
    // failure is shown to the user through TQAlert and gives nullptr; the
    // application then goes on with default settings.
    static std::shared_ptr<TQStore> managedObjectContext();

    // Opens the store file at a path without showing anything; on failure
    // nullptr and the error. A file that is not a store or is damaged is
    // renamed aside (its name plus ".damaged-<time>") and a fresh store made
    // in its place; `setAside` then names the kept file.
    static std::shared_ptr<TQStore> open(const QString &filePath, TQStoreError &error,
                                         QString *setAside = nullptr);

    // Shows a store error to the user.
    static void presentError(const TQStoreError &error);

    QString filePath() const { return m_filePath; }

    // UserSetting
    bool fetchUserSettings(const QString &key, QList<TQUserSettingObject> &out, QString *error = nullptr);
    bool insertUserSetting(TQUserSettingObject &object, QString *error = nullptr);
    bool updateUserSetting(const TQUserSettingObject &object, QString *error = nullptr);
    bool removeUserSetting(qint64 id, QString *error = nullptr);

    // WLanConnection; the pass phrases go to and come from the credential
    // storage. No ssid: every entry.
    bool fetchWLanConnections(const std::optional<QString> &ssid, QList<TQWLanConnectionObject> &out,
                              QString *error = nullptr);
    bool insertWLanConnection(TQWLanConnectionObject &object, QString *error = nullptr);
    bool updateWLanConnection(const TQWLanConnectionObject &object, QString *error = nullptr);

    // ChatMsg. No ymd: every record.
    bool fetchChatMsgs(const std::optional<QString> &ymd, QList<TQChatMsgObject> &out,
                       QString *error = nullptr);
    bool insertChatMsg(TQChatMsgObject &object, QString *error = nullptr);
    // The records of one sender at one sending time (a message once more).
    bool fetchChatMsgsSent(const QString &fromPersonId, const QString &sendDate, QList<TQChatMsgObject> &out,
                           QString *error = nullptr);
    bool fetchChatMsg(qint64 id, std::optional<TQChatMsgObject> &out, QString *error = nullptr);

    // Outbox and Delivery: what this member sent and how far each copy got.
    // insertOutbox writes the entry and its deliveries in one transaction.
    bool insertOutbox(TQOutboxObject &object, QList<TQDeliveryObject> &deliveries, QString *error = nullptr);
    bool fetchOutbox(qint64 id, std::optional<TQOutboxObject> &out, QString *error = nullptr);
    // No state: every delivery; no outbox: of every entry.
    bool fetchDeliveries(const std::optional<QString> &state, std::optional<qint64> outboxId,
                         QList<TQDeliveryObject> &out, QString *error = nullptr);
    bool updateDelivery(const TQDeliveryObject &object, QString *error = nullptr);
    // The deliveries of the outbox entries that belong to one chat message.
    bool fetchDeliveriesOfChatMsg(qint64 chatMsgId, QList<TQDeliveryObject> &out, QString *error = nullptr);
    // The schema version of the open file.
    int schemaVersionOfFile();

    // Moves every clear-text secret that an older store kept in the file
    // into the credential storage and wipes it from the file. Runs when the
    // store opens; safe to run again.
    void migrateSecrets();

    // Makes the file self-contained (WAL folded in). Nothing is ever
    // pending, so this is only tidying before the process ends.
    bool save(QString *error = nullptr);

    // The key under which a saved network's pass phrase is kept.
    static QString wlanCredentialKey(const QString &ssid);

    // Tests: makes the next write fail as a full disk would.
    void failWritesForTesting(bool on) { m_failWrites = on; }

private:
    TQStore() = default;

    using Binder = std::function<void(sqlite3_stmt *)>;
    using RowReader = std::function<void(sqlite3_stmt *)>;

    bool openFile(const QString &filePath, QString &error, bool &damaged);
    bool exec(const char *sql, QString *error);
    bool run(const char *sql, const QList<QVariant> &binds, const RowReader &reader, QString *error);
    bool write(const char *sql, const QList<QVariant> &binds, qint64 *insertedId, QString *error);
    bool writeWLanSecret(const QString &oldSsid, const QString &ssid, const QString &password,
                         QString *error);
    QString sqliteError() const;

    QRecursiveMutex m_lock;
    sqlite3 *m_db = nullptr;
    QString m_filePath;
    bool m_failWrites = false;
};
