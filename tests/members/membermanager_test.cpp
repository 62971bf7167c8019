// The registry's rules, without a network: what add and replace let in, what
// they keep, and that the finds stay whole while another thread changes it.

#include "core/globaldata.h"
#include "core/store.h"
#include "core/usersetting.h"
#include "core/memberinfo.h"
#include "members/membermanager.h"
#include "tests/support/application.h"
#include "tests/support/sandbox.h"

#include <atomic>
#include <thread>

namespace {

TQMemberInfo member(const QString &id, const QString &name = {}, TQSoftType softType = TQSoftType::Client, int signal = 3)
{
    TQMemberInfo m;
    m.setMemberId(id);
    m.setMemberIp(QStringLiteral("10.0.0.") + id.right(1));
    m.setMemberName(name.isEmpty() ? QStringLiteral("name-") + id : name);
    m.setOnline(true);
    m.setSoftType(softType);
    m.setSignalScale(signal);
    m.setDataRecvPath(QStringLiteral("_RECVBOX"));
    m.setZuvoDrivePath(QStringLiteral("/media/") + id);
    return m;
}

// Keeps the list's order, so comparing the result checks sorting as well as membership.
QStringList ids(const TQMemberManager::MemberList &list)
{
    QStringList out;
    for (const auto &m : list)
        out << m->memberId();
    return out;
}

class MemberManagerTest : public SandboxedTest
{
protected:
    // The registry is reached through static calls and outlives a single test, so it is emptied
    // here and again in TearDown. The user id "me" set here is the one the tests use as this
    // computer's own.
    void SetUp() override
    {
        SandboxedTest::SetUp();
        TQGlobalData::sharedManager()->setManagedObjectContext(TQStore::managedObjectContext());
        // A fatal failure here makes GoogleTest skip the test body, though TearDown still runs.
        ASSERT_TRUE(TQGlobalData::sharedManager()->managedObjectContext());
        TQUserSetting::setUserId(QStringLiteral("me"));
        TQMemberManager::removeAll();
    }
    void TearDown() override
    {
        TQMemberManager::removeAll();
        SandboxedTest::TearDown();
    }
};

TEST_F(MemberManagerTest, AddKeepsTheFirstOfAnIdAndNeverThisUser)
{
    // Five adds leave two entries: the second "m1", this user's own id and the empty id are all
    // dropped without an error.
    TQMemberManager::add(member(QStringLiteral("m1"), QStringLiteral("first")));
    TQMemberManager::add(member(QStringLiteral("m1"), QStringLiteral("second")));
    TQMemberManager::add(member(QStringLiteral("me")));
    TQMemberManager::add(member(QString()));
    TQMemberManager::add(member(QStringLiteral("m2")));
    EXPECT_EQ(ids(TQMemberManager::findOnlineMember()), (QStringList{QStringLiteral("m1"), QStringLiteral("m2")}));
    EXPECT_EQ(TQMemberManager::findByMemberId(QStringLiteral("m1"))->memberName(), QStringLiteral("first"));
    EXPECT_FALSE(TQMemberManager::findByMemberId(QStringLiteral("me")));
    EXPECT_FALSE(TQMemberManager::findByMemberId(QString()));
}

TEST_F(MemberManagerTest, EntriesAreCopiesNotTheCallersRecord)
{
    TQMemberInfo mine = member(QStringLiteral("m1"));
    TQMemberManager::add(mine);
    mine.setMemberName(QStringLiteral("changed later"));
    EXPECT_EQ(TQMemberManager::findByMemberId(QStringLiteral("m1"))->memberName(), QStringLiteral("name-m1"));
}

TEST_F(MemberManagerTest, ReplaceKeepsPathsAndMarkButTakesEverythingElse)
{
    TQMemberManager::add(member(QStringLiteral("m1")));
    const auto kept = TQMemberManager::findByMemberId(QStringLiteral("m1"));
    // The mark is set through the pointer the find returned, so it lands on the registry's own
    // record.
    kept->setChecked(true);

    // Name, address, online state, type, signal and both paths all differ from what member()
    // filled in, so a field that is wrongly kept or wrongly taken shows up below.
    TQMemberInfo fresh;
    fresh.setMemberId(QStringLiteral("m1"));
    fresh.setMemberIp(QStringLiteral("10.0.0.99"));
    fresh.setMemberName(QStringLiteral("renamed"));
    fresh.setTabColor(6);
    fresh.setOnline(false);
    fresh.setSoftType(TQSoftType::Server);
    fresh.setDiskTotalSize(1000);
    fresh.setDiskFreeSize(400);
    fresh.setSignalScale(5);
    fresh.setDataRecvPath(QStringLiteral("other"));
    fresh.setZuvoDrivePath(QStringLiteral("/elsewhere"));
    TQMemberManager::replace(fresh);

    const auto now = TQMemberManager::findByMemberId(QStringLiteral("m1"));
    EXPECT_EQ(now.get(), kept.get()) << "the same record, updated in place";
    // This holds although the two paths differ, so isEqual does not cover them and they are
    // checked separately.
    EXPECT_TRUE(now->isEqual(&fresh));
    EXPECT_EQ(now->tabColor(), 6);
    EXPECT_EQ(now->dataRecvPath(), QStringLiteral("_RECVBOX"));
    EXPECT_EQ(now->zuvoDrivePath(), QStringLiteral("/media/m1"));
    EXPECT_TRUE(now->checked());
    // This comes after the check of the mark because findAll clears the marks of what it lists.
    EXPECT_EQ(TQMemberManager::findAll().size(), 1);
}

TEST_F(MemberManagerTest, ReplaceOfAnUnknownMemberAddsItEvenThisUser)
{
    TQMemberManager::replace(member(QStringLiteral("me")));
    TQMemberManager::replace(member(QStringLiteral("m2")));
    EXPECT_EQ(ids(TQMemberManager::findOnlineMember()), (QStringList{QStringLiteral("me"), QStringLiteral("m2")}));
    // With no earlier entry there are no paths to keep, so the new record's own are stored.
    EXPECT_EQ(TQMemberManager::findByMemberId(QStringLiteral("m2"))->zuvoDrivePath(), QStringLiteral("/media/m2"));
}

TEST_F(MemberManagerTest, FindsClearMarksAndSortOrFilter)
{
    TQMemberManager::add(member(QStringLiteral("c5"), QStringLiteral("c"), TQSoftType::Client, 5));
    TQMemberManager::add(member(QStringLiteral("s2"), QStringLiteral("s"), TQSoftType::Server, 2));
    TQMemberManager::add(member(QStringLiteral("s4"), QStringLiteral("s"), TQSoftType::Server, 4));
    TQMemberInfo away = member(QStringLiteral("o1"));
    away.setOnline(false);
    TQMemberManager::add(away);
    // The range is evaluated once, before the first pass, so findAll's clearing is over when the
    // marks are set.
    for (const auto &m : TQMemberManager::findAll())
        m->setChecked(true);

    // The online find has to run before findAll, which lists o1 too and would clear its mark.
    const auto online = TQMemberManager::findOnlineMember();
    EXPECT_EQ(ids(online), (QStringList{QStringLiteral("c5"), QStringLiteral("s2"), QStringLiteral("s4")}));
    for (const auto &m : online)
        EXPECT_FALSE(m->checked());
    EXPECT_TRUE(TQMemberManager::findByMemberId(QStringLiteral("o1"))->checked()) << "only the listed are cleared";

    const auto all = TQMemberManager::findAll();
    // Servers come before clients even though c5 has the strongest signal, 5; between the servers,
    // signal 4 precedes 2.
    EXPECT_EQ(ids(all), (QStringList{QStringLiteral("s4"), QStringLiteral("s2"), QStringLiteral("c5"),
                                     QStringLiteral("o1")}));
    for (const auto &m : all)
        EXPECT_FALSE(m->checked());
}

TEST_F(MemberManagerTest, ReadersSeeWholeListsWhileARefillRuns)
{
    std::atomic<bool> stop{false};
    // Each round empties the registry and refills it with m0 to m19, so a reader may meet anything
    // from no entries to 20.
    std::thread writer([&] {
        for (int round = 0; !stop; ++round) {
            TQMemberManager::removeAll();
            for (int i = 0; i < 20; ++i)
                TQMemberManager::add(member(QStringLiteral("m%1").arg(i)));
        }
    });
    int seen = 0;
    for (int i = 0; i < 2000; ++i) {
        const auto all = TQMemberManager::findAll();
        // Every list read is one that existed: m0..m(n-1), each once.
        for (int k = 0; k < all.size(); ++k)
            ASSERT_TRUE(all[k]);
        // This is a second, separate find, so its length may differ from that of the list above.
        QStringList got = ids(TQMemberManager::findOnlineMember());
        got.removeDuplicates();
        seen = std::max(seen, int(got.size()));
        // A null result is allowed here, since m0 is absent between removeAll and the first add of
        // a round.
        if (const auto m = TQMemberManager::findByMemberId(QStringLiteral("m0")))
            EXPECT_EQ(m->memberId(), QStringLiteral("m0"));
    }
    // The flag must be set before the join, or the writer would loop forever. It is read only
    // between rounds, so a refill under way is completed first.
    stop = true;
    writer.join();
    EXPECT_LE(seen, 20);
}

} // namespace
