#include "boxes/boxmanager.h"
#include "boxes/boxnotifier.h"
#include "boxes/boxordermanager.h"
#include "core/chatmsgmanager.h"
#include "core/chatnotifier.h"
#include "core/chatwindowcontroller.h"
#include "core/deviceinfo.h"
#include "core/globaldata.h"
#include "core/memberinfo.h"
#include "core/store.h"
#include "core/usersetting.h"
#include "members/copyjob.h"
#include "members/copyjobnotifier.h"
#include "members/membermanager.h"
#include "members/membernotifier.h"
#include "tests/boxes/fixtures.h"
#include "tests/helpers/testmember.h"
#include "tests/members/threadreceiver.h"
#include "tests/support/application.h"

#include <thread>

namespace {

// Every service's notifier, heard by a receiver on a thread of its own:
// each change arrives there, in order, with what a view needs to update
// one row; a change that changes nothing says nothing.
class NotificationTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        TQGlobalData::sharedManager()->setManagedObjectContext(TQStore::managedObjectContext());
        // A fatal failure in SetUp() keeps the test body from running, so no test goes on without
        // a store.
        ASSERT_TRUE(TQGlobalData::sharedManager()->managedObjectContext());
        // The tests rely on this id: the registry keeps out a member called "me", and chat keys
        // such as "me;u2" contain it.
        TQUserSetting::setUserId(QStringLiteral("me"));
        // The registry is reached through static calls and outlives a test. It is cleared before a
        // test connects its receiver, so this removal is not among the lines heard.
        TQMemberManager::removeAll();
    }
    void TearDown() override
    {
        // Registry and box manager are shared by the whole process, so they are emptied before the
        // base fixture takes down its own part.
        TQMemberManager::removeAll();
        TQBoxManager::sharedManager()->reset();
        SandboxedTest::TearDown();
    }
    // Waits until the receiver has written `lines` lines, then gives them.
    QStringList heard(int lines)
    {
        // The condition is "at least", so a surplus line that is already there is returned too and
        // makes the caller's comparison fail. After a time-out the lines so far are printed and
        // still returned, which lets the caller show the difference.
        EXPECT_TRUE(waitFor([&] { return receiver.count() >= lines; })) << qPrintable(receiver.lines().join(u'\n'));
        return receiver.lines();
    }

    // Belongs to the fixture and not to a test body, so signals that are still queued when the
    // body returns, or that TearDown() causes, find their context alive.
    TQThreadReceiver receiver;
};

// Builds a member that is online. The free disk space keeps its default, which describe() prints
// as free=0.
TQMemberInfo member(const QString &id, const QString &name, const QString &ip)
{
    TQMemberInfo m;
    m.setMemberId(id);
    m.setMemberName(name);
    m.setMemberIp(ip);
    m.setOnline(true);
    return m;
}

// One line per snapshot for the comparisons. The three strings are filled in together, then the
// number takes the remaining %4.
QString describe(const TQMemberSnapshot &m)
{
    return QStringLiteral("%1 %2 %3 free=%4").arg(m->memberId(), m->memberName(), m->memberIp()).arg(m->diskFreeSize());
}

