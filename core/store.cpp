/*
 * Keeps settings, Wi-Fi networks, chat messages and the outbox with its deliveries in one SQLite
 * file, while pass phrases go to the credential storage. managedObjectContext() settles the
 * folder, open() tries the file and replaces a damaged one once, and openFile() prepares the
 * connection, the tables and the clear-text migration before a store is handed out. From then on
 * rows are read through run() and changed through write(), which can also report the new row's id;
 * exec() serves statements without bound values. All three take the same recursive lock, so
 * insertOutbox() can hold it over a whole transaction and still call them. Each fetch empties its
 * output first, so finding nothing is a true answer with an empty result.
 */
#include "core/store.h"

#include "core/alert.h"
#include "core/config.h"
#include "core/credentials.h"
#include "core/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <sqlite3.h>

namespace {

// 1: settings, networks, messages. 2: the outbox and its deliveries.
constexpr int schemaVersion = 2;

// Text columns only: every attribute of the three entities is a string.
const char *const schema = R"sql(
CREATE TABLE IF NOT EXISTS UserSetting (
  id INTEGER PRIMARY KEY, key TEXT, value TEXT);
CREATE INDEX IF NOT EXISTS UserSettingKey ON UserSetting(key);
CREATE TABLE IF NOT EXISTS WLanConnection (
  id INTEGER PRIMARY KEY, ssid TEXT, password TEXT);
CREATE INDEX IF NOT EXISTS WLanConnectionSsid ON WLanConnection(ssid);
CREATE TABLE IF NOT EXISTS ChatMsg (
  id INTEGER PRIMARY KEY, ymd TEXT, fromPersonId TEXT, fromPersonName TEXT,
  toPersonId TEXT, toPersonName TEXT, text TEXT, sendDate TEXT);
CREATE INDEX IF NOT EXISTS ChatMsgYmd ON ChatMsg(ymd);
)sql";

// Version 2. Added by CREATE ... IF NOT EXISTS, so a file of version 1 is
// upgraded in place and keeps everything it held.
const char *const schemaOutbox = R"sql(
CREATE TABLE IF NOT EXISTS Outbox (
  id INTEGER PRIMARY KEY, kind TEXT NOT NULL, chatMsgId INTEGER, fromPersonIp TEXT,
  toPersonIps TEXT, files TEXT, text TEXT, sendDate TEXT, createdAt TEXT);
CREATE INDEX IF NOT EXISTS ChatMsgSent ON ChatMsg(fromPersonId, sendDate);
CREATE INDEX IF NOT EXISTS OutboxChatMsg ON Outbox(chatMsgId);
CREATE TABLE IF NOT EXISTS Delivery (
  id INTEGER PRIMARY KEY, outboxId INTEGER NOT NULL REFERENCES Outbox(id), memberId TEXT,
  memberName TEXT, memberIp TEXT, item TEXT, state TEXT NOT NULL, changedAt TEXT, error TEXT,
  tries INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS DeliveryState ON Delivery(state);
CREATE INDEX IF NOT EXISTS DeliveryOutbox ON Delivery(outboxId);
)sql";

const QString keptAsideSuffix = QStringLiteral(".damaged-");

// The columns every ChatMsg query selects, in the order chatMsgOf reads them.
#define VELMORA_CHATMSG_COLUMNS \
    "SELECT id, ymd, fromPersonId, fromPersonName, toPersonId, toPersonName, text, sendDate FROM ChatMsg"

// An SQL NULL becomes a null QString and an empty text a non-null one, so a caller can still tell
// them apart.
QString columnText(sqlite3_stmt *st, int column)
{
    const void *p = sqlite3_column_text16(st, column);
    if (!p)
        return QString();
    // The byte count must be asked after sqlite3_column_text16(), which converts the value to
    // UTF-16; it then counts that form. Two bytes make one code unit: "ok" gives 4 bytes and so a
    // length of 2.
    return QString::fromUtf16(static_cast<const char16_t *>(p),
                              sqlite3_column_bytes16(st, column) / 2);
}

