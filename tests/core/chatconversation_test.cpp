// A message window's view of its conversation: the days it reads from the
// store and the order it shows the messages in; and the one-line form in
// which the terminal tools print what other members wrote.

#include "core/chatmsgmanager.h"
#include "core/globaldata.h"
#include "core/misc.h"
#include "core/printable.h"
#include "core/store.h"
#include "core/usersetting.h"
#include "tests/support/application.h"
#include "tests/support/sandbox.h"

#include <QTimeZone>

namespace {

// Builds one side of a two-person chat: u1 writes to u2, and other senders write to u1. u2's
// messages therefore fall under "u1;u2", while u3's fall under "u1;u3" and serve as the other
// conversation.
TQChatMsg from(const QString &sender, const QString &text, const QString &sendDate)
{
    TQChatMsg m;
    m.fromPersonId = sender;
    m.fromPersonName = sender + QStringLiteral("-name");
    m.toPersonIds = sender == QLatin1String("u1") ? QStringLiteral("u2") : QStringLiteral("u1");
    m.toPersonNames = QStringLiteral("x");
    m.text = text;
    m.sendDate = sendDate;
    return m;
}

QStringList texts(const QList<TQChatMsg> &messages)
{
    QStringList out;
    for (const TQChatMsg &m : messages)
        out << m.text;
    return out;
}

// Opens the store as user u1 but installs no front end of its own, since these tests add, sort and
// read messages without windows or badges.
class ConversationTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        useOwnKeychainService();
        TQGlobalData::sharedManager()->setManagedObjectContext(TQStore::managedObjectContext());
        ASSERT_TRUE(TQGlobalData::sharedManager()->managedObjectContext());
        TQUserSetting::setUserId(QStringLiteral("u1"));
    }
    // The sorted key shared by both directions of the chat between u1 and u2.
    const QString key = QStringLiteral("u1;u2");
};

} // namespace

TEST(ConversationOrder, ByTimeAsTextThenBySenderId)
{
    QList<TQChatMsg> m{from(QStringLiteral("u2"), QStringLiteral("c"), QStringLiteral("300")),
                       from(QStringLiteral("u2"), QStringLiteral("b2"), QStringLiteral("200")),
                       from(QStringLiteral("u1"), QStringLiteral("b1"), QStringLiteral("200")),
                       from(QStringLiteral("u3"), QStringLiteral("a"), QStringLiteral("100")),
                       // Compared as text: "1000" comes before "300".
                       from(QStringLiteral("u1"), QStringLiteral("text-order"), QStringLiteral("1000"))};
    // As text the times run "100", "1000", "200", "200", "300": a prefix comes before the longer
    // string, and '1' before '2'. The tie at "200" is settled by sender id, which puts u1's "b1"
    // ahead of u2's "b2" although it was added later.
    TQChatMsgManager::sortMessages(m);
    EXPECT_EQ(texts(m), (QStringList{QStringLiteral("a"), QStringLiteral("text-order"), QStringLiteral("b1"),
                                     QStringLiteral("b2"), QStringLiteral("c")}));
}

