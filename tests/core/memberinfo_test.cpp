/*
 * Checks member records: how they sort, the texts derived from them, what a copy carries over and
 * which fields count for equality. Those tests work on plain TQMemberInfo objects and need no
 * store. The OwnRecordsTest part builds the record of this user instead: the setters of
 * TQUserSetting write to the store held by TQGlobalData, and memberInfo() joins the result with
 * the role and paths kept outside the settings, so a store has to be open first.
 */
#include "core/globaldata.h"
#include "core/store.h"
#include "core/usersetting.h"
#include "core/memberinfo.h"
#include "core/user.h"
#include "tests/support/application.h"
#include "tests/support/sandbox.h"

#include <algorithm>

namespace {

// Fills an online member. The last number of the address is the id's length plus the signal, so
// "u1" with signal 4 ends in 6, and different members can share an address.
std::shared_ptr<TQMemberInfo> member(const QString &id, const QString &name, TQSoftType softType, int signal)
{
    auto m = std::make_shared<TQMemberInfo>();
    m->setMemberId(id);
    m->setMemberIp(QStringLiteral("192.168.100.%1").arg(id.size() + signal));
    m->setMemberName(name);
    m->setOnline(true);
    m->setSoftType(softType);
    m->setSignalScale(signal);
    return m;
}

// Takes the list by value, so sorting leaves the caller's list alone. std::sort needs a consistent
// order: two records must not each claim to come before the other.
QStringList sortedNames(QList<std::shared_ptr<TQMemberInfo>> list)
{
    std::sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a->compare(b.get()) < 0; });
    QStringList out;
    for (const auto &m : list)
        out << m->memberName();
    return out;
}

TEST(MemberOrder, TypeThenSignalThenNameThenId)
{
    // The role outweighs the signal: the client with signal 5 still comes after the server with
    // signal 2. Between the servers the stronger signal goes first.
    EXPECT_EQ(sortedNames({member(QStringLiteral("a"), QStringLiteral("server 2"), TQSoftType::Server, 2),
                           member(QStringLiteral("b"), QStringLiteral("client 5"), TQSoftType::Client, 5),
                           member(QStringLiteral("c"), QStringLiteral("server 4"), TQSoftType::Server, 4)}),
              (QStringList{QStringLiteral("server 4"), QStringLiteral("server 2"), QStringLiteral("client 5")}));
    // With role and signal equal, names compare by character code, where capital B (66) precedes
    // small a (97).
    EXPECT_EQ(sortedNames({member(QStringLiteral("1"), QStringLiteral("alice"), TQSoftType::Mobile, 3),
                           member(QStringLiteral("2"), QStringLiteral("Bob"), TQSoftType::Mobile, 3)}),
              (QStringList{QStringLiteral("Bob"), QStringLiteral("alice")}));

    // Role, signal and name are equal here, so the id decides. Ids compare as text, not as
    // numbers: at the second character 1 is less than 2.
    const auto x = member(QStringLiteral("u2"), QStringLiteral("Taro"), TQSoftType::Client, 1);
    const auto y = member(QStringLiteral("u10"), QStringLiteral("Taro"), TQSoftType::Client, 1);
    EXPECT_EQ(x->compare(y.get()), 1); // "u10" before "u2"
    EXPECT_EQ(y->compare(x.get()), -1);
    EXPECT_EQ(x->compare(x.get()), 0);
    EXPECT_EQ(x->compare(nullptr), -1);
}

TEST(MemberRecord, DerivedTexts)
{
    // A role number outside the known ones (a newer member's) names nothing.
    const struct { TQSoftType softType; const char *text; } types[] = {
        {TQSoftType::Server, "サーバー"}, {TQSoftType::Client, "クライアント"}, {TQSoftType::Mobile, "モバイル"},
        {tqFromValue<TQSoftType>(3), ""}, {tqFromValue<TQSoftType>(-1), ""}};
    for (const auto &t : types) {
        TQMemberInfo m;
        m.setSoftType(t.softType);
        EXPECT_EQ(m.softTypeString(), QString::fromUtf8(t.text));
        EXPECT_EQ(m.isSoftTypeServer(), t.softType == TQSoftType::Server);
    }
    // A signal above 5 uses the image for 5, as 7 does here.
    const struct { int signal; const char *image; } signals_[] = {{0, "rssi_0"}, {4, "rssi_4"}, {5, "rssi_5"}, {7, "rssi_5"}};
    for (const auto &s : signals_) {
        TQMemberInfo m;
        m.setSignalScale(s.signal);
        EXPECT_EQ(m.rssiImage(), QLatin1String(s.image));
    }
}