// Fills the object by position, so the column list of VELMORA_CHATMSG_COLUMNS, the indexes here
// and the field order of TQChatMsgObject must change together.
TQChatMsgObject chatMsgOf(sqlite3_stmt *st)
{
    return {sqlite3_column_int64(st, 0), columnText(st, 1), columnText(st, 2), columnText(st, 3),
            columnText(st, 4), columnText(st, 5), columnText(st, 6), columnText(st, 7)};
}

// Binds the values in list order to ?1, ?2 and so on; SQLite counts parameters from 1, hence i +
// 1. Only int and qint64 are bound as integers. Whatever else is not null goes in as text, so a
// new value type needs its own branch if it must keep its SQL type.
void bindAll(sqlite3_stmt *st, const QList<QVariant> &binds)
{
    for (int i = 0; i < binds.size(); ++i) {
        const QVariant &v = binds[i];
        if (v.isNull())
            sqlite3_bind_null(st, i + 1);
        else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            sqlite3_bind_int64(st, i + 1, v.toLongLong());
        else {
            const QString s = v.toString();
            // The length is in bytes, two for each UTF-16 unit, so three units give 6.
            // SQLITE_TRANSIENT makes SQLite take its own copy, which it needs because s is gone
            // before the statement is stepped.
            sqlite3_bind_text16(st, i + 1, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
        }
    }
}

// Tells a foreign file from a database by the 16-byte header: 15 characters and the closing NUL,
// which is why the length is given explicitly. An empty file passes, since SQLite treats it as a
// new database; a file of 1 to 15 bytes does not.
bool startsLikeDatabase(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return true; // let SQLite report what is wrong with it
    const QByteArray head = f.read(16);
    return head.isEmpty() || head == QByteArray("SQLite format 3\0", 16);
}

// Renames the file and its journal files aside so that nothing of the
// user's data is overwritten; the kept path or empty on failure.
QString setAside(const QString &path)
{
    const QString kept = path + keptAsideSuffix
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
    // QFile::rename() refuses to overwrite an existing target, so an earlier kept file cannot be
    // lost. The main file goes first: if it cannot be moved, the journals stay beside it and the
    // set is not torn apart.
    if (!QFile::rename(path, kept))
        return QString();
    // The journals take the kept file's new name, so they still belong to it and the fresh
    // database does not start next to a foreign WAL. A failure here is not reported; the main file
    // has already been kept.
    for (const char *extra : {"-wal", "-shm"}) {
        const QString from = path + QLatin1String(extra);
        if (QFile::exists(from))
            QFile::rename(from, kept + QLatin1String(extra));
    }
    return kept;
}

} // namespace

TQStore::~TQStore()
{
    // m_db is null when openFile() turned the file down before opening it. It can be set even
    // after a failed open, because SQLite usually hands out a handle to carry the error, and that
    // handle must be closed too.
    if (m_db)
        sqlite3_close_v2(m_db);
}

QString TQStore::applicationFilesDirectory()
{
    const QString given = TQConfig::string(TQConfig::DataDir);
    if (!given.isEmpty())
        return given;
    // An empty DataDir counts as not set. The folder is only named here; managedObjectContext()
    // creates it.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/com.velmora.Velmora");
}

void TQStore::presentError(const TQStoreError &error)
{
    // The four values are passed in one arg() call, which replaces the markers in a single pass.
    // With chained calls, a "%2" inside a path or a reason would be taken for a marker.
    TQLog::error(QStringLiteral("%1 (%2 %3) %4")
                     .arg(error.description, error.domain, QString::number(error.code),
                          error.failureReason));
    TQAlert::error(QT_TRANSLATE_NOOP("core", "エラー"), error.description, QString(), QString(), QString(),
                   error.failureReason);
}

