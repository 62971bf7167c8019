// Saved networks in the store of the global state, pass phrases in the
// credential storage (the private keyring of scripts/test).

#include "core/exception.h"
#include "core/globaldata.h"
#include "core/store.h"
#include "device/wifi/wlanconnectionmanager.h"
#include "tests/support/application.h"
#include "tests/support/sandbox.h"

#include <QFile>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// Gives each test a fresh store file and registers it with the global manager. The connection
// manager's static calls take no store argument, so they depend on that registration.
class SavedNetworksTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        // Skipping leaves SetUp before a store exists. TearDown still runs then, and copes with
        // the null pointer.
        if (!keyringReachable())
            GTEST_SKIP() << "no D-Bus session bus: run through scripts/test, which starts a private one "
                            "with gnome-keyring";
        useOwnKeychainService();
        TQStoreError error;
        m_store = TQStore::open(pathIn(QStringLiteral("Velmora.storedata")), error);
        ASSERT_TRUE(m_store) << qPrintable(error.description);
        TQGlobalData::sharedManager()->setManagedObjectContext(m_store);
    }
    void TearDown() override
    {
        // The global is cleared before the fixture lets go of its store, and both happen before
        // the sandbox is torn down.
        TQGlobalData::sharedManager()->setManagedObjectContext(nullptr);
        m_store.reset();
        SandboxedTest::TearDown();
    }

    QByteArray storeBytes() const
    {
        QByteArray all;
        // SQLite can hold recent commits in the write-ahead log alone, so a search of the main
        // file could miss them. A log that does not exist is passed over.
        for (const char *suffix : {"", "-wal"}) {
            QFile f(m_store->filePath() + QLatin1String(suffix));
            if (f.open(QIODevice::ReadOnly))
                all += f.readAll();
        }
        return all;
    }

    // Another program breaking the table under the store's feet.
    void dropTable()
    {
        // A separate connection makes the change, so the open store is not told of it and only
        // notices at its next query.
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(m_store->filePath()).constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "DROP TABLE WLanConnection;", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    static void expectDataAccessError(const std::function<void()> &call, const QString &reason)
    {
        try {
            call();
            // Reached only if the call returned normally. An exception of another type is not
            // caught here and fails the test through GoogleTest.
            ADD_FAILURE() << "no exception; expected " << qPrintable(reason);
        } catch (const TQException &e) {
            EXPECT_EQ(e.name(), QStringLiteral("data access error"));
            EXPECT_EQ(e.reason(), reason);
        }
    }

    std::shared_ptr<TQStore> m_store;
};

TEST_F(SavedNetworksTest, RegisteringTwiceUpdatesTheOneEntryInPlace)
{
    // The process id makes the phrases distinctive, so a match in the store's bytes is hardly a
    // coincidence.
    const QString first = QStringLiteral("first-phrase-%1").arg(getpid());
    const QString second = QStringLiteral("second-phrase-%1").arg(getpid());
    EXPECT_EQ(TQWLanConnectionManager::find(QStringLiteral("L_office")), nullptr);

    TQWLanConnectionManager::regist(QStringLiteral("L_office"), first);
    TQWLanConnectionManager::regist(QStringLiteral("L_home"), QStringLiteral("home-phrase"));
    // The id is taken before the second registration; the same id afterwards shows that the row
    // was updated, not deleted and inserted anew. The other network registered in between makes
    // sure the update has to pick the right row.
    const qint64 id = TQWLanConnectionManager::fetch(QStringLiteral("L_office")).value(0).id;
    TQWLanConnectionManager::regist(QStringLiteral("L_office"), second);

    const auto office = TQWLanConnectionManager::fetch(QStringLiteral("L_office"));
    ASSERT_EQ(office.size(), 1);
    EXPECT_EQ(office[0].id, id);
    EXPECT_EQ(office[0].password, second);
    // Without a name to filter by, fetch returns all networks: three registrations, but two
    // entries.
    EXPECT_EQ(TQWLanConnectionManager::fetch(std::nullopt).size(), 2);

    const auto found = TQWLanConnectionManager::find(QStringLiteral("L_office"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->ssid, QStringLiteral("L_office"));
    EXPECT_EQ(found->password, second);
    // A name that is merely the beginning of a saved one must not match.
    EXPECT_EQ(TQWLanConnectionManager::find(QStringLiteral("L_offic")), nullptr);

    // The replaced phrase is searched for too, since SQLite may leave old row content in the file
    // after an update.
    const QByteArray bytes = storeBytes();
    EXPECT_FALSE(bytes.contains(first.toUtf8()) || bytes.contains(second.toUtf8()));
}

TEST_F(SavedNetworksTest, SavedNetworksOutliveTheStoreInstance)
{
    TQWLanConnectionManager::regist(QStringLiteral("L_cafe"), QStringLiteral("cafe-phrase"));
    const QString path = m_store->filePath();
    // Both references are dropped before the file is opened again, so that what is found below
    // comes from storage and not from the earlier instance.
    TQGlobalData::sharedManager()->setManagedObjectContext(nullptr);
    m_store.reset();
    TQStoreError error;
    m_store = TQStore::open(path, error);
    ASSERT_TRUE(m_store);
    TQGlobalData::sharedManager()->setManagedObjectContext(m_store);
    const auto found = TQWLanConnectionManager::find(QStringLiteral("L_cafe"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->password, QStringLiteral("cafe-phrase"));
}

TEST_F(SavedNetworksTest, StoreFailuresRaiseDataAccessErrors)
{
    // This entry decides which path regist takes below: the known name leads to an update, the new
    // one to an insert, and each has its own error text.
    TQWLanConnectionManager::add(QStringLiteral("L_office"), QStringLiteral("p1"));
    m_store->failWritesForTesting(true);
    expectDataAccessError([] { TQWLanConnectionManager::regist(QStringLiteral("L_new"), QStringLiteral("p")); },
                          QStringLiteral("fail insert 'wlan connection'."));
    expectDataAccessError([] { TQWLanConnectionManager::regist(QStringLiteral("L_office"), QStringLiteral("p2")); },
                          QStringLiteral("fail update 'wlan connection'."));
    m_store->failWritesForTesting(false);
    // The failed update must leave the old phrase in place, in the credential storage as well as
    // in the store, and the failed insert must leave no entry.
    EXPECT_EQ(TQWLanConnectionManager::find(QStringLiteral("L_office"))->password, QStringLiteral("p1"));
    EXPECT_EQ(TQWLanConnectionManager::find(QStringLiteral("L_new")), nullptr);

    // Writes work again by now, so the error below can only come from reading the missing table.
    dropTable();
    expectDataAccessError([] { TQWLanConnectionManager::find(QStringLiteral("L_office")); },
                          QStringLiteral("fail fetch 'wlan connection'."));
}

TEST_F(SavedNetworksTest, WithoutAStoreNothingIsFoundOrKept)
{
    // Having no store is not an error, unlike a store that fails: regist returns without an
    // exception, find gives null and fetch an empty list.
    TQGlobalData::sharedManager()->setManagedObjectContext(nullptr);
    TQWLanConnectionManager::regist(QStringLiteral("L_office"), QStringLiteral("p"));
    EXPECT_EQ(TQWLanConnectionManager::find(QStringLiteral("L_office")), nullptr);
    EXPECT_TRUE(TQWLanConnectionManager::fetch(std::nullopt).isEmpty());
}

} // namespace