TEST(MemberRecord, CopyIsEqualButUnchecked)
{
    auto source = member(QStringLiteral("u1"), QStringLiteral("Taro"), TQSoftType::Client, 4);
    // 2 to the 40th does not fit in 32 bits, so a narrowed size field would show up below.
    source->setDiskTotalSize(1ull << 40);
    source->setDiskFreeSize(12345);
    source->setTabColor(2);
    source->setDataRecvPath(QStringLiteral("/var/tmp/_RECVBOX"));
    source->setZuvoDrivePath(QStringLiteral("/media/v"));
    source->setChecked(true);

    const TQMemberInfo copy(*source);
    EXPECT_TRUE(copy.isEqual(source.get()));
    EXPECT_FALSE(copy.checked());
    EXPECT_EQ(copy.tabColor(), 2);
    EXPECT_EQ(copy.dataRecvPath(), QStringLiteral("/var/tmp/_RECVBOX"));
    EXPECT_EQ(copy.zuvoDrivePath(), QStringLiteral("/media/v"));
    EXPECT_EQ(copy.diskTotalSize(), 1ull << 40);

    // Fields outside the comparison.
    TQMemberInfo other(copy);
    other.setTabColor(5);
    other.setZuvoDrivePath(QString());
    other.setChecked(true);
    EXPECT_TRUE(other.isEqual(&copy));

    // Each compared field makes a difference.
    const std::function<void(TQMemberInfo &)> changes[] = {
        [](TQMemberInfo &m) { m.setMemberId(QStringLiteral("u9")); },
        [](TQMemberInfo &m) { m.setMemberIp(QStringLiteral("10.0.0.9")); },
        [](TQMemberInfo &m) { m.setMemberName(QStringLiteral("taro")); },
        [](TQMemberInfo &m) { m.setOnline(false); },
        [](TQMemberInfo &m) { m.setSoftType(TQSoftType::Server); },
        [](TQMemberInfo &m) { m.setDiskTotalSize(1); },
        [](TQMemberInfo &m) { m.setDiskFreeSize(1); },
        [](TQMemberInfo &m) { m.setSignalScale(5); },
    };
    // Each change is applied to a new copy, so one compared field differs at a time. The name
    // changes just in its case, Taro to taro, and that must already count.
    for (const auto &change : changes) {
        TQMemberInfo changed(copy);
        change(changed);
        EXPECT_FALSE(changed.isEqual(&copy));
    }
    EXPECT_FALSE(copy.isEqual(nullptr));

    // An absent text is never equal, not even to itself.
    TQMemberInfo blank;
    EXPECT_FALSE(blank.isEqual(&blank));
    TQMemberInfo emptyIp(copy);
    emptyIp.setMemberIp(QString());
    EXPECT_FALSE(emptyIp.isEqual(&emptyIp));
    // QString's own == treats a null and an empty string as equal, so isEqual() has to tell them
    // apart itself; null against empty must fail in both directions.
    TQMemberInfo emptyText(copy);
    emptyText.setMemberIp(QStringLiteral(""));
    EXPECT_FALSE(emptyText.isEqual(&emptyIp));
    EXPECT_FALSE(emptyIp.isEqual(&emptyText));
}

class OwnRecordsTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        // The store is opened last, because opening it can already write to the keychain. The
        // ASSERT stops a test body from running without a store.
        SandboxedTest::SetUp();
        useOwnKeychainService();
        TQGlobalData::sharedManager()->setManagedObjectContext(TQStore::managedObjectContext());
        ASSERT_TRUE(TQGlobalData::sharedManager()->managedObjectContext());
    }
};

TEST_F(OwnRecordsTest, MemberInfoDescribesThisMember)
{
    TQUserSetting::setUserId(QStringLiteral("13300000000000"));
    TQUserSetting::setUserName(QStringLiteral("Taro"));
    TQUserSetting::setColorIndex(2);
    TQGlobalData::sharedManager()->setSoftType(TQSoftType::Client);
    TQGlobalData::sharedManager()->setRecvBoxPath(QStringLiteral("/var/tmp/_RECVBOX"));
    setZuvoDrivePath(QString());

    const auto self = TQUserSetting::memberInfo();
    EXPECT_EQ(self->memberId(), QStringLiteral("13300000000000"));
    // This user's record has no address, so by the rule for absent texts isEqual() cannot match
    // it, not even with itself.
    EXPECT_TRUE(self->memberIp().isNull());
    EXPECT_EQ(self->memberName(), QStringLiteral("Taro"));
    EXPECT_TRUE(self->online());
    EXPECT_EQ(self->softType(), TQSoftType::Client);
    EXPECT_EQ(self->tabColor(), 2);
    EXPECT_EQ(self->dataRecvPath(), QStringLiteral("/var/tmp/_RECVBOX"));
    EXPECT_EQ(self->zuvoDrivePath(), QString());
    EXPECT_FALSE(self->isRemote());

    // memberInfo() is asked again after the changes, since the new role and drive path have to
    // show up in the next record.
    TQGlobalData::sharedManager()->setSoftType(TQSoftType::Server);
    setZuvoDrivePath(QStringLiteral("/media/velmora"));
    EXPECT_EQ(TQUserSetting::memberInfo()->softType(), TQSoftType::Server);
    EXPECT_EQ(TQUserSetting::memberInfo()->zuvoDrivePath(), QStringLiteral("/media/velmora"));

    TQMemberInfo other(*self);
    other.setMemberId(QStringLiteral("13300000000001"));
    EXPECT_TRUE(other.isRemote());
}

TEST_F(OwnRecordsTest, EveryMemberIsRemoteWhileThisUserHasNoId)
{
    TQMemberInfo m;
    m.setMemberId(QStringLiteral("u1"));
    EXPECT_TRUE(m.isRemote());
    // Even the own record counts as remote while there is no stored id to match it with.
    EXPECT_TRUE(TQUserSetting::memberInfo()->isRemote());
}

TEST_F(OwnRecordsTest, UserInfoCarriesTheAccount)
{
    const TQUser fresh = TQUserSetting::userInfo();
    EXPECT_EQ(fresh.userName, QStringLiteral("user"));
    EXPECT_EQ(fresh.password, QString());
    EXPECT_EQ(fresh.colorIndex, 0);
    EXPECT_FALSE(fresh.checked);

    TQUserSetting::setUserId(QStringLiteral("u1"));
    TQUserSetting::setUserName(QStringLiteral("Hana"));
    TQUserSetting::setColorIndex(3);
    const TQUser user = TQUserSetting::userInfo();
    EXPECT_EQ(user.userId, QStringLiteral("u1"));
    EXPECT_EQ(user.userName, QStringLiteral("Hana"));
    EXPECT_EQ(user.colorIndex, 3);
}

} // namespace