// error.code doubles as the progress flag: 0 means the folder is usable and the file may be
// opened. When anything fails the user sees two messages, first the particular cause (for example
// 513 for a folder that could not be made) and then the general 9999.
std::shared_ptr<TQStore> TQStore::managedObjectContext()
{
    const QString dir = applicationFilesDirectory();
    const QFileInfo info(dir);
    TQStoreError error;
    error.domain = QLatin1String(ErrorDomain);
    std::shared_ptr<TQStore> store;
    if (!info.exists()) {
        if (!QDir().mkpath(dir)) {
            error.code = 513;
            error.description = QStringLiteral("The folder for application data could not be created (%1).").arg(dir);
            presentError(error);
        }
    } else if (!info.isDir()) {
        error.code = 101;
        error.description =
            QStringLiteral("Expected a folder to store application data, found a file (%1).").arg(dir);
        presentError(error);
    }
    if (error.code == 0) {
        QString kept;
        // A store can come back together with a non-empty kept. That is a success with lost
        // contents, so the user is told where the old file went and the new store is still
        // returned.
        store = open(dir + u'/' + QLatin1String(FileName), error, &kept);
        if (!store)
            presentError(error);
        else if (!kept.isEmpty())
            presentError({QLatin1String(ErrorDomain), 259,
                          QStringLiteral("The data file was damaged and has been kept as %1.").arg(kept),
                          QStringLiteral("Settings, saved networks and messages start afresh.")});
    }
    if (!store) {
        presentError({QLatin1String(ErrorDomain), 9999, QStringLiteral("Failed to initialize the store"),
                      QStringLiteral("There was an error building up the data file.")});
        return nullptr;
    }
    return store;
}

// Makes at most two attempts. A damaged file is moved aside and a new store is tried at the same
// path; if that fails as well, the result is code 256 with the second attempt's reason, and
// keptAside still names the moved file. A file that fails for another reason, such as missing
// permission, is left where it is.
std::shared_ptr<TQStore> TQStore::open(const QString &filePath, TQStoreError &error, QString *keptAside)
{
    error.domain = QLatin1String(ErrorDomain);
    // The constructor is private, so std::make_shared could not reach it; a member function can
    // use new.
    std::shared_ptr<TQStore> store(new TQStore);
    QString message;
    bool damaged = false;
    if (store->openFile(filePath, message, damaged))
        return store;
    // Closes the connection before the file is renamed, so that SQLite does not go on working with
    // a file whose name has changed.
    store.reset();
    if (damaged) {
        const QString kept = setAside(filePath);
        if (kept.isEmpty()) {
            error.code = 259;
            error.description = QStringLiteral("The data file %1 is damaged and could not be moved aside.").arg(filePath);
            error.failureReason = message;
            return nullptr;
        }
        TQLog::error(QStringLiteral("store file %1 damaged (%2), kept as %3").arg(filePath, message, kept));
        if (keptAside)
            *keptAside = kept;
        store.reset(new TQStore);
        if (store->openFile(filePath, message, damaged))
            return store;
        store.reset();
    }
    error.code = 256;
    error.description = QStringLiteral("The data file %1 could not be opened.").arg(filePath);
    error.failureReason = message;
    return nullptr;
}

