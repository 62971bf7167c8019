/*
 * Tests the SQLite-backed store through its file: creation, damage, upgrade, a killed process,
 * many threads and secrets that belong in the keychain. Several tests close the store by ending a
 * scope or resetting the pointer, then reopen it or read the raw bytes, so that results come from
 * disk and not from memory. Others prepare the file through SQLite directly before the store opens
 * it. Problems met while opening are read back from the alerts recorded by the sandbox's front
 * end.
 */
#include "core/credentials.h"
#include "core/globaldata.h"
#include "core/store.h"
#include "tests/support/application.h"
#include "tests/support/sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <thread>
#include <sqlite3.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A file that cannot be opened counts as empty, so the journal files may be missing.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every byte the store keeps on disk: the file and its journal files.
QByteArray storeBytes(const QString &storePath)
{
    return fileBytes(storePath) + fileBytes(storePath + QStringLiteral("-wal"))
           + fileBytes(storePath + QStringLiteral("-shm"));
}

// Looks for the text as UTF-8 and as UTF-16 in the machine's byte order, since SQLite can store
// either. size() counts 16-bit units, hence the doubling.
bool holds(const QByteArray &bytes, const QString &text)
{
    return bytes.contains(text.toUtf8())
           || bytes.contains(QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2));
}

// Writes rows straight into a store file the way an older version that
// kept secrets in clear text did.
void writeRaw(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    // A fatal assertion leaves just this helper; the calling test goes on.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char *message = nullptr;
    // SQLite leaves message null on success, and sqlite3_free accepts null.
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// Unlike the chat fixtures, this one does not open a store during set-up, because many tests first
// have to put a file or folder in place.
class StoreTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        useOwnKeychainService();
    }

    QString dataDir() const { return pathIn(QStringLiteral("data")); }
    QString storePath() const { return dataDir() + QStringLiteral("/Velmora.storedata"); }

    std::shared_ptr<TQStore> openStore() { return TQStore::managedObjectContext(); }

    QStringList alertMessages() const
    {
        QStringList out;
        for (const TQAlertRequest &a : frontEnd.alerts())
            out << a.message.source();
        return out;
    }
};

TEST_F(StoreTest, FreshStoreIsMadeInMissingFolderWithoutAlerts)
{
    auto store = openStore();
    ASSERT_TRUE(store);
    EXPECT_TRUE(QFileInfo(storePath()).isFile());
    EXPECT_TRUE(frontEnd.alerts().isEmpty());
    QList<TQUserSettingObject> settings;
    // The fetch reports success separately from the list: true with an empty list means the table
    // exists and holds nothing.
    EXPECT_TRUE(store->fetchUserSettings(QStringLiteral("UserName"), settings));
    EXPECT_TRUE(settings.isEmpty());
}

TEST_F(StoreTest, FileWhereTheFolderBelongsGivesNoStoreAndBothErrors)
{
    // A plain file at the folder's path means that the folder cannot be created.
    QFile blocker(dataDir());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    EXPECT_FALSE(openStore());
    const QStringList messages = alertMessages();
    // The specific cause is reported first, then the general failure; the test fixes that order.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0],
              QStringLiteral("Expected a folder to store application data, found a file (%1).").arg(dataDir()));
    EXPECT_EQ(messages[1], QStringLiteral("Failed to initialize the store"));
    EXPECT_EQ(frontEnd.alerts()[1].informativeText, QStringLiteral("There was an error building up the data file."));
    EXPECT_TRUE(QFileInfo(dataDir()).isFile()); // left as it was
}