// Of the nine registry calls in the first part, four have to stay silent: a second add with a
// known id, the user's own id, a replace with equal data and a removeAll() on an empty registry.
TEST_F(NotificationTest, MemberRegistryTellsWhoCameChangedAndLeft)
{
    auto *n = TQMemberManager::notifier();
    QObject::connect(n, &TQMemberRegistryNotifier::memberAdded, receiver.context(),
                     [this](const TQMemberSnapshot &m) { receiver.note(u"added "_qs + describe(m)); });
    QObject::connect(n, &TQMemberRegistryNotifier::memberChanged, receiver.context(),
                     [this](const TQMemberSnapshot &m) { receiver.note(u"changed "_qs + describe(m)); });
    QObject::connect(n, &TQMemberRegistryNotifier::membersRemoved, receiver.context(),
                     [this](const QStringList &ids) { receiver.note(u"removed "_qs + ids.join(u',')); });
    QObject::connect(n, &TQMemberRegistryNotifier::discoveryFinished, receiver.context(),
                     [this](int count) { receiver.note(u"discovered %1"_qs.arg(count)); });

    TQMemberManager::add(member(u"m1"_qs, u"one"_qs, u"10.0.0.1"_qs));
    TQMemberManager::add(member(u"m1"_qs, u"again"_qs, u"10.0.0.9"_qs)); // kept out: nothing to tell
    TQMemberManager::add(member(u"me"_qs, u"self"_qs, u"10.0.0.7"_qs));  // this user: never listed
    // From another thread, as discovery and the monitors do.
    std::thread([] { TQMemberManager::add(member(u"m2"_qs, u"two"_qs, u"10.0.0.2"_qs)); }).join();
    TQMemberManager::replace(member(u"m1"_qs, u"one"_qs, u"10.0.0.1"_qs)); // the same answer again
    TQMemberInfo fuller = member(u"m1"_qs, u"one"_qs, u"10.0.0.1"_qs);
    // Only this field differs from the stored m1, and that is enough to count as a change: free=0
    // becomes free=42.
    fuller.setDiskFreeSize(42);
    TQMemberManager::replace(fuller);
    // Both members leave in one signal that carries the list of ids, in the order they were added.
    TQMemberManager::removeAll();
    TQMemberManager::removeAll(); // empty already
    TQGlobalData::sharedManager()->setGatewayIp(QString());
    TQMemberManager::getAllZuvoMembers(); // no device network: nothing asked, but the end is told

    // m2 is added on another thread but keeps its place in the list, because join() ends that call
    // before the next one is made.
    EXPECT_EQ(heard(5), (QStringList{"added m1 one 10.0.0.1 free=0", "added m2 two 10.0.0.2 free=0",
                                     "changed m1 one 10.0.0.1 free=42", "removed m1,m2", "discovered 0"}));
    // The snapshot is a copy: later changes of the registry do not reach it.
    TQMemberSnapshot kept;
    // The first connection to memberAdded is still in place, so adding m3 gives two lines, one
    // from each lambda.
    QObject::connect(n, &TQMemberRegistryNotifier::memberAdded, receiver.context(),
                     [&](const TQMemberSnapshot &m) { kept = m; receiver.note(u"kept"_qs); });
    TQMemberManager::add(member(u"m3"_qs, u"three"_qs, u"10.0.0.3"_qs));
    TQMemberManager::replace(member(u"m3"_qs, u"renamed"_qs, u"10.0.0.3"_qs));
    // The five earlier lines plus "added", "kept" and "changed" for m3 make eight. The wait also
    // orders the two threads: `kept` is written on the receiver's thread before its line is noted
    // under the lock, so it can be read here only after that.
    heard(8);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->memberName(), u"three"_qs);
    EXPECT_EQ(TQMemberManager::findByMemberId(u"m3"_qs)->memberName(), u"renamed"_qs);
}