// Damage is reported separately from failure because open() renames the file only for damage. Each
// early return may leave m_db open; the destructor closes it when open() drops the store.
bool TQStore::openFile(const QString &filePath, QString &error, bool &damaged)
{
    m_filePath = filePath;
    // A path with no file is not damage: isFile() is false and SQLite creates the database below.
    damaged = QFileInfo(filePath).isFile() && !startsLikeDatabase(filePath);
    if (damaged) {
        error = QStringLiteral("not a data file");
        return false;
    }
    // FULLMUTEX lets several threads use the one connection. m_lock is still needed above it, to
    // keep a statement together with its error text or its inserted id.
    const int rc = sqlite3_open_v2(QFile::encodeName(filePath).constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        error = m_db ? sqliteError() : QString::fromUtf8(sqlite3_errstr(rc));
        return false;
    }
    // When another connection holds the file, SQLite retries for up to 5000 ms before it answers
    // that the database is busy.
    sqlite3_busy_timeout(m_db, 5000);
    sqlite3_extended_result_codes(m_db, 1);
    QString check;
    // The chain stops at the first failure, so error holds that statement's text. quick_check
    // answers with the single row "ok" or with a row for each problem, of which the first is kept.
    const bool opened = exec("PRAGMA journal_mode=WAL", &error)
                        && exec("PRAGMA synchronous=FULL", &error)
                        && exec("PRAGMA secure_delete=ON", &error)
                        && run("PRAGMA quick_check", {}, [&](sqlite3_stmt *st) {
                               if (check.isEmpty())
                                   check = columnText(st, 0);
                           }, &error);
    if (!opened || check != QLatin1String("ok")) {
        // Extended codes are on, so the low byte is cut out to compare with the primary codes:
        // 779, a corrupt index, is 3 * 256 + 11 and becomes 11, SQLITE_CORRUPT. A busy or
        // unreadable file matches neither code and is therefore not moved aside.
        const int code = sqlite3_errcode(m_db) & 0xff;
        damaged = code == SQLITE_NOTADB || code == SQLITE_CORRUPT || (opened && check != QLatin1String("ok"));
        // The check ran without an SQL error but found a fault, so the reason is its row and not
        // SQLite's message.
        if (opened)
            error = check;
        return false;
    }
    int version = 0;
    // A new file reports 0, so it is stamped below just like a file of version 1.
    run("PRAGMA user_version", {}, [&](sqlite3_stmt *st) { version = sqlite3_column_int(st, 0); }, nullptr);
    // Both scripts run at every open whatever the version is, and IF NOT EXISTS turns them into
    // no-ops on a complete file. A later change that alters an existing table would need its own
    // step chosen by version.
    if (!exec(schema, &error) || !exec(schemaOutbox, &error))
        return false;
    // A higher number is left alone, so a newer file is not marked down. The result is not needed:
    // if the stamp fails, the next open reads the old number and tries again.
    if (version < schemaVersion)
        exec(QStringLiteral("PRAGMA user_version=%1").arg(schemaVersion).toUtf8().constData(), nullptr);
    // Has to follow the schema, because it queries UserSetting and WLanConnection.
    migrateSecrets();
    return true;
}

QString TQStore::sqliteError() const
{
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}

bool TQStore::exec(const char *sql, QString *error)
{
    QMutexLocker l(&m_lock);
    char *message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    if (error)
        *error = QString::fromUtf8(message ? message : "unknown error");
    // SQLite allocated the message, so it must be released with sqlite3_free(), also when the
    // caller wants no text. A null pointer is allowed.
    sqlite3_free(message);
    return false;
}

// Prepares, binds and steps one statement, handing each row to reader while the lock is held. A
// reader must copy what it needs, since the column data ends with the row. If a later step fails,
// the rows before it have already been delivered, so the output of a call that answered false may
// be partial.
bool TQStore::run(const char *sql, const QList<QVariant> &binds, const RowReader &reader, QString *error)
{
    QMutexLocker l(&m_lock);
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK) {
        if (error)
            *error = sqliteError();
        return false;
    }
    bindAll(st, binds);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        if (reader)
            reader(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        if (error)
            *error = sqliteError();
        return false;
    }
    return true;
}

// Success means that the statement ran, not that a row matched: an UPDATE or DELETE with an
// unknown id also answers true.
bool TQStore::write(const char *sql, const QList<QVariant> &binds, qint64 *insertedId, QString *error)
{
    QMutexLocker l(&m_lock);
    if (m_failWrites) {
        if (error)
            *error = QStringLiteral("database or disk is full");
        return false;
    }
    if (!run(sql, binds, {}, error))
        return false;
    // SQLite keeps the last row id per connection, and all threads share this one. The lock taken
    // above spans the insert and this read, so another thread's insert cannot slip in between;
    // run() locks again inside it, which the recursive mutex allows.
    if (insertedId)
        *insertedId = sqlite3_last_insert_rowid(m_db);
    return true;
}

