/*
 * Checks the typed settings of TQUserSetting, which are kept as key and text rows in the store
 * held by TQGlobalData. Without a row or without a store the getters give defaults; a store that
 * fails raises a TQException. Passwords go through the credential storage instead and must show up
 * neither in the store file nor in the log. openStore() replaces the global store, which shows
 * what survives reopening, and one test starts this program again as a child to try it without
 * credential storage.
 */
#include "core/credentials.h"
#include "core/exception.h"
#include "core/globaldata.h"
#include "core/log.h"
#include "core/store.h"
#include "core/usersetting.h"
#include "tests/support/application.h"
#include "tests/support/sandbox.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <sqlite3.h>
#include <unistd.h>

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool holds(const QByteArray &bytes, const QString &text)
{
    return bytes.contains(text.toUtf8())
           || bytes.contains(QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2));
}

class UserSettingTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        useOwnKeychainService();
        openStore();
    }

    void openStore()
    {
        // Dropping the global reference first lets the old store close before the new one is
        // opened. With the second call alone, the new store would be opened while the old one was
        // still held.
        TQGlobalData::sharedManager()->setManagedObjectContext(nullptr);
        TQGlobalData::sharedManager()->setManagedObjectContext(TQStore::managedObjectContext());
    }
    std::shared_ptr<TQStore> store() const { return TQGlobalData::sharedManager()->managedObjectContext(); }
    QString storePath() const { return pathIn(QStringLiteral("data/Velmora.storedata")); }
    QByteArray storeBytes() const
    {
        return fileBytes(storePath()) + fileBytes(storePath() + QStringLiteral("-wal"));
    }

    // Must also hold when there is no store. Some settings are absent without a row, while
    // userPassword() gives an empty text. The last line checks that reading a default has not
    // written a row.
    static void expectDefaults()
    {
        EXPECT_EQ(TQUserSetting::userName(), QStringLiteral("user"));
        EXPECT_EQ(TQUserSetting::confirmStartAsClient(), 1);
        EXPECT_EQ(TQUserSetting::confirmCallHelp(), 1);
        EXPECT_EQ(TQUserSetting::channel(), 0);
        EXPECT_EQ(TQUserSetting::colorIndex(), 0);
        EXPECT_FALSE(TQUserSetting::userId());
        EXPECT_FALSE(TQUserSetting::mynetSsid());
        EXPECT_FALSE(TQUserSetting::mynetPassword());
        EXPECT_EQ(TQUserSetting::userPassword(), QString());
        EXPECT_FALSE(TQUserSetting::get(QStringLiteral("UserName")));
    }
};

TEST_F(UserSettingTest, FreshStoreGivesEveryDefault)
{
    ASSERT_TRUE(store());
    expectDefaults();
}

TEST_F(UserSettingTest, ChannelIsStoredAsDecimalTextAndSurvivesReopening)
{
    // Setting the channel again, to the same or another value, must update the existing row, so
    // that one row remains in the end.
    TQUserSetting::setChannel(11);
    TQUserSetting::setChannel(11);
    TQUserSetting::setChannel(6);
    TQUserSetting::setChannel(11);
    auto object = TQUserSetting::get(QStringLiteral("Channel"));
    ASSERT_TRUE(object);
    EXPECT_EQ(object->value, QStringLiteral("11"));
    QList<TQUserSettingObject> all;
    ASSERT_TRUE(store()->fetchUserSettings(QStringLiteral("Channel"), all));
    EXPECT_EQ(all.size(), 1);

    TQUserSetting::setUserName(QStringLiteral("太郎"));
    TQUserSetting::setMynetSsid(QString());
    openStore();
    EXPECT_EQ(TQUserSetting::channel(), 11);
    EXPECT_EQ(TQUserSetting::userName(), QStringLiteral("太郎"));
    EXPECT_EQ(TQUserSetting::mynetSsid(), QString()); // present, empty: not the default
}