// The drive starts with the public box Pub and the private box Priv. Each step works on the result
// of the one before, so moving a call changes the lines that follow it.
TEST_F(NotificationTest, BoxCatalogueTellsEachRealChange)
{
    const QString drive = pathIn(u"drive"_qs);
    writeTestDrive(drive, {{u"Pub"_qs, true}, {u"Priv"_qs, false}});
    auto device = std::make_shared<TQDeviceInfo>();
    device->setMountPath(drive);
    TQGlobalData::sharedManager()->setDeviceInfo(device);
    const QString system = drive + u"/Velmora System"_qs;
    TQBoxOrderManager::sharedManager()->initialize(system + u"/BoxOrder.velmora"_qs);

    auto *n = TQBoxManager::notifier();
    // The whole catalogue becomes one line, with the flag of each box as a number: "loaded
    // Pub=1,Priv=0".
    QObject::connect(n, &TQBoxCatalogueNotifier::catalogueLoaded, receiver.context(), [this](const QList<TQBoxInfo> &boxes) {
        QStringList names;
        for (const TQBoxInfo &b : boxes)
            names << u"%1=%2"_qs.arg(b.name()).arg(b.open());
        receiver.note(u"loaded "_qs + names.join(u','));
    });
    QObject::connect(n, &TQBoxCatalogueNotifier::boxAdded, receiver.context(),
                     [this](const TQBoxInfo &b) { receiver.note(u"added %1=%2"_qs.arg(b.name()).arg(b.open())); });
    QObject::connect(n, &TQBoxCatalogueNotifier::boxRemoved, receiver.context(),
                     [this](const QString &name) { receiver.note(u"removed "_qs + name); });
    QObject::connect(n, &TQBoxCatalogueNotifier::boxRenamed, receiver.context(),
                     [this](const QString &from, const QString &to) { receiver.note(u"renamed %1>%2"_qs.arg(from, to)); });
    QObject::connect(n, &TQBoxCatalogueNotifier::boxPublishChanged, receiver.context(),
                     [this](const QString &name, int open) { receiver.note(u"publish %1=%2"_qs.arg(name).arg(open)); });
    QObject::connect(n, &TQBoxCatalogueNotifier::boxesReordered, receiver.context(),
                     [this](const QStringList &names) { receiver.note(u"order "_qs + names.join(u',')); });

    TQBoxManager *boxes = TQBoxManager::sharedManager();
    // Loading is itself announced, which is why the connections above are made first.
    boxes->initialize(system + u"/Box.xml"_qs);
    // All three createBox() calls return true, but only the first adds a box. With a name that
    // exists the call at most moves the flag, and that is told as "publish New=0", not as another
    // "added".
    EXPECT_TRUE(boxes->createBox(u"New"_qs, true));
    EXPECT_TRUE(boxes->createBox(u"New"_qs, true));   // nothing changes
    EXPECT_TRUE(boxes->createBox(u"New"_qs, false));  // only the flag
    EXPECT_TRUE(boxes->changePublish(u"New"_qs, false)); // already so
    EXPECT_TRUE(boxes->changePublish(u"Priv"_qs, true));
    // The call takes the new name first and the old one second, while the signal gives them the
    // other way round: "renamed New>Renamed".
    EXPECT_TRUE(boxes->renameBox(u"Renamed"_qs, u"New"_qs));
    // An absent box counts as deleted: the result is true and no boxRemoved is sent.
    EXPECT_TRUE(boxes->deleteBox(u"Nope"_qs));         // not in the catalogue
    // Reordered by display names; "Pub" is left out and so leaves.
    boxes->changeOrder({TQBoxInfo::recvBoxDisplayName(), u"Renamed"_qs, u"Priv"_qs});
    std::thread([boxes] { boxes->deleteBox(u"Renamed"_qs); }).join();

    // changeOrder() alone accounts for two of the eight lines: first the removal of the box that
    // was left out, then the new order. The receive box is named in the call but does not appear
    // in the announced order.
    EXPECT_EQ(heard(8), (QStringList{"loaded Pub=1,Priv=0", "added New=1", "publish New=0", "publish Priv=1",
                                     "renamed New>Renamed", "removed Pub", "order Renamed,Priv", "removed Renamed"}));
    // What a receiver reads once told is the catalogue after the change.
    ASSERT_EQ(boxes->list().size(), 1);
    // Pub left with the reordering and New was deleted under its later name, so Priv is the one
    // box that remains.
    EXPECT_EQ(boxes->list().first().name(), u"Priv"_qs);
}

// A front end that opens no chat window, so a message can arrive for a conversation without one
// and still be stored and told.
class NoWindowFrontEnd : public TQScriptedFrontEnd
{
public:
    TQChatWindowController *newChatWindow(const QList<std::shared_ptr<TQMemberInfo>> &, const QString &) override
    {
        return nullptr;
    }
};