TEST_F(ConversationTest, TodayAndTomorrowWithoutATargetDay)
{
    // The present moment is passed in, so the result does not depend on the clock. The last day of
    // the year also makes tomorrow fall in another month and year.
    const QDateTime now(QDate(2014, 12, 31), QTime(10, 0));
    TQChatMsgManager::add(from(QStringLiteral("u2"), QStringLiteral("yesterday"), QStringLiteral("1")), QStringLiteral("20141230"));
    // Added before the earlier message of the same day, so the expected order can only come from
    // sorting by send time.
    TQChatMsgManager::add(from(QStringLiteral("u2"), QStringLiteral("today-late"), QStringLiteral("3")), QStringLiteral("20141231"));
    TQChatMsgManager::add(from(QStringLiteral("u1"), QStringLiteral("today-early"), QStringLiteral("2")), QStringLiteral("20141231"));
    TQChatMsgManager::add(from(QStringLiteral("u2"), QStringLiteral("tomorrow"), QStringLiteral("4")), QStringLiteral("20150101"));
    TQChatMsgManager::add(from(QStringLiteral("u2"), QStringLiteral("in two days"), QStringLiteral("5")), QStringLiteral("20150102"));
    // Another conversation on the same day stays out.
    TQChatMsg other = from(QStringLiteral("u3"), QStringLiteral("other"), QStringLiteral("2"));
    TQChatMsgManager::add(other, QStringLiteral("20141231"));

    // Without a target day the read covers the day of now and the next one, 20141231 and 20150101.
    // Yesterday and the day after tomorrow stay out.
    EXPECT_EQ(texts(TQChatMsgManager::findConversation(key, std::nullopt, now)),
              (QStringList{QStringLiteral("today-early"), QStringLiteral("today-late"), QStringLiteral("tomorrow")}));
}

TEST_F(ConversationTest, FromTheTargetDayOn)
{
    const QDateTime now(QDate(2014, 12, 31), QTime(10, 0));
    // The day serves as text and as send time too, so sorted messages come out in day order.
    for (const char *day : {"20141227", "20141228", "20141229", "20141230", "20141231"})
        TQChatMsgManager::add(from(QStringLiteral("u2"), QString::fromLatin1(day), QString::fromLatin1(day)),
                              QString::fromLatin1(day));
    // The target's time of day, 23:30, is later than that of now, 10:00. It must not matter: the
    // 29th counts as a whole day, and each day up to tomorrow is read once.
    const QDateTime latest(QDate(2014, 12, 29), QTime(23, 30));
    EXPECT_EQ(texts(TQChatMsgManager::findConversation(key, latest, now)),
              (QStringList{QStringLiteral("20141229"), QStringLiteral("20141230"), QStringLiteral("20141231")}));
    // A target after tomorrow shows nothing.
    EXPECT_TRUE(TQChatMsgManager::findConversation(key, now.addDays(3), now).isEmpty());
}

// A sending time from centuries ago (another member wrote it) reads the
// same days in one pass instead of one query per day.
TEST_F(ConversationTest, AFarTargetDayReadsTheSameMessages)
{
    const QDateTime now(QDate(2014, 12, 31), QTime(10, 0));
    // File time 0 is the start of 1 January 1601 in UTC, so this message lies at the far end of
    // the range. Reading day by day from there would take more than 150,000 queries.
    TQChatMsgManager::add(from(QStringLiteral("u2"), QStringLiteral("old"), QStringLiteral("1")), QStringLiteral("16010101"));
    TQChatMsgManager::add(from(QStringLiteral("u2"), QStringLiteral("mid"), QStringLiteral("2")), QStringLiteral("20000101"));
    TQChatMsgManager::add(from(QStringLiteral("u2"), QStringLiteral("late"), QStringLiteral("3")), QStringLiteral("20150101"));
    // One day past tomorrow: reading in one pass must keep the same upper bound as reading by day.
    TQChatMsgManager::add(from(QStringLiteral("u2"), QStringLiteral("beyond"), QStringLiteral("4")), QStringLiteral("20150102"));
    // Shares its day with "mid" but has the key "u1;u3", so the one-pass read has to filter by
    // conversation as well as by date.
    TQChatMsg other = from(QStringLiteral("u3"), QStringLiteral("other"), QStringLiteral("2"));
    TQChatMsgManager::add(other, QStringLiteral("20000101"));
    const QDateTime first = TQMisc::fromWinFileTime(0);
    EXPECT_EQ(texts(TQChatMsgManager::findConversation(key, first, now)),
              (QStringList{QStringLiteral("old"), QStringLiteral("mid"), QStringLiteral("late")}));
    // The same answer both ways, at the edge of the one-pass read.
    const QDateTime edge = now.addDays(1 - TQChatMsgManager::MaxDaysQueried);
    TQChatMsgManager::add(from(QStringLiteral("u2"), QStringLiteral("edge"), QStringLiteral("0")),
                          TQChatMsgManager::dayKey(edge.date()));
    EXPECT_EQ(texts(TQChatMsgManager::findConversation(key, edge, now)), (QStringList{QStringLiteral("edge"), QStringLiteral("late")}));
    EXPECT_EQ(texts(TQChatMsgManager::findConversation(key, edge.addDays(-1), now)),
              (QStringList{QStringLiteral("edge"), QStringLiteral("late")}));
}