TEST_F(StoreTest, DamagedOrForeignFileIsKeptAsideAndReplacedByAFreshStore)
{
    struct Case { const char *name; std::function<void(const QString &)> spoil; };
    // The first file is no database from its first byte. The second keeps a valid header, so the
    // damage shows once the pages behind it are read.
    const Case cases[] = {
        {"not a database", [](const QString &p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("<?xml version=\"1.0\"?><database>user data</database>");
         }},
        {"damaged pages", [this](const QString &p) {
             {
                 // The inner scope closes the store before its file is overwritten.
                 auto store = openStore();
                 ASSERT_TRUE(store);
                 // 200 texts of 400 characters come to at least 80,000 bytes, so the 8192 bytes
                 // written at offset 4096 land on existing pages instead of extending a short
                 // file.
                 for (int i = 0; i < 200; ++i) {
                     TQChatMsgObject m{0, QStringLiteral("20240101-a;b"), QStringLiteral("a"), QStringLiteral("A"),
                                       QStringLiteral("b"), QStringLiteral("B"), QString(400, u'x'), QStringLiteral("1")};
                     ASSERT_TRUE(store->insertChatMsg(m));
                 }
                 ASSERT_TRUE(store->save());
             }
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // Keep the header, scribble over the pages behind it.
             f.seek(4096);
             f.write(QByteArray(8192, '\x5a'));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case kept aside, so that files found below belong to this one.
        QDir(dataDir()).removeRecursively();
        QDir().mkpath(dataDir());
        c.spoil(storePath());
        const QByteArray original = fileBytes(storePath());
        // Alerts pile up over the loop, so the count is compared with its value before this case.
        const int alertsBefore = frontEnd.alerts().size();

        auto store = openStore();
        ASSERT_TRUE(store);
        QList<TQChatMsgObject> msgs;
        EXPECT_TRUE(store->fetchChatMsgs(std::nullopt, msgs));
        EXPECT_TRUE(msgs.isEmpty());

        const QStringList kept = QDir(dataDir()).entryList({QStringLiteral("Velmora.storedata.damaged-*")},
                                                           QDir::Files);
        // The pattern wants digits and dashes up to the end of the name. It picks the main file
        // and passes over a companion with a suffix such as -wal.
        ASSERT_FALSE(kept.filter(QRegularExpression(QStringLiteral("damaged-[0-9-]+$"))).isEmpty()) << kept.join(u' ').toStdString();
        const QString keptFile = dataDir() + u'/' + kept.filter(QRegularExpression(QStringLiteral("damaged-[0-9-]+$"))).first();
        EXPECT_EQ(fileBytes(keptFile), original);
        ASSERT_EQ(frontEnd.alerts().size(), alertsBefore + 1);
        EXPECT_TRUE(frontEnd.alerts().last().message.source().contains(keptFile));
    }
}

TEST_F(StoreTest, WLanConnectionRoundTripKeepsThePassPhraseOutOfTheFile)
{
    VELMORA_REQUIRE_KEYRING();
    // The process id makes the phrase differ between runs, so an entry left by an earlier run is
    // unlikely to satisfy the check.
    const QString phrase = QStringLiteral("correct-horse-%1").arg(getpid());
    {
        auto store = openStore();
        ASSERT_TRUE(store);
        TQWLanConnectionObject entry{0, QStringLiteral("L_office"), QStringLiteral("first-%1").arg(getpid())};
        ASSERT_TRUE(store->insertWLanConnection(entry));
        // Changing the phrase after the insert checks that an update replaces the stored secret
        // too.
        entry.password = phrase;
        ASSERT_TRUE(store->updateWLanConnection(entry));
        TQWLanConnectionObject other{0, QStringLiteral("L_home"), QStringLiteral("home-phrase-x")};
        ASSERT_TRUE(store->insertWLanConnection(other));
    }
    // The first store went out of scope, so the phrase must be joined to its record again on
    // reading.
    auto store = openStore();
    QList<TQWLanConnectionObject> found;
    ASSERT_TRUE(store->fetchWLanConnections(QStringLiteral("L_office"), found));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].password, phrase);
    ASSERT_TRUE(store->fetchWLanConnections(std::nullopt, found));
    EXPECT_EQ(found.size(), 2);

    const QByteArray bytes = storeBytes(storePath());
    EXPECT_FALSE(holds(bytes, phrase));
    EXPECT_FALSE(holds(bytes, QStringLiteral("home-phrase-x")));
    // Finding the network name shows that the search works on these bytes, which gives the two
    // absences above their meaning.
    EXPECT_TRUE(holds(bytes, QStringLiteral("L_office")));
}

TEST_F(StoreTest, RenamingASavedNetworkMovesItsPassPhrase)
{
    VELMORA_REQUIRE_KEYRING();
    auto store = openStore();
    TQWLanConnectionObject entry{0, QStringLiteral("L_old"), QStringLiteral("phrase-1")};
    ASSERT_TRUE(store->insertWLanConnection(entry));
    // The keychain entry is named after the ssid, so a rename has to store the phrase under the
    // new name and remove the old entry, or the secret would be left behind.
    entry.ssid = QStringLiteral("L_new");
    ASSERT_TRUE(store->updateWLanConnection(entry));
    EXPECT_FALSE(TQCredentials::value(TQStore::wlanCredentialKey(QStringLiteral("L_old"))));
    EXPECT_EQ(TQCredentials::value(TQStore::wlanCredentialKey(QStringLiteral("L_new"))), QStringLiteral("phrase-1"));
}