// --- UserSetting --------------------------------------------------------

bool TQStore::fetchUserSettings(const QString &key, QList<TQUserSettingObject> &out, QString *error)
{
    out.clear();
    // The index on key is not unique, so several rows may share a key; they come lowest id first.
    return run("SELECT id, key, value FROM UserSetting WHERE key = ?1 ORDER BY id", {key},
               [&](sqlite3_stmt *st) {
                   out.append({sqlite3_column_int64(st, 0), columnText(st, 1), columnText(st, 2)});
               },
               error);
}

bool TQStore::insertUserSetting(TQUserSettingObject &object, QString *error)
{
    return write("INSERT INTO UserSetting (key, value) VALUES (?1, ?2)", {object.key, object.value},
                 &object.id, error);
}

bool TQStore::updateUserSetting(const TQUserSettingObject &object, QString *error)
{
    return write("UPDATE UserSetting SET key = ?1, value = ?2 WHERE id = ?3",
                 {object.key, object.value, object.id}, nullptr, error);
}

bool TQStore::removeUserSetting(qint64 id, QString *error)
{
    return write("DELETE FROM UserSetting WHERE id = ?1", {id}, nullptr, error);
}

// --- WLanConnection -----------------------------------------------------

QString TQStore::wlanCredentialKey(const QString &ssid)
{
    return QStringLiteral("WLanConnection/") + ssid;
}

// Works in two stages: the rows are collected under the lock, then the pass phrases are looked up
// after run() has released it.
bool TQStore::fetchWLanConnections(const std::optional<QString> &ssid, QList<TQWLanConnectionObject> &out,
                                   QString *error)
{
    out.clear();
    QList<std::pair<TQWLanConnectionObject, QString>> rows; // object, clear text left by an older store
    const RowReader reader = [&](sqlite3_stmt *st) {
        rows.append({{sqlite3_column_int64(st, 0), columnText(st, 1), QString()}, columnText(st, 2)});
    };
    const bool ok = ssid ? run("SELECT id, ssid, password FROM WLanConnection WHERE ssid = ?1 ORDER BY id",
                               {*ssid}, reader, error)
                         : run("SELECT id, ssid, password FROM WLanConnection ORDER BY id", {}, reader, error);
    if (!ok)
        return false;
    // The keychain is asked outside the store's lock: it may wait for the
    // user to unlock the keyring.
    for (auto &[object, clearText] : rows) {
        // The credential storage wins. The text of the row counts only when nothing is stored
        // there, as when migrateSecrets() could not move it; without this fallback such a network
        // would lose its pass phrase.
        object.password = TQCredentials::value(wlanCredentialKey(object.ssid)).value_or(clearText);
        TQLog::addSecret(object.password);
        out.append(object);
    }
    return true;
}

bool TQStore::writeWLanSecret(const QString &oldSsid, const QString &ssid, const QString &password,
                              QString *error)
{
    // A null oldSsid means there is no earlier name, as on insert. After a rename the entry under
    // the old name goes; with an unchanged name the write below simply replaces the value under
    // the same key.
    if (!oldSsid.isNull() && oldSsid != ssid)
        TQCredentials::remove(wlanCredentialKey(oldSsid));
    TQCredentials::write(wlanCredentialKey(ssid), password);
    return true;
}

bool TQStore::insertWLanConnection(TQWLanConnectionObject &object, QString *error)
{
    // The row holds the name only; the pass phrase goes to the keychain (or
    // this run's memory), never into the file.
    if (!write("INSERT INTO WLanConnection (ssid, password) VALUES (?1, '')", {object.ssid}, &object.id, error))
        return false;
    return writeWLanSecret(QString(), object.ssid, object.password, error);
}