// Each calendar day once, also across a day that has 23 or 25 hours.
TEST_F(ConversationTest, DaylightSavingDaysAreNeitherSkippedNorRepeated)
{
    // The variable takes effect for the C library once tzset has run. It applies to the whole
    // process, not just to this test.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    const QDateTime now(QDate(2014, 10, 27), QTime(0, 30)); // after the 25-hour day
    TQChatMsgManager::add(from(QStringLiteral("u2"), QStringLiteral("25h"), QStringLiteral("1")), QStringLiteral("20141026"));
    TQChatMsgManager::add(from(QStringLiteral("u2"), QStringLiteral("next"), QStringLiteral("2")), QStringLiteral("20141027"));
    TQChatMsgManager::add(from(QStringLiteral("u2"), QStringLiteral("after"), QStringLiteral("3")), QStringLiteral("20141028"));
    // Stepping by 24 hours would go wrong here: 26 October 00:30 plus 24 hours is 23:30 on the
    // same date, as that day has 25 hours, and "25h" would be read twice.
    const QDateTime first(QDate(2014, 10, 26), QTime(0, 30));
    EXPECT_EQ(texts(TQChatMsgManager::findConversation(key, first, now)),
              (QStringList{QStringLiteral("25h"), QStringLiteral("next"), QStringLiteral("after")}));
    // Spring: 23 hours on 30 March 2014.
    const QDateTime spring(QDate(2014, 3, 29), QTime(23, 30));
    TQChatMsgManager::add(from(QStringLiteral("u2"), QStringLiteral("29"), QStringLiteral("4")), QStringLiteral("20140329"));
    TQChatMsgManager::add(from(QStringLiteral("u2"), QStringLiteral("30"), QStringLiteral("5")), QStringLiteral("20140330"));
    TQChatMsgManager::add(from(QStringLiteral("u2"), QStringLiteral("31"), QStringLiteral("6")), QStringLiteral("20140331"));
    // addDays moves by calendar day, making now the 30th at 23:30 and the last day read the 31st.
    EXPECT_EQ(texts(TQChatMsgManager::findConversation(key, spring, spring.addDays(1))),
              (QStringList{QStringLiteral("29"), QStringLiteral("30"), QStringLiteral("31")}));
    // The checks above do not end the test when they fail, so the zone setting is removed after a
    // failed check too.
    qunsetenv("TZ");
    tzset();
}

// Covers line breaks, terminal escape sequences and characters that reorder text, any of which
// could let a message alter the display around it. Ordinary text, full-width characters included,
// passes unchanged.
TEST(PrintableLine, ControlCharactersAreShownNotObeyed)
{
    const struct { QString in; const char *out; } cases[] = {
        {QStringLiteral("plain テキスト　全角"), "plain テキスト　全角"},
        {QStringLiteral("two\nlines\r\ttab"), "two\\nlines\\r\\ttab"},
        {QStringLiteral("back\\slash"), "back\\\\slash"},
        {QStringLiteral("\x1b[2Jclear"), "\\x1b[2Jclear"},
        {QString(QChar(0x7f)) + QChar(0x9b) + QStringLiteral("31m"), "\\x7f\\u{009b}31m"},
        {QString(QChar(0x202e)) + QStringLiteral("txt.exe"), "\\u{202e}txt.exe"},
        {QString(), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tqPrintableLine(c.in), QString::fromUtf8(c.out)) << qPrintable(c.in);
}