TEST(UserSettingParsing, StoredTextsReadAsIntegers)
{
    // Reading skips leading white space, takes an optional sign and digits, and stops at the first
    // other character, so "1e3" gives 1. Values too large keep their low 32 bits: 4294967297 is
    // 2^32 + 1 and gives 1, and 2147483648 wraps to the lowest int.
    const struct { const char *text; int value; } cases[] = {
        {"11", 11}, {"  42abc", 42}, {"\t-7", -7}, {"+3", 3}, {"abc", 0}, {"", 0}, {"- 5", 0},
        {"2147483647", 2147483647}, {"2147483648", -2147483647 - 1}, {"4294967297", 1}, {"-4294967295", 1},
        {"007", 7}, {"1e3", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TQUserSetting::intValue(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST_F(UserSettingTest, StoredTextWithoutDigitsReadsAsZero)
{
    TQUserSetting::add(QStringLiteral("ColorIndex"), QStringLiteral("blue"));
    EXPECT_EQ(TQUserSetting::colorIndex(), 0);
}

TEST_F(UserSettingTest, WithoutAStoreDefaultsHoldAndSettersLeaveNoTrace)
{
    TQGlobalData::sharedManager()->setManagedObjectContext(nullptr);
    QFile blocker(pathIn(QStringLiteral("other")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The data folder now points at a plain file, so opening fails and the global store stays
    // null.
    TQConfig::set(TQConfig::DataDir, pathIn(QStringLiteral("other")));
    openStore();
    ASSERT_FALSE(store());
    EXPECT_NO_THROW({
        TQUserSetting::setChannel(3);
        TQUserSetting::setUserName(QStringLiteral("Taro"));
        TQUserSetting::setUserId(QStringLiteral("u1"));
    });
    expectDefaults();
}

TEST_F(UserSettingTest, StoreFailuresRaiseDataAccessErrors)
{
    // Returns the reason of the exception, or "no exception", so that a missing throw fails the
    // comparison with a readable message.
    const auto reasonOf = [](const std::function<void()> &work) {
        try {
            work();
        } catch (const TQException &e) {
            EXPECT_EQ(e.name(), QStringLiteral("data access error"));
            return e.reason();
        }
        return QStringLiteral("no exception");
    };
    // A fresh store has no Channel row, so the first write is an insert. The row is then written
    // with failures off, because an update needs an existing row.
    store()->failWritesForTesting(true);
    EXPECT_EQ(reasonOf([] { TQUserSetting::setChannel(1); }), QStringLiteral("fail insert 'user setting'."));
    store()->failWritesForTesting(false);
    TQUserSetting::setChannel(1);
    store()->failWritesForTesting(true);
    EXPECT_EQ(reasonOf([] { TQUserSetting::setChannel(2); }), QStringLiteral("fail update 'user setting'."));
    store()->failWritesForTesting(false);

    // Another program removes the table behind the store's back.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(storePath()).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DROP TABLE UserSetting", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // A failed fetch raises instead of passing for the default channel 0.
    EXPECT_EQ(reasonOf([] { TQUserSetting::channel(); }), QStringLiteral("fail fetch 'user setting'."));
}

TEST_F(UserSettingTest, SecretsStayOutOfTheStoreFileAndTheLog)
{
    VELMORA_REQUIRE_KEYRING();
    const QString mynet = QStringLiteral("mynet-phrase-%1").arg(getpid());
    const QString user = QStringLiteral("user-pass-%1").arg(getpid());
    const QString device = QStringLiteral("device-pass-%1").arg(getpid());
    TQUserSetting::setMynetSsid(QStringLiteral("L_home"));
    TQUserSetting::setMynetPassword(mynet);
    TQUserSetting::setUserPassword(user);
    EXPECT_EQ(TQCredentials::setDevicePassword(device), TQCredentials::Where::Keychain);
    // The message carries the real secrets, so the logger has to take them out before writing.
    TQLog::info(QStringLiteral("joining L_home with %1 as %2 (%3)").arg(mynet, user, device));

    openStore();
    EXPECT_EQ(TQUserSetting::mynetPassword(), mynet);
    EXPECT_EQ(TQUserSetting::userPassword(), user);
    EXPECT_EQ(TQCredentials::devicePassword(), device);
    EXPECT_TRUE(frontEnd.alerts().isEmpty());

    const QByteArray bytes = storeBytes();
    const QByteArray logged = fileBytes(pathIn(QStringLiteral("velmora.log")));
    // The rest of the line must have reached the log, or finding no secret in it would prove
    // nothing.
    ASSERT_TRUE(holds(logged, QStringLiteral("joining L_home with")));
    for (const QString &secret : {mynet, user, device}) {
        EXPECT_FALSE(holds(bytes, secret)) << secret.toStdString();
        EXPECT_FALSE(holds(logged, secret)) << secret.toStdString();
    }
    EXPECT_TRUE(holds(bytes, QStringLiteral("L_home")));
}

TEST_F(UserSettingTest, EmptyPassPhraseIsStoredAsSuch)
{
    VELMORA_REQUIRE_KEYRING();
    TQUserSetting::setMynetPassword(QString());
    // An empty phrase must come back as a present value; an absent one would not equal QString().
    EXPECT_EQ(TQUserSetting::mynetPassword(), QString());
}

TEST_F(UserSettingTest, DevicePasswordFallsBackToTheFactoryValue)
{
    EXPECT_EQ(TQCredentials::devicePassword(), QStringLiteral("lumbrake"));
    // A configured value goes before the factory one and is picked up on the next call.
    TQConfig::set("DEVICE_PASSWORD", QStringLiteral("from-config"));
    EXPECT_EQ(TQCredentials::devicePassword(), QStringLiteral("from-config"));
}

TEST_F(UserSettingTest, ClearTextPasswordOfAnOlderStoreIsReadThenMoved)
{
    VELMORA_REQUIRE_KEYRING();
    // The store is let go before the row is written from outside; moving the password is then up
    // to the next opening.
    TQGlobalData::sharedManager()->setManagedObjectContext(nullptr);
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(storePath()).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO UserSetting (key, value) VALUES ('UserPassword', 'legacy-pw')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    openStore();
    EXPECT_EQ(TQUserSetting::userPassword(), QStringLiteral("legacy-pw"));
    // The row itself is gone after the move, not just emptied, so the password read above did not
    // come from it.
    EXPECT_FALSE(TQUserSetting::get(QStringLiteral("UserPassword")));
    EXPECT_FALSE(holds(storeBytes(), QStringLiteral("legacy-pw")));
}

// Without a reachable credential storage (run in a child process whose
// session bus address leads nowhere): the secret lives for this run only,
// the user is told once, nothing reaches the file.
TEST_F(UserSettingTest, WithoutCredentialStorageSecretsLiveInMemoryOnly)
{
    // Keeps the child from starting a child of its own, should the filter select this test.
    if (qEnvironmentVariableIsSet("VELMORA_TEST_CHILD_DIR"))
        GTEST_SKIP() << "parent side only";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + pathIn(QStringLiteral("no-bus")));
    // This variable both switches the child test on and names its data folder, the same one this
    // fixture uses, so the files can be searched afterwards.
    env.insert(QStringLiteral("VELMORA_TEST_CHILD_DIR"), pathIn(QStringLiteral("data")));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=NoCredentialStorage.Child")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAll());
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
    // Exit code 0 alone is not enough, since a skipped test or a filter that matches nothing also
    // ends with 0.
    ASSERT_TRUE(output.contains(QStringLiteral("[       OK ] NoCredentialStorage.Child"))) << output.toStdString();

    openStore();
    // The child's second secret begins with the same text, so this one search covers both.
    EXPECT_FALSE(holds(storeBytes(), QStringLiteral("memory-only-phrase")));
    EXPECT_FALSE(holds(fileBytes(pathIn(QStringLiteral("data/child.log"))), QStringLiteral("memory-only-phrase")));
}

TEST(NoCredentialStorage, Child)
{
    const QString dir = qEnvironmentVariable("VELMORA_TEST_CHILD_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "runs as the child of WithoutCredentialStorageSecretsLiveInMemoryOnly";
    // There is no fixture here, so front end, data folder, log file and store are set up by hand.
    // The store comes last, as opening it depends on the data folder and may raise alerts.
    TQScriptedFrontEnd frontEnd;
    TQFrontEnd::setInstance(&frontEnd);
    TQConfig::set(TQConfig::DataDir, dir);
    TQLog::setLogFile(dir + QStringLiteral("/child.log"));
    TQGlobalData::sharedManager()->setManagedObjectContext(TQStore::managedObjectContext());
    ASSERT_TRUE(TQGlobalData::sharedManager()->managedObjectContext());

    TQUserSetting::setMynetPassword(QStringLiteral("memory-only-phrase"));
    TQUserSetting::setUserPassword(QStringLiteral("memory-only-phrase-2"));
    EXPECT_EQ(TQUserSetting::mynetPassword(), QStringLiteral("memory-only-phrase"));
    EXPECT_EQ(TQUserSetting::userPassword(), QStringLiteral("memory-only-phrase-2"));
    TQLog::info(QStringLiteral("using memory-only-phrase"));
    // Two secrets were set without credential storage, yet the user is told once.
    EXPECT_EQ(frontEnd.alerts().size(), 1);
    EXPECT_FALSE(TQUserSetting::get(QStringLiteral("MynetPassword")));
    // The registered front end is a local object, so it has to be unregistered before it goes out
    // of scope.
    TQFrontEnd::setInstance(nullptr);
}

} // namespace