bool TQStore::updateWLanConnection(const TQWLanConnectionObject &object, QString *error)
{
    QString oldSsid;
    // The old name must be read before the UPDATE overwrites it, since it is the only way to the
    // old credential key. If either statement fails, the credential storage has not been touched.
    if (!run("SELECT ssid FROM WLanConnection WHERE id = ?1", {object.id},
             [&](sqlite3_stmt *st) { oldSsid = columnText(st, 0); }, error))
        return false;
    if (!write("UPDATE WLanConnection SET ssid = ?1, password = '' WHERE id = ?2", {object.ssid, object.id},
               nullptr, error))
        return false;
    return writeWLanSecret(oldSsid, object.ssid, object.password, error);
}

// --- ChatMsg ------------------------------------------------------------

bool TQStore::fetchChatMsgs(const std::optional<QString> &ymd, QList<TQChatMsgObject> &out, QString *error)
{
    out.clear();
    const RowReader reader = [&](sqlite3_stmt *st) { out.append(chatMsgOf(st)); };
    // An empty string is still a filter, matching records whose ymd is empty; only an absent value
    // selects all of them.
    if (ymd)
        return run(VELMORA_CHATMSG_COLUMNS " WHERE ymd = ?1 ORDER BY id", {*ymd}, reader, error);
    return run(VELMORA_CHATMSG_COLUMNS " ORDER BY id", {}, reader, error);
}

bool TQStore::insertChatMsg(TQChatMsgObject &object, QString *error)
{
    return write("INSERT INTO ChatMsg (ymd, fromPersonId, fromPersonName, toPersonId, toPersonName, text, "
                 "sendDate) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                 {object.ymd, object.fromPersonId, object.fromPersonName, object.toPersonId,
                  object.toPersonName, object.text, object.sendDate},
                 &object.id, error);
}

bool TQStore::fetchChatMsgsSent(const QString &fromPersonId, const QString &sendDate, QList<TQChatMsgObject> &out,
                                QString *error)
{
    out.clear();
    return run(VELMORA_CHATMSG_COLUMNS " WHERE fromPersonId = ?1 AND sendDate = ?2 ORDER BY id",
               {fromPersonId, sendDate}, [&](sqlite3_stmt *st) { out.append(chatMsgOf(st)); }, error);
}

bool TQStore::fetchChatMsg(qint64 id, std::optional<TQChatMsgObject> &out, QString *error)
{
    out.reset();
    // The id is the primary key, so at most one row arrives. An unknown id answers true with out
    // left empty.
    return run(VELMORA_CHATMSG_COLUMNS " WHERE id = ?1", {id}, [&](sqlite3_stmt *st) { out = chatMsgOf(st); }, error);
}

// --- Outbox and Delivery ------------------------------------------------

namespace {

// readDelivery() reads by index, so this order is binding for it and for the separate column list
// in fetchDeliveriesOfChatMsg().
const char *const deliveryColumns =
    "SELECT id, outboxId, memberId, memberName, memberIp, item, state, changedAt, error, tries FROM Delivery";

TQDeliveryObject readDelivery(sqlite3_stmt *st)
{
    TQDeliveryObject d;
    d.id = sqlite3_column_int64(st, 0);
    d.outboxId = sqlite3_column_int64(st, 1);
    d.memberId = columnText(st, 2);
    d.memberName = columnText(st, 3);
    d.memberIp = columnText(st, 4);
    d.item = columnText(st, 5);
    d.state = columnText(st, 6);
    d.changedAt = columnText(st, 7);
    d.error = columnText(st, 8);
    d.tries = sqlite3_column_int64(st, 9);
    return d;
}

} // namespace