TEST_F(StoreTest, ClearTextSecretsOfAnOlderStoreAreMovedIntoTheKeychain)
{
    VELMORA_REQUIRE_KEYRING();
    {
        // Opened and closed at once to create the tables; the rows below then go in behind the
        // store's back.
        auto store = openStore(); // the tables of this version
        ASSERT_TRUE(store);
    }
    writeRaw(storePath(),
             "INSERT INTO UserSetting (key, value) VALUES ('MynetPassword', 'old-mynet-secret');"
             "INSERT INTO UserSetting (key, value) VALUES ('UserName', 'Taro');"
             "INSERT INTO WLanConnection (ssid, password) VALUES ('L_cafe', 'old-cafe-secret');");
    // Confirms that the secret really is in the file beforehand; otherwise its absence later would
    // prove nothing.
    ASSERT_TRUE(holds(storeBytes(storePath()), QStringLiteral("old-cafe-secret")));

    // Opening is what triggers the move; no further call is needed before the checks.
    auto store = openStore();
    ASSERT_TRUE(store);
    QList<TQWLanConnectionObject> found;
    ASSERT_TRUE(store->fetchWLanConnections(QStringLiteral("L_cafe"), found));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].password, QStringLiteral("old-cafe-secret"));
    EXPECT_EQ(TQCredentials::value(QStringLiteral("MynetPassword")), QStringLiteral("old-mynet-secret"));

    // Changing a row is not enough to pass: SQLite can leave old content in unused page space or
    // in the -wal file, and the search covers both.
    const QByteArray bytes = storeBytes(storePath());
    EXPECT_FALSE(holds(bytes, QStringLiteral("old-mynet-secret")));
    EXPECT_FALSE(holds(bytes, QStringLiteral("old-cafe-secret")));
    EXPECT_TRUE(holds(bytes, QStringLiteral("Taro")));
}

TEST_F(StoreTest, CommittedWritesSurviveKillNine)
{
    QDir().mkpath(dataDir());
    // The child opens its own store after the fork, because an SQLite connection must not be
    // carried across one.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TQStoreError error;
        auto store = TQStore::open(storePath(), error);
        // Each step has its own exit code, so the parent can name the one that failed. _exit also
        // skips the exit handlers inherited from the test process.
        if (!store)
            _exit(3);
        for (int i = 0; i < 50; ++i) {
            TQChatMsgObject m{0, QStringLiteral("20240101-u1;u2"), QStringLiteral("u1"), QStringLiteral("Taro"),
                              QStringLiteral("u2"), QStringLiteral("Hana"), QStringLiteral("msg %1").arg(i),
                              QString::number(i)};
            if (!store->insertChatMsg(m))
                _exit(4);
        }
        TQUserSettingObject s{0, QStringLiteral("Channel"), QStringLiteral("11")};
        if (!store->insertUserSetting(s))
            _exit(5);
        // SIGKILL cannot be caught, so no destructor runs and nothing is flushed or closed. What
        // the parent finds was already committed by the inserts themselves.
        raise(SIGKILL);
        _exit(6);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // False if the child left through one of its _exit calls, and the message then gives the code.
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
    ASSERT_EQ(WTERMSIG(status), SIGKILL);

    auto store = openStore();
    ASSERT_TRUE(store);
    QList<TQChatMsgObject> msgs;
    ASSERT_TRUE(store->fetchChatMsgs(QStringLiteral("20240101-u1;u2"), msgs));
    ASSERT_EQ(msgs.size(), 50);
    EXPECT_EQ(msgs[49].text, QStringLiteral("msg 49"));
    QList<TQUserSettingObject> settings;
    ASSERT_TRUE(store->fetchUserSettings(QStringLiteral("Channel"), settings));
    ASSERT_EQ(settings.size(), 1);
    EXPECT_EQ(settings[0].value, QStringLiteral("11"));
}

TEST_F(StoreTest, OneConnectionServesManyThreads)
{
    auto store = openStore();
    ASSERT_TRUE(store);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                // Each thread has its own day field, so after insert i it must see exactly i + 1
                // rows, however the others interleave.
                TQChatMsgObject m{0, QStringLiteral("d-%1").arg(t), QStringLiteral("u"), QStringLiteral("U"),
                                  QStringLiteral("v"), QStringLiteral("V"), QString::number(i), QString::number(i)};
                QList<TQChatMsgObject> seen;
                // Failures are counted in an atomic and checked once after the threads have been
                // joined.
                if (!store->insertChatMsg(m) || !store->fetchChatMsgs(m.ymd, seen) || seen.size() != i + 1)
                    ++failures;
            }
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(failures, 0);
    QList<TQChatMsgObject> all;
    ASSERT_TRUE(store->fetchChatMsgs(std::nullopt, all));
    // 8 threads with 25 inserts each.
    EXPECT_EQ(all.size(), 200);
}

} // namespace

