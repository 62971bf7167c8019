/*
 * Checks how chat messages are keyed, stored, gathered into a history and passed to a window or
 * counted as unread. Fixture tests run as user "u1" on a store opened during set-up, while a fake
 * front end hands out fake windows and records badge texts. A message made by message() enters
 * through add, addMsg or messageArrivalNotification, and comes back as a raw record from fetch or
 * as a message from findByDate. Window registrations and unread counts outlive a single call, so
 * the fixture resets the manager before and after a test.
 */
#include "core/exception.h"
#include "core/globaldata.h"
#include "core/misc.h"
#include "core/store.h"
#include "core/usersetting.h"
#include "core/chatmsgmanager.h"
#include "core/chatwindowcontroller.h"
#include "core/memberinfo.h"
#include "tests/support/application.h"
#include "tests/support/sandbox.h"

namespace {

// Keeps the text of what the manager hands over and lets a test choose the minimised state.
// ChatFrontEnd fills members for the windows it makes; a window declared inside a test leaves the
// list empty.
class FakeChatWindow : public TQChatWindowController
{
public:
    void onMessage(const TQChatMsg &msg) override { received << msg.text; }
    bool isMiniaturized() const override { return minimised; }
    void showWindow() override { shown = true; }

    QList<std::shared_ptr<TQMemberInfo>> members;
    QStringList received;
    // Decides whether an arrival counts as unread: two messages into a minimised window give a
    // count of 2, while one into a window on screen leaves it at 0.
    bool minimised = false;
    // Set by showWindow alone, so a test can tell a window that was brought up from one that was
    // merely created.
    bool shown = false;
};

// Records the badge and makes fake message windows.
class ChatFrontEnd : public TQScriptedFrontEnd
{
public:
    TQChatWindowController *newChatWindow(const QList<std::shared_ptr<TQMemberInfo>> &members,
                                          const QString &chatKey) override
    {
        // The front end owns the window and the manager gets a bare pointer. That pointer survives
        // growth of the vector, because a reallocation moves the unique_ptrs and not the windows
        // they point to.
        auto window = std::make_unique<FakeChatWindow>();
        window->members = members;
        windows.push_back(std::move(window));
        keys << chatKey;
        return windows.back().get();
    }
    void setBadgeText(const QString &text) override { badges << text; }

    std::vector<std::unique_ptr<FakeChatWindow>> windows;
    // Filled in step with windows, so keys[i] belongs to windows[i].
    QStringList keys;
    // Empty texts are kept too: the last entry tells what the badge shows now, and an unchanged
    // size proves that no badge call was made.
    QStringList badges;
};

TQChatMsg message(const QString &from, const QString &toIds, const QString &text, quint64 sendDate = 1)
{
    TQChatMsg m;
    m.fromPersonId = from;
    m.fromPersonName = QStringLiteral("name-") + from;
    // The last character of the id becomes the last part of the address, so ids used together need
    // different final digits: "u2" and "u12" would both give 10.0.0.2.
    m.fromPersonIp = QStringLiteral("10.0.0.") + from.right(1);
    m.toPersonIds = toIds;
    QStringList names, ips;
    // split keeps empty parts, so an empty toIds still runs the loop once and yields the name
    // "name-".
    for (const QString &id : toIds.split(u';')) {
        names << QStringLiteral("name-") + id;
        ips << QStringLiteral("10.0.0.") + id.right(1);
    }
    m.toPersonNames = names.join(u';');
    m.toPersonIps = ips.join(u';');
    m.text = text;
    m.sendDate = QString::number(sendDate);
    return m;
}

class ChatTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        useOwnKeychainService();
        // The manager asks the front end for new windows and badge changes, so the fake has to be
        // in place before the first message arrives.
        TQFrontEnd::setInstance(&chatFrontEnd);
        // The manager's functions take no store argument and work on the one set here. Opening can
        // give a null pointer; the assertion below then fails the set-up, and the test body does
        // not run.
        TQGlobalData::sharedManager()->setManagedObjectContext(TQStore::managedObjectContext());
        ASSERT_TRUE(TQGlobalData::sharedManager()->managedObjectContext());
        // This id is the one left out of history addressees and of a new window's members, so the
        // expected lists below lack "u1".
        TQUserSetting::setUserId(QStringLiteral("u1"));
        TQChatMsgManager::resetForTesting();
    }
    void TearDown() override
    {
        // Windows are registered by bare pointer, and those made by chatFrontEnd die with the
        // fixture, so the manager is reset while they still exist.
        TQChatMsgManager::resetForTesting();
        SandboxedTest::TearDown();
    }

    ChatFrontEnd chatFrontEnd;
};