// A message added by this user is only told as stored, while an arriving one is told as stored and
// then as arrived. The key holds the sender and the recipients: u3 writing to "me;u2" gives
// "me;u2;u3", so the sender is not simply put in front.
TEST_F(NotificationTest, ChatStoreTellsWhichConversationGotAMessage)
{
    useOwnKeychainService();
    NoWindowFrontEnd noWindows;
    // The front end is set for the whole process while noWindows is a local, so it has to be
    // replaced again before the test returns. The check further down is an EXPECT, which does not
    // leave the test early.
    TQFrontEnd::setInstance(&noWindows);
    TQChatMsgManager::resetForTesting();
    auto *n = TQChatMsgManager::notifier();
    QObject::connect(n, &TQChatNotifier::messageStored, receiver.context(),
                     [this](const QString &key, const QString &day, const TQChatMsg &msg) {
                         // The day itself is not compared, only its length: eight characters are
                         // noted as "day", and a text of another length is shown as it is and
                         // fails the comparison.
                         receiver.note(u"stored %1 %2 %3"_qs.arg(key, day.size() == 8 ? u"day"_qs : day, msg.text));
                     });
    QObject::connect(n, &TQChatNotifier::messageArrived, receiver.context(),
                     [this](const QString &key, const TQChatMsg &msg) {
                         receiver.note(u"arrived %1 from %2: %3"_qs.arg(key, msg.fromPersonId, msg.text));
                     });

    TQChatMsg sent;
    sent.fromPersonId = u"me"_qs;
    sent.toPersonIds = u"u2"_qs;
    sent.text = u"hello"_qs;
    sent.sendDate = u"1"_qs;
    TQChatMsgManager::addMsg(sent);
    TQChatMsg got;
    got.fromPersonId = u"u3"_qs;
    got.toPersonIds = u"me;u2"_qs;
    got.text = u"hi all"_qs;
    got.sendDate = u"2"_qs;
    // Arrivals come on a sharing server thread.
    std::thread([&] { TQChatMsgManager::messageArrivalNotification(got); }).join();
    EXPECT_EQ(heard(3), (QStringList{"stored me;u2 day hello", "stored me;u2;u3 day hi all",
                                     "arrived me;u2;u3 from u3: hi all"}));
    TQChatMsgManager::resetForTesting();
    // Puts the fixture's own front end back while noWindows still exists.
    TQFrontEnd::setInstance(&frontEnd);
}

// A window that always calls itself miniaturized and ignores what it is sent. In the test below
// two arrivals for it raise the unread count to 1 and then 2.
class FakeChatWindow : public TQChatWindowController
{
public:
    void onMessage(const TQChatMsg &) override {}
    bool isMiniaturized() const override { return true; }
    void showWindow() override {}
};

TEST_F(NotificationTest, ChatStoreTellsUnreadCountsOfAConversation)
{
    useOwnKeychainService();
    TQChatMsgManager::resetForTesting();
    QObject::connect(TQChatMsgManager::notifier(), &TQChatNotifier::unreadChanged, receiver.context(),
                     [this](const QString &key, int count, int total) {
                         receiver.note(u"unread %1 %2 of %3"_qs.arg(key).arg(count).arg(total));
                     });
    FakeChatWindow minimised;
    TQChatMsg got;
    got.fromPersonId = u"u3"_qs;
    got.toPersonIds = u"me"_qs;
    got.text = u"x"_qs;
    const QString key = TQChatMsgManager::chatKeyOf(got);
    TQChatMsgManager::startChatNotification(&minimised, key);
    TQChatMsgManager::messageArrivalNotification(got);
    TQChatMsg second = got; // another message: the same one again is kept once
    second.text = u"y"_qs;
    TQChatMsgManager::messageArrivalNotification(second);
    TQChatMsgManager::chatWindowActivateNotification(&minimised, key);
    TQChatMsgManager::chatWindowActivateNotification(&minimised, key); // nothing unread any more
    TQChatMsgManager::endChatNotification(&minimised, key);
    TQChatMsg sentinel = got;
    sentinel.fromPersonId = u"u4"_qs;
    QObject::connect(TQChatMsgManager::notifier(), &TQChatNotifier::messageArrived, receiver.context(),
                     [this](const QString &k, const TQChatMsg &) { receiver.note(u"arrived "_qs + k); });
    TQChatMsgManager::messageArrivalNotification(sentinel);
    EXPECT_EQ(heard(4), (QStringList{"unread me;u3 1 of 1", "unread me;u3 2 of 2", "unread me;u3 0 of 0",
                                     "arrived me;u4"}));
    TQChatMsgManager::resetForTesting();
}

// ---- Copy jobs --------------------------------------------------------------

class AnsweringObserver : public TQCopyJobObserver
{
public:
    TQCopyClashAnswer askClash(TQCopyClash, const TQFileSystemItemPtr &) override { return {TQCopyClashAnswer::Yes, false}; }
    void showError(const TQText &) override {}
};