TEST_F(StoreTest, AStoreOfTheFirstLayoutOpensUpgradedWithItsMessagesKept)
{
    // SQLite creates a missing file but not a missing folder.
    QDir().mkpath(dataDir());
    // The layout every store had before the outbox: three tables, version 1.
    writeRaw(storePath(), R"sql(
        CREATE TABLE UserSetting (id INTEGER PRIMARY KEY, key TEXT, value TEXT);
        CREATE TABLE WLanConnection (id INTEGER PRIMARY KEY, ssid TEXT, password TEXT);
        CREATE TABLE ChatMsg (id INTEGER PRIMARY KEY, ymd TEXT, fromPersonId TEXT, fromPersonName TEXT,
                              toPersonId TEXT, toPersonName TEXT, text TEXT, sendDate TEXT);
        INSERT INTO UserSetting (key, value) VALUES ('UserName', 'Kato');
        INSERT INTO ChatMsg (ymd, fromPersonId, fromPersonName, toPersonId, toPersonName, text, sendDate)
            VALUES ('20240101-a;b', 'a', 'A', 'b', 'B', 'old message', '133485408000000000');
        PRAGMA user_version=1;)sql");
    TQStoreError error;
    auto store = TQStore::open(storePath(), error);
    ASSERT_TRUE(store) << error.description.toStdString();
    // The file was written with version 1, so opening it has to add what is missing and raise the
    // number.
    EXPECT_EQ(store->schemaVersionOfFile(), 2);

    QList<TQChatMsgObject> messages;
    ASSERT_TRUE(store->fetchChatMsgs(std::nullopt, messages));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text, QStringLiteral("old message"));
    QList<TQUserSettingObject> settings;
    ASSERT_TRUE(store->fetchUserSettings(QStringLiteral("UserName"), settings));
    ASSERT_EQ(settings.size(), 1);

    // The new tables work in the upgraded file, and survive a reopen.
    TQOutboxObject entry;
    entry.kind = QStringLiteral("chat");
    // Links the delivery to the message carried over from the old layout; the lookup after the
    // reopen goes by the same id.
    entry.chatMsgId = messages[0].id;
    TQDeliveryObject row;
    row.memberId = QStringLiteral("b");
    row.memberName = QStringLiteral("B");
    row.state = QStringLiteral("waiting");
    QList<TQDeliveryObject> rows{row};
    ASSERT_TRUE(store->insertOutbox(entry, rows));
    // Lets go of the first store before the second open, so the rows are read from the file.
    store.reset();
    store = TQStore::open(storePath(), error);
    ASSERT_TRUE(store);
    QList<TQDeliveryObject> back;
    ASSERT_TRUE(store->fetchDeliveriesOfChatMsg(messages[0].id, back));
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0].memberId, QStringLiteral("b"));
    EXPECT_EQ(back[0].state, QStringLiteral("waiting"));
}

TEST_F(StoreTest, AnOutboxEntryIsWrittenWholeOrNotAtAll)
{
    TQStoreError error;
    // The comma expression makes the folder and then yields error. Arguments are evaluated before
    // the call, so the folder exists when open runs.
    auto store = TQStore::open(storePath(), (QDir().mkpath(dataDir()), error));
    ASSERT_TRUE(store);
    store->failWritesForTesting(true);
    TQOutboxObject entry;
    entry.kind = QStringLiteral("multicast");
    // One entry with three rows has to succeed or fail as a unit; a partial write would leave
    // deliveries without a complete entry.
    QList<TQDeliveryObject> rows(3);
    for (auto &r : rows)
        r.state = QStringLiteral("waiting");
    EXPECT_FALSE(store->insertOutbox(entry, rows));
    store->failWritesForTesting(false);
    QList<TQDeliveryObject> none;
    // No filter is given, so a row left behind by the failed insert would show up whatever its
    // state.
    ASSERT_TRUE(store->fetchDeliveries(std::nullopt, std::nullopt, none));
    EXPECT_TRUE(none.isEmpty());
}