TEST(ChatKeys, SameConversationSameKeyWhoeverSends)
{
    // The expected key is the sorted ids joined by ';', and a single id stands without a
    // separator. Sorting goes by character code: "u10" precedes "u2" because '1' is less than '2',
    // and "B" (66) precedes "a" (97).
    const struct { QStringList ids; const char *key; } cases[] = {
        {{"u2", "u1", "u3"}, "u1;u2;u3"},
        {{"u1", "u2", "u3"}, "u1;u2;u3"},
        {{"u2", "u10"}, "u10;u2"},        // plain text order, not numeric
        {{"b", "B", "a"}, "B;a;b"},       // case-sensitive
        {{"13300000000000"}, "13300000000000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TQChatMsgManager::makeChatKey(c.ids), QLatin1String(c.key));
    // Both messages involve u1, u2 and u3. The sender has to be part of the key: from the
    // addressees alone the two would differ, as "u1;u3" and "u2;u3".
    EXPECT_EQ(TQChatMsgManager::chatKeyOf(message(QStringLiteral("u2"), QStringLiteral("u1;u3"), {})),
              TQChatMsgManager::chatKeyOf(message(QStringLiteral("u1"), QStringLiteral("u2;u3"), {})));
}

TEST(ChatKeys, DayKeyIsTheLocalDate)
{
    EXPECT_EQ(TQChatMsgManager::dayKey(QDate(2014, 12, 31)), QStringLiteral("20141231"));
    // Month and day are padded to two digits, which keeps the key at eight characters and makes
    // text order equal to date order.
    EXPECT_EQ(TQChatMsgManager::dayKey(QDate(2013, 1, 5)), QStringLiteral("20130105"));
    const QDateTime lateEvening(QDate(2014, 12, 31), QTime(23, 59, 59));
    EXPECT_EQ(TQChatMsgManager::dayKey(lateEvening), QStringLiteral("20141231"));
    // The same moment given in UTC must still yield the local day. At five hours behind UTC it
    // reads 04:59:59 on 1 January there, yet the key stays 20141231.
    EXPECT_EQ(TQChatMsgManager::dayKey(lateEvening.toUTC()), QStringLiteral("20141231"));
}

// isEqual is true for an object compared with itself. Between two objects it goes by content, and
// an absent field matches nothing, not even another absent one.
TEST(ChatMsgRecord, DistinctMessagesAreNeverEqual)
{
    const TQChatMsg a = message(QStringLiteral("u1"), QStringLiteral("u2"), QStringLiteral("hi"));
    // An exact copy, so the unequal result below cannot come from differing values; it comes from
    // toPersonId and toPersonName, which message() leaves unset.
    const TQChatMsg b = a;
    EXPECT_TRUE(a.isEqual(&a));
    EXPECT_FALSE(a.isEqual(&b)); // the single-addressee fields are absent
    TQChatMsg c = a, d = a;
    // With both single-addressee fields filled in alike, two separate objects do compare equal,
    // until the text of one is changed.
    c.toPersonId = d.toPersonId = QStringLiteral("u2");
    c.toPersonName = d.toPersonName = QStringLiteral("name-u2");
    EXPECT_TRUE(c.isEqual(&d));
    d.text = QStringLiteral("other");
    EXPECT_FALSE(c.isEqual(&d));
}

TEST_F(ChatTest, MessagesAreStoredPerDayAndConversation)
{
    // Sender u2 and addressees u1 and u3 give the key "u1;u2;u3". The ';' in the text checks that
    // message text is not split the way the id lists are.
    const TQChatMsg m = message(QStringLiteral("u2"), QStringLiteral("u1;u3"), QStringLiteral("a;b text"), 42);
    TQChatMsgManager::add(m, QStringLiteral("20141231"));
    // Same day but the key "u1;u2", so a lookup by day alone would wrongly pick it up.
    TQChatMsgManager::add(message(QStringLiteral("u2"), QStringLiteral("u1"), QStringLiteral("other")), QStringLiteral("20141231"));
    // addMsg takes no day and files the message under the current date.
    TQChatMsgManager::addMsg(message(QStringLiteral("u3"), QStringLiteral("u1;u2"), QStringLiteral("today")));

    // A record's day field holds the day, a dash and the conversation key. Matching that whole
    // string leaves out the second message (another key) and the third (another day).
    const auto records = TQChatMsgManager::fetch(QStringLiteral("20141231-u1;u2;u3"));
    ASSERT_EQ(records.size(), 1);
    // The record has one addressee field, which takes the whole list with its separators.
    // findByDate puts that list back into toPersonIds, as checked further down.
    EXPECT_EQ(records[0].toPersonId, QStringLiteral("u1;u3"));
    EXPECT_EQ(records[0].toPersonName, QStringLiteral("name-u1;name-u3"));
    EXPECT_EQ(TQChatMsgManager::fetchAll().size(), 3);

    const auto day = TQChatMsgManager::findByDate(QDate(2014, 12, 31), QStringLiteral("u1;u2;u3"));
    ASSERT_EQ(day.size(), 1);
    EXPECT_EQ(day[0].text, QStringLiteral("a;b text"));
    EXPECT_EQ(day[0].toPersonIds, QStringLiteral("u1;u3"));
    EXPECT_EQ(day[0].toPersonNames, QStringLiteral("name-u1;name-u3"));
    EXPECT_EQ(day[0].fromPersonName, QStringLiteral("name-u2"));
    EXPECT_EQ(day[0].sendDate, QStringLiteral("42"));
    EXPECT_TRUE(day[0].fromPersonIp.isNull()); // addresses are not stored

    const auto today = TQChatMsgManager::findByDate(QDate::currentDate(), QStringLiteral("u1;u2;u3"));
    ASSERT_EQ(today.size(), 1);
    EXPECT_EQ(today[0].text, QStringLiteral("today"));
}

TEST_F(ChatTest, HistoryListsEachConversationOnceWithoutThisUser)
{
    // One conversation over three days, the latest in the middle of the
    // store; one in which this user only received; a record too short to
    // carry a key.
    TQChatMsgManager::add(message(QStringLiteral("u1"), QStringLiteral("u2;u3"), QStringLiteral("1"), 130000000000000000), QStringLiteral("20141229"));
    // Sent 900000000 units of 100 ns, or 90 seconds, after the first message, and added before the
    // middle one. Taking the last record read would therefore report the wrong time; the send
    // times have to be compared.
    TQChatMsgManager::add(message(QStringLiteral("u2"), QStringLiteral("u1;u3"), QStringLiteral("3"), 130000000900000000), QStringLiteral("20141231"));
    TQChatMsgManager::add(message(QStringLiteral("u3"), QStringLiteral("u2;u1"), QStringLiteral("2"), 130000000500000000), QStringLiteral("20141230"));
    // u1 is merely one of two addressees here, and the conversation must still appear, under
    // "u1;u4;u5".
    TQChatMsgManager::add(message(QStringLiteral("u4"), QStringLiteral("u5;u1"), QStringLiteral("x"), 7), QStringLiteral("20141231"));
    // The day field stops after the dash, so no key can be cut from it. It goes straight into the
    // store because add builds that field from a message's ids.
    TQChatMsgObject shortRecord{0, QStringLiteral("20141231-"), QStringLiteral("u9"), QStringLiteral("n"),
                                QStringLiteral("u1"), QStringLiteral("n1"), QStringLiteral("t"), QStringLiteral("9")};
    ASSERT_TRUE(TQGlobalData::sharedManager()->managedObjectContext()->insertChatMsg(shortRecord));

    const auto history = TQChatMsgManager::findHistory();
    // Five records: three share one key, one has its own, and the short one is skipped.
    ASSERT_EQ(history.size(), 2);
    // Looking entries up by key leaves the order of the history list open.
    QHash<QString, TQChatHistory> byKey;
    for (const auto &h : history)
        byKey.insert(h.chatKey, h);
    ASSERT_TRUE(byKey.contains(QStringLiteral("u1;u2;u3")));
    const TQChatHistory &group = byKey[QStringLiteral("u1;u2;u3")];
    EXPECT_EQ(group.sendDate, QStringLiteral("130000000900000000"));
    // u1 is taken out of ids and names alike, so the two lists still match position by position.
    EXPECT_EQ(group.toIds, QStringLiteral("u2;u3"));
    EXPECT_EQ(group.toNames, QStringLiteral("name-u2;name-u3"));
    const TQChatHistory &received = byKey[QStringLiteral("u1;u4;u5")];
    // Here u4 is the sender: the list names everyone in the conversation but this user, not just
    // the addressees of the message.
    EXPECT_EQ(received.toIds, QStringLiteral("u4;u5"));
    EXPECT_EQ(received.toNames, QStringLiteral("name-u4;name-u5"));
}

TEST(ChatHistoryRecord, SendDateTextIsLocalTime)
{
    // Built as local time and converted to file time, so the expected text holds in whatever zone
    // the test runs. The 5, 3 and 9 show the padding to two digits.
    const QDateTime moment(QDate(2013, 12, 5), QTime(14, 3, 9));
    const TQChatHistory h{QString::number(TQMisc::toWinFileTime(moment)), {}, {}, {}};
    EXPECT_EQ(h.sendDateText(), QStringLiteral("2013/12/05 14:03:09"));
}

TEST_F(ChatTest, ArrivalsIntoAMinimisedWindowCountAsUnread)
{
    FakeChatWindow window;
    window.minimised = true;
    const QString key = QStringLiteral("u1;u2");
    // Registering the window under its key is what makes later arrivals go to it instead of
    // opening a new one.
    TQChatMsgManager::startChatNotification(&window, key);

    TQChatMsgManager::messageArrivalNotification(message(QStringLiteral("u2"), QStringLiteral("u1"), QStringLiteral("one")));
    TQChatMsgManager::messageArrivalNotification(message(QStringLiteral("u2"), QStringLiteral("u1"), QStringLiteral("two")));
    // A minimised window still receives the texts; counting happens in addition to delivery.
    EXPECT_EQ(window.received, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_EQ(TQChatMsgManager::unreadSummary(), 2);
    EXPECT_EQ(TQChatMsgManager::unreadCount(key), 2);
    // last() must not be called on an empty list, hence the fatal check first.
    ASSERT_FALSE(chatFrontEnd.badges.isEmpty());
    EXPECT_EQ(chatFrontEnd.badges.last(), QStringLiteral("2"));
    EXPECT_TRUE(chatFrontEnd.windows.empty());

    TQChatMsgManager::chatWindowActivateNotification(&window, key);
    // With nothing unread the badge text is empty, not "0".
    EXPECT_EQ(chatFrontEnd.badges.last(), QString());
    EXPECT_EQ(TQChatMsgManager::unreadSummary(), 0);

    // A window on screen takes the message without counting it.
    window.minimised = false;
    // Comparing sizes shows that the badge was not set again, which comparing the last text could
    // not.
    const int badges = chatFrontEnd.badges.size();
    TQChatMsgManager::messageArrivalNotification(message(QStringLiteral("u2"), QStringLiteral("u1"), QStringLiteral("three")));
    EXPECT_EQ(TQChatMsgManager::unreadSummary(), 0);
    EXPECT_EQ(chatFrontEnd.badges.size(), badges);
    // Two messages from the minimised phase and one from the visible phase: storing does not
    // depend on the window's state.
    EXPECT_EQ(TQChatMsgManager::fetch(TQChatMsgManager::dayKey(QDate::currentDate()) + QStringLiteral("-u1;u2")).size(), 3);

    // The window is a local variable, so it has to be unregistered before the test returns.
    TQChatMsgManager::endChatNotification(&window, key);
    EXPECT_EQ(TQChatMsgManager::findWindorController(key), nullptr);
}

TEST_F(ChatTest, ArrivalWithoutAWindowOpensOneEndingWithTheSender)
{
    // u1 stands in the middle of the addressees, so removing this user must not disturb the order
    // of the others.
    TQChatMsgManager::messageArrivalNotification(message(QStringLiteral("u3"), QStringLiteral("u2;u1;u4"), QStringLiteral("hello")));
    ASSERT_EQ(chatFrontEnd.windows.size(), 1u);
    FakeChatWindow &window = *chatFrontEnd.windows[0];
    EXPECT_TRUE(window.shown);
    EXPECT_TRUE(window.received.isEmpty()); // it shows the day's messages itself
    QStringList ids, ips, names;
    for (const auto &m : window.members) {
        ids << m->memberId();
        ips << m->memberIp();
        names << m->memberName();
    }
    // Addressees without u1 keep the message's order and the sender comes last, giving u2, u4, u3.
    // The conversation key is sorted instead and still contains u1.
    EXPECT_EQ(ids, (QStringList{QStringLiteral("u2"), QStringLiteral("u4"), QStringLiteral("u3")}));
    // Each member keeps the address belonging to its id, so u1's address has to be dropped
    // together with u1.
    EXPECT_EQ(ips, (QStringList{QStringLiteral("10.0.0.2"), QStringLiteral("10.0.0.4"), QStringLiteral("10.0.0.3")}));
    EXPECT_EQ(names.last(), QStringLiteral("name-u3"));
    EXPECT_EQ(chatFrontEnd.keys, QStringList{QStringLiteral("u1;u2;u3;u4")});
    EXPECT_EQ(TQChatMsgManager::findWindorController(QStringLiteral("u1;u2;u3;u4")), &window);
    EXPECT_EQ(TQChatMsgManager::openedWindow().size(), 1);
    EXPECT_EQ(TQChatMsgManager::unreadSummary(), 0);

    // The next message goes to that window.
    TQChatMsgManager::messageArrivalNotification(message(QStringLiteral("u4"), QStringLiteral("u1;u2;u3"), QStringLiteral("again")));
    // u4 writing to u1, u2 and u3 is the same group of four, so the sorted key finds the window
    // already open.
    EXPECT_EQ(chatFrontEnd.windows.size(), 1u);
    EXPECT_EQ(window.received, QStringList{QStringLiteral("again")});
}

TEST_F(ChatTest, ManySendersOpenABoundedNumberOfWindowsAndTheRestWaitAsUnread)
{
    // Senders u2..u9 (ids another member may make up at will), then a
    // second message from a waiting one and from one with a window.
    const int senders = 8;
    for (int i = 2; i < 2 + senders; ++i)
        TQChatMsgManager::messageArrivalNotification(
            message(QStringLiteral("u%1").arg(i), QStringLiteral("u1"), QStringLiteral("hi %1").arg(i)));
    TQChatMsgManager::messageArrivalNotification(message(QStringLiteral("u7"), QStringLiteral("u1"), QStringLiteral("again")));
    TQChatMsgManager::messageArrivalNotification(message(QStringLiteral("u2"), QStringLiteral("u1"), QStringLiteral("more")));

    // The limit is 4, as the four keys below show; the first four senders get windows and u6 to u9
    // wait.
    ASSERT_EQ(chatFrontEnd.windows.size(), size_t(TQChatMsgManager::MaxArrivalWindows));
    EXPECT_EQ(chatFrontEnd.keys, (QStringList{QStringLiteral("u1;u2"), QStringLiteral("u1;u3"), QStringLiteral("u1;u4"),
                                              QStringLiteral("u1;u5")}));
    // u2's first message opened the window and was not handed to it; the second one is.
    EXPECT_EQ(chatFrontEnd.windows[0]->received, QStringList{QStringLiteral("more")});
    const int waiting = senders - TQChatMsgManager::MaxArrivalWindows;
    // Four waiting conversations with one message each, plus the second message from u7, make 5.
    EXPECT_EQ(TQChatMsgManager::unreadSummary(), waiting + 1);
    EXPECT_EQ(chatFrontEnd.badges.last(), QString::number(waiting + 1));
    const QList<TQUnreadConversation> unread = TQChatMsgManager::unreadConversations();
    QStringList shown;
    // Written as key=count/latest text. The list runs from the most recent arrival back, so u7
    // moves to the front with its second message, ahead of u9, u8 and u6.
    for (const TQUnreadConversation &c : unread)
        shown << c.chatKey + u'=' + QString::number(c.count) + u'/' + c.latest.text;
    EXPECT_EQ(shown, (QStringList{QStringLiteral("u1;u7=2/again"), QStringLiteral("u1;u9=1/hi 9"),
                                  QStringLiteral("u1;u8=1/hi 8"), QStringLiteral("u1;u6=1/hi 6")}));
    // Every message is kept, waiting or not.
    EXPECT_EQ(TQChatMsgManager::fetch(TQChatMsgManager::dayKey(QDate::currentDate()) + QStringLiteral("-u1;u7")).size(), 2);

    // Opened and read: it leaves the unread list; the others stay.
    FakeChatWindow opened;
    // This window comes from the test itself, not from the front end, as when the user opens a
    // waiting conversation.
    TQChatMsgManager::startChatNotification(&opened, QStringLiteral("u1;u7"));
    TQChatMsgManager::chatWindowActivateNotification(&opened, QStringLiteral("u1;u7"));
    // u7 held 2 of the 5 unread messages. The remaining 3 are one each from u6, u8 and u9, so the
    // message count and the number of conversations are both waiting - 1.
    EXPECT_EQ(TQChatMsgManager::unreadSummary(), waiting - 1);
    EXPECT_EQ(TQChatMsgManager::unreadConversations().size(), waiting - 1);
    EXPECT_EQ(TQChatMsgManager::unreadConversations().first().chatKey, QStringLiteral("u1;u9"));
    TQChatMsgManager::messageArrivalNotification(message(QStringLiteral("u7"), QStringLiteral("u1"), QStringLiteral("seen")));
    EXPECT_EQ(opened.received, QStringList{QStringLiteral("seen")});
    EXPECT_EQ(TQChatMsgManager::unreadSummary(), waiting - 1);
    TQChatMsgManager::endChatNotification(&opened, QStringLiteral("u1;u7"));
}

TEST_F(ChatTest, FailedSaveRaisesAndShowsNothing)
{
    TQGlobalData::sharedManager()->managedObjectContext()->failWritesForTesting(true);
    try {
        TQChatMsgManager::messageArrivalNotification(message(QStringLiteral("u2"), QStringLiteral("u1"), QStringLiteral("lost")));
        // Reached if nothing was thrown; FAIL then ends the test.
        FAIL() << "no exception";
    } catch (const TQException &e) {
        EXPECT_EQ(e.name(), QStringLiteral("data access error"));
        EXPECT_EQ(e.reason(), QStringLiteral("fail insert 'chat msg'."));
    }
    // Saving has to come before opening a window, so that no window comes up for a message that
    // was not kept.
    EXPECT_TRUE(chatFrontEnd.windows.empty());
}

TEST_F(ChatTest, MessagesSurviveReopeningTheStore)
{
    TQChatMsgManager::add(message(QStringLiteral("u2"), QStringLiteral("u1"), QStringLiteral("kept")), QStringLiteral("20240101"));
    // The old store is let go before the next one is opened, so the message has to come from the
    // file. In a single call the argument would be evaluated, and the new store opened, while the
    // old one was still held.
    TQGlobalData::sharedManager()->setManagedObjectContext(nullptr);
    TQGlobalData::sharedManager()->setManagedObjectContext(TQStore::managedObjectContext());
    const auto day = TQChatMsgManager::findByDate(QDate(2024, 1, 1), QStringLiteral("u1;u2"));
    ASSERT_EQ(day.size(), 1);
    EXPECT_EQ(day[0].text, QStringLiteral("kept"));
}

} // namespace