// Turns a job's signals into lines. The lambdas hold the receiver but not the job, so they can
// still run after the job is destroyed. Call it before start(), or the first signals may be
// missed.
void listen(TQCopyJob &job, TQThreadReceiver &receiver)
{
    auto *n = job.notifier();
    QObject::connect(n, &TQCopyJobNotifier::progressChanged, receiver.context(), [&receiver](const TQCopyProgress &p) {
        // Only the complete state is noted, so the number of steps on the way does not matter to
        // the tests. The second condition keeps out a state of 0 of 0.
        if (p.completeCount == p.totalCount && p.totalCount > 0)
            receiver.note(u"progress %1/%2 %3/%4"_qs.arg(p.completeCount).arg(p.totalCount).arg(p.completeSize).arg(p.totalSize));
    });
    QObject::connect(n, &TQCopyJobNotifier::itemDone, receiver.context(),
                     [&receiver](const TQFileSystemItemPtr &item, const QString &target) {
                         // The target is cut to its file name because the full path lies in the
                         // sandbox and would not match a fixed text.
                         receiver.note(u"done %1 > %2"_qs.arg(item->relativePath(), QFileInfo(target).fileName()));
                     });
    QObject::connect(n, &TQCopyJobNotifier::clashAsked, receiver.context(),
                     [&receiver](TQCopyClash kind, const TQFileSystemItemPtr &item) {
                         receiver.note(u"clash %1 %2"_qs.arg(kind == TQCopyClash::File ? u"file"_qs : u"folder"_qs,
                                                             item->relativePath()));
                     });
    QObject::connect(n, &TQCopyJobNotifier::errorRaised, receiver.context(),
                     [&receiver](const QString &message) { receiver.note(u"error "_qs + message); });
    QObject::connect(n, &TQCopyJobNotifier::finished, receiver.context(),
                     [&receiver](int code) { receiver.note(u"finished %1"_qs.arg(code)); });
}

// Three items are copied, F, a.txt and b.txt, with 5 + 2 = 7 bytes, hence "progress 3/3 7/7". The
// three bytes of the old b.txt in the target do not count.
TEST_F(NotificationTest, CopyJobTellsItsCourseAndEndsWithFinishedEvenOnceGone)
{
    ASSERT_TRUE(makeFolder(pathIn(u"from/F"_qs)));
    ASSERT_TRUE(makeFolder(pathIn(u"to"_qs)));
    ASSERT_TRUE(writeBytes(pathIn(u"from/F/a.txt"_qs), "alpha"));
    ASSERT_TRUE(writeBytes(pathIn(u"from/b.txt"_qs), "bb"));
    ASSERT_TRUE(writeBytes(pathIn(u"to/b.txt"_qs), "old"));
    // Declared outside the block so that it outlives the job, which is given its address.
    AnsweringObserver observer;
    {
        // The job is gone before the receiver has heard it all: what was
        // told still arrives.
        TQCopyJob job({TQFileSystemItem::create(pathIn(u"from/F"_qs)), TQFileSystemItem::create(pathIn(u"from/b.txt"_qs))},
                      {}, pathIn(u"to"_qs), {}, false, &observer);
        listen(job, receiver);
        job.start();
        // The copying is over before the block destroys the job; only the delivery of queued
        // signals may still be going on. The code returned here is the one sent with finished, so
        // Done appears as 0.
        EXPECT_EQ(job.wait(), TQCopyJob::Done);
    }
    EXPECT_EQ(heard(6), (QStringList{"done F > F", "done a.txt > a.txt", "clash file b.txt", "done b.txt > b.txt",
                                     "progress 3/3 7/7", "finished 0"}));
    // The answer to the clash took effect: "old" was replaced by "bb".
    EXPECT_EQ(readBytes(pathIn(u"to/b.txt"_qs)), "bb");
}

TEST_F(NotificationTest, CopyJobTellsTheErrorThatStopsIt)
{
    ASSERT_TRUE(makeFolder(pathIn(u"to"_qs)));
    // The path is never created. Marked as a folder, the item makes the job try to read its
    // contents, which is the failure named in the expected message.
    const auto missing = TQFileSystemItem::create(pathIn(u"gone"_qs));
    missing->setIsDir(true); // a folder that vanished after it was listed
    AnsweringObserver observer;
    TQCopyJob job({missing}, {}, pathIn(u"to"_qs), {}, false, &observer);
    listen(job, receiver);
    job.start();
    EXPECT_EQ(job.wait(), TQCopyJob::Failed);
    // No item was copied, so neither a "done" line nor a complete progress comes. The job still
    // ends with finished, where Failed appears as 4.
    EXPECT_EQ(heard(2), (QStringList{u"error \"gone\" の内容を読み込めません。"_qs, u"finished 4"_qs}));
}

} // namespace