bool TQStore::insertOutbox(TQOutboxObject &object, QList<TQDeliveryObject> &deliveries, QString *error)
{
    // Held from BEGIN to the end. All threads share the connection, so a write by another thread
    // in between would become part of this transaction and vanish with its rollback.
    QMutexLocker l(&m_lock);
    if (m_failWrites) {
        if (error)
            *error = QStringLiteral("database or disk is full");
        return false;
    }
    // IMMEDIATE takes SQLite's write lock at once, so a busy file shows up here, before anything
    // is inserted.
    if (!exec("BEGIN IMMEDIATE", error))
        return false;
    bool ok = write("INSERT INTO Outbox (kind, chatMsgId, fromPersonIp, toPersonIps, files, text, sendDate, "
                    "createdAt) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                    {object.kind, object.chatMsgId, object.fromPersonIp, object.toPersonIps, object.files,
                     object.text, object.sendDate, object.createdAt},
                    &object.id, error);
    for (TQDeliveryObject &d : deliveries) {
        if (!ok)
            break;
        // The entry's id exists only after its insert, so it is filled in here and replaces
        // whatever the caller had set. If the entry gets id 7, each of its deliveries is written
        // with outboxId 7.
        d.outboxId = object.id;
        ok = write("INSERT INTO Delivery (outboxId, memberId, memberName, memberIp, item, state, changedAt, "
                   "error, tries) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                   {d.outboxId, d.memberId, d.memberName, d.memberIp, d.item, d.state, d.changedAt, d.error,
                    d.tries},
                   &d.id, error);
    }
    // One failed insert undoes the entry and all its deliveries. Ids already put into object and
    // deliveries then stand for no row and must not be used. The rollback gets no error pointer,
    // so the text of the insert that failed is kept.
    if (!ok) {
        exec("ROLLBACK", nullptr);
        return false;
    }
    return exec("COMMIT", error);
}

bool TQStore::fetchOutbox(qint64 id, std::optional<TQOutboxObject> &out, QString *error)
{
    out.reset();
    return run("SELECT id, kind, chatMsgId, fromPersonIp, toPersonIps, files, text, sendDate, createdAt "
               "FROM Outbox WHERE id = ?1",
               {id},
               [&](sqlite3_stmt *st) {
                   TQOutboxObject o;
                   o.id = sqlite3_column_int64(st, 0);
                   o.kind = columnText(st, 1);
                   o.chatMsgId = sqlite3_column_int64(st, 2);
                   o.fromPersonIp = columnText(st, 3);
                   o.toPersonIps = columnText(st, 4);
                   o.files = columnText(st, 5);
                   o.text = columnText(st, 6);
                   o.sendDate = columnText(st, 7);
                   o.createdAt = columnText(st, 8);
                   out = o;
               },
               error);
}

// The two filters are independent, which gives four statements. The joined SQL is a temporary that
// lives until run() has returned, long enough because run() finishes with the text before then.
bool TQStore::fetchDeliveries(const std::optional<QString> &state, std::optional<qint64> outboxId,
                              QList<TQDeliveryObject> &out, QString *error)
{
    out.clear();
    const RowReader reader = [&](sqlite3_stmt *st) { out.append(readDelivery(st)); };
    const QByteArray base(deliveryColumns);
    if (state && outboxId)
        return run(QByteArray(base + " WHERE state = ?1 AND outboxId = ?2 ORDER BY id").constData(), {*state, *outboxId},
                   reader, error);
    if (state)
        return run(QByteArray(base + " WHERE state = ?1 ORDER BY id").constData(), {*state}, reader, error);
    if (outboxId)
        return run(QByteArray(base + " WHERE outboxId = ?1 ORDER BY id").constData(), {*outboxId}, reader, error);
    return run(QByteArray(base + " ORDER BY id").constData(), {}, reader, error);
}

bool TQStore::fetchDeliveriesOfChatMsg(qint64 chatMsgId, QList<TQDeliveryObject> &out, QString *error)
{
    out.clear();
    // Outbox has an id of its own, so the columns must carry the table alias and deliveryColumns
    // cannot be used. Several outbox entries may name the same message; the deliveries of all of
    // them are returned.
    return run("SELECT d.id, d.outboxId, d.memberId, d.memberName, d.memberIp, d.item, d.state, d.changedAt, "
               "d.error, d.tries FROM Delivery d JOIN Outbox o ON o.id = d.outboxId WHERE o.chatMsgId = ?1 "
               "ORDER BY d.id",
               {chatMsgId}, [&](sqlite3_stmt *st) { out.append(readDelivery(st)); }, error);
}

bool TQStore::updateDelivery(const TQDeliveryObject &d, QString *error)
{
    // Only what changes during delivery is written. The recipient's id and name, the item and the
    // owning entry stay as insertOutbox() stored them.
    return write("UPDATE Delivery SET memberIp = ?1, state = ?2, changedAt = ?3, error = ?4, tries = ?5 "
                 "WHERE id = ?6",
                 {d.memberIp, d.state, d.changedAt, d.error, d.tries, d.id}, nullptr, error);
}

int TQStore::schemaVersionOfFile()
{
    int version = 0;
    run("PRAGMA user_version", {}, [&](sqlite3_stmt *st) { version = sqlite3_column_int(st, 0); }, nullptr);
    return version;
}

// --- Secrets left in clear by an older store ----------------------------

void TQStore::migrateSecrets()
{
    struct Found { qint64 id; QString key; QString value; };
    QList<Found> settings;
    QList<Found> networks;
    run("SELECT id, key, value FROM UserSetting WHERE key IN ('MynetPassword', 'UserPassword') "
        "AND value IS NOT NULL",
        {}, [&](sqlite3_stmt *st) { settings.append({sqlite3_column_int64(st, 0), columnText(st, 1), columnText(st, 2)}); },
        nullptr);
    run("SELECT id, ssid, password FROM WLanConnection WHERE password IS NOT NULL AND password != ''", {},
        [&](sqlite3_stmt *st) { networks.append({sqlite3_column_int64(st, 0), columnText(st, 1), columnText(st, 2)}); },
        nullptr);
    if (settings.isEmpty() && networks.isEmpty())
        return;
    bool moved = false;
    // A secret leaves the file only once the keychain really holds it;
    // without a keychain it stays where it was rather than being lost.
    for (const Found &f : settings) {
        TQLog::addSecret(f.value);
        // An empty value holds no secret, so its row is deleted without asking the credential
        // storage.
        if (f.value.isEmpty() || TQCredentials::writePersistent(f.key, f.value))
            moved = write("DELETE FROM UserSetting WHERE id = ?1", {f.id}, nullptr, nullptr) || moved;
    }
    for (const Found &f : networks) {
        TQLog::addSecret(f.value);
        // For a network f.key holds the ssid, which is turned into the same key that
        // fetchWLanConnections() looks up. The row itself stays, with only its password emptied.
        if (TQCredentials::writePersistent(wlanCredentialKey(f.key), f.value))
            moved = write("UPDATE WLanConnection SET password = '' WHERE id = ?1", {f.id}, nullptr, nullptr)
                    || moved;
    }
    if (moved) {
        // secure_delete zeroes the freed bytes; folding the WAL back into
        // the file and truncating it leaves no old page with the secret.
        save(nullptr);
        TQLog::info(QStringLiteral("moved clear-text secrets of the store into the credential storage"));
    }
}

bool TQStore::save(QString *error)
{
    QMutexLocker l(&m_lock);
    int logFrames = 0, checkpointed = 0;
    // TRUNCATE waits for other connections within the busy timeout and fails if they keep the file
    // in use. Committed changes are then still in the WAL, so false here does not mean lost data.
    if (sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &checkpointed)
        != SQLITE_OK) {
        if (error)
            *error = sqliteError();
        return false;
    }
    return true;
}
