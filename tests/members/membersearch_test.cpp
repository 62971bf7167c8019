// A search across many members at once: this computer's own boxes, real
// members in processes of their own (velmora-cli serve), and members that
// answer as a test decides (slow, silent, hostile). The results are taken
// on this thread's event loop, as a window takes them.
#include "members/membersearch.h"
#include "members/searchresultreader.h"

#include "boxes/boxmanager.h"
#include "core/config.h"
#include "core/log.h"
#include "protocol/errors.h"
#include "tests/helpers/hostilemember.h"
#include "tests/helpers/testmember.h"
#include "tests/support/application.h"
#include "tests/tools/cli_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <gmock/gmock.h>
#include <chrono>
#include <map>
#include <iostream>
#include <thread>

namespace {

using End = TQMemberSearch::End;

// Makes one item element as a member's search answer holds it, with dir in the member's own
// backslash form. The defaults make a file of one byte; the reader test passes type 1 and gets a
// folder back. The name must hold no percent sign followed by a digit, because the chained arg
// calls would take it for a place of their own.
QString hitItem(const QString &name, const QString &dir, int type = 2, qint64 size = 1)
{
    QString n = name;
    // The ampersand has to be replaced first. Done last, it would also hit the ampersands of the
    // entities just put in for < and the quote, and the reader would give back the entity's text
    // instead of the character. A bare > is allowed in an attribute value and stays.
    n.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;")).replace(u'"', QStringLiteral("&quot;"));
    QString d = dir;
    d.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;")).replace(u'"', QStringLiteral("&quot;"));
    return QStringLiteral("<item name=\"%1\" type=\"%2\" size=\"%3\" ctime=\"0\" utime=\"0\" atime=\"0\" dir=\"%4\"/>")
        .arg(n)
        .arg(type)
        .arg(size)
        .arg(d);
}

// The items are joined as they are, so they must already be escaped. An empty list still gives a
// well-formed document, one that names no hits.
QString searchDocument(const QStringList &items)
{
    return QStringLiteral("<?xml version=\"1.0\" ?><search_result>") + items.join(QString())
           + QStringLiteral("</search_result>");
}

// Answers every folder with an empty optional. The tests here talk to a HostileMember through its
// searcher, so the lister and the reader are mere fillers for the constructor.
HostileMember::Lister noListing()
{
    return [](const QString &) { return std::optional<QList<HostileMember::Entry>>{}; };
}
HostileMember::Reader noFiles()
{
    return [](const QString &, quint64, quint32) { return std::optional<QByteArray>{}; };
}

// A port that takes connections and never says a word.
class SilentMember
{
public:
    // Listens but never calls accept. The kernel completes connections into the backlog by itself,
    // so a caller connects without trouble and then waits for a reply that does not come. That is
    // what sets this apart from a closed port, where the connection is refused.
    explicit SilentMember(const char *address)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The zeroed structure leaves the port at 0, which makes bind pick a free one.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, address, &a.sin_addr);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(m_fd, 16);
        // Reads back the port that bind picked, since the tests have to put it into their targets.
        // It comes in network byte order and is kept in host order.
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
    }
    // Closing the socket frees the port, and later connections to it are refused. One test uses
    // this to get a port where nothing listens.
    ~SilentMember() { ::close(m_fd); }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// What a receiver on this thread saw, in order.
struct Seen
{
    // The keys here and in the next two maps are places in the target list given to the search,
    // not ports or member ids.
    std::map<int, QStringList> paths; // target -> full paths of its hits
    std::map<int, int> batches;
    std::map<int, End> ends;
    QStringList order; // "hits N" and "end N" as they came
    int finished = 0;
    bool offThread = false;
};

// Call this before the search is started, or early signals are missed. The receiver is the context
// of the connections, so the handlers run on its thread and end with it. The tests declare it
// after seen, so it is destroyed first and no handler can write into a Seen that is gone.
void collect(TQMemberSearch &search, Seen &seen, QObject &receiver)
{
    QObject::connect(&search, &TQMemberSearch::hitsArrived, &receiver, [&seen](const TQSearchHitList &hits) {
        seen.offThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
        // Relies on a batch never being empty, as first() may not be called on an empty list. The
        // loop below checks that the other hits of the batch name the same target.
        const int t = hits.first().target;
        ++seen.batches[t];
        seen.order << QStringLiteral("hits %1").arg(t);
        for (const TQSearchHit &h : hits) {
            EXPECT_EQ(h.target, t) << "a batch holds one member's hits";
            seen.paths[t] << h.item->fullPath();
        }
    });
    QObject::connect(&search, &TQMemberSearch::memberEnded, &receiver, [&seen](int t, End end, int) {
        seen.ends[t] = end;
        seen.order << QStringLiteral("end %1").arg(t);
    });
    QObject::connect(&search, &TQMemberSearch::finished, &receiver, [&seen] { ++seen.finished; });
}

// Turns this thread's event loop until the search has told its end.
bool runToEnd(TQMemberSearch &search, Seen &seen, int ms = 60000)
{
    QElapsedTimer t;
    t.start();
    search.start();
    // The handlers run inside processEvents, so without this loop nothing would reach seen. It
    // stops at the first finished signal; a caller that wants to rule out a second one has to turn
    // the loop once more.
    while (seen.finished == 0 && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return seen.finished == 1;
}

class MemberSearchTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        drive = pathIn(QStringLiteral("own"));
        writeTestDrive(drive, {{QStringLiteral("Photos"), true}, {QStringLiteral("Work"), false}});
        becomeServerMember(drive);
        TQConfig::set(TQConfig::BindAddress, QStringLiteral("127.0.31.1"));
    }
    void TearDown() override
    {
        // The members work in folders taken from pathIn, so their objects are destroyed before the
        // base class tears down.
        members.clear();
        TQBoxManager::sharedManager()->reset();
        setZuvoDrivePath(QString());
        SandboxedTest::TearDown();
    }

    // Real members sharing one port, each with "Pub" published and "Priv" not.
    bool startMembers(int n)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            members.clear();
            bool up = true;
            int port = 0;
            for (int i = 0; i < n && up; ++i) {
                members.push_back(std::make_unique<CliMember>(QStringLiteral("127.0.31.%1").arg(10 + i),
                                                              pathIn(QStringLiteral("member%1").arg(i))));
                up = members.back()->start(port);
                port = members.back()->port();
            }
            if (up)
                return true;
        }
        return false;
    }
    // The index is the one in members, so startMembers must have succeeded with more than i
    // members. The default folder searches the member from its top.
    TQSearchTarget member(int i, const QString &folder = QStringLiteral("/")) const
    {
        return {QStringLiteral("m%1").arg(i), QStringLiteral("Member %1").arg(i), i % 7, members[i]->address(),
                quint32(members[i]->port()), folder};
    }
    // An empty address with port 0 stands for this computer: its hits come back as paths on its
    // own drive, unpublished boxes included.
    TQSearchTarget own() const { return {QStringLiteral("me"), QStringLiteral("Me"), 0, QString(), 0, QStringLiteral("/")}; }
    static TQSearchTarget at(const char *ip, int port, const QString &folder = QStringLiteral("/"))
    {
        return {QString::fromLatin1(ip), QString::fromLatin1(ip), 1, QString::fromLatin1(ip), quint32(port), folder};
    }

    QString drive;
    std::vector<std::unique_ptr<CliMember>> members;
};

TEST_F(MemberSearchTest, ManyMembersAtOnceWithOneSlowOneSilentAndOneHostile)
{
    ASSERT_TRUE(startMembers(3)) << "the members did not start";
    // Of these four files two must be found: the report text and the REPORT document, which also
    // shows that case does not matter and that subfolders are searched. The third does not match
    // by name, and the fourth matches but lies in the unpublished box.
    for (int i = 0; i < 3; ++i) {
        writeFile(members[i]->path(QStringLiteral("Pub/report %1.txt").arg(i)), "r");
        writeFile(members[i]->path(QStringLiteral("Pub/deep/er/REPORT.doc")), "d");
        writeFile(members[i]->path(QStringLiteral("Pub/other.txt")), "o");
        writeFile(members[i]->path(QStringLiteral("Priv/report secret.txt")), "s");
    }
    writeFile(drive + QStringLiteral("/Work/report own.txt"), "w"); // unpublished, yet this computer's own
    writeFile(drive + QStringLiteral("/_RECVBOX/report in.txt"), "i");
    writeFile(drive + QStringLiteral("/Velmora System/report.log"), "x"); // no box: never searched

    // The slow one answers late; the fast ones are not kept waiting for it.
    HostileMember slow("127.0.31.40", noListing(), noFiles());
    // The delay of 1.5 s is long enough for the fast members to end first, yet well under the
    // search's limit of 4 s, so this member must end as Done and not as TimedOut.
    slow.setSearcher([](const QString &, const QString &) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return std::optional<QString>(searchDocument({hitItem(QStringLiteral("late report.txt"), QStringLiteral("\\Pub"))}));
    });
    SilentMember silent("127.0.31.41");
    // The hostile one names paths elsewhere among its good hits, and sends
    // more than one chunk so that its hits come in batches.
    HostileMember hostile("127.0.31.42", noListing(), noFiles());
    QString seenFolder, seenCondition;
    hostile.setSearcher([&](const QString &folder, const QString &condition) {
        seenFolder = folder;
        seenCondition = condition;
        // Of these eight items two are good, the first and the last. The other six climb out with
        // dots, carry a separator in the name, or lie outside the folder asked for, which is /Pub.
        QStringList items{hitItem(QStringLiteral("good report.txt"), QStringLiteral("\\Pub")),
                          hitItem(QStringLiteral("../report.txt"), QStringLiteral("\\Pub")),
                          hitItem(QStringLiteral("a\\report.txt"), QStringLiteral("\\Pub")),
                          hitItem(QStringLiteral(".."), QStringLiteral("\\Pub")),
                          hitItem(QStringLiteral("report.txt"), QStringLiteral("\\Priv")),
                          hitItem(QStringLiteral("report.txt"), QStringLiteral("\\Pub\\..\\Priv")),
                          hitItem(QStringLiteral("report.txt"), QStringLiteral("\\etc")),
                          hitItem(QStringLiteral("<b>report<b> & co"), QStringLiteral("\\Pub\\sub"))};
        for (int i = 0; i < 3000; ++i)
            items << hitItem(QStringLiteral("report %1.bin").arg(i), QStringLiteral("\\Pub\\many"));
        return std::optional<QString>(searchDocument(items));
    });

    // The order matters, since the checks below go by index: 0 is this computer, 1 to 3 the real
    // members, 4 the slow one, 5 the silent one and 6 the hostile one.
    QList<TQSearchTarget> targets{own(), member(0), member(1), member(2),
                                  at("127.0.31.40", slow.port()), at("127.0.31.41", silent.port()),
                                  at("127.0.31.42", hostile.port(), QStringLiteral("/Pub"))};
    // Up to eight conversations at once and 4000 ms for a member. Eight is more than the seven
    // targets, so none has to wait for another's place and the order of the ends shows the
    // members' own speed.
    TQMemberSearch search(QStringLiteral("REPORT"), targets, {8, 4000});
    Seen seen;
    QObject receiver;
    collect(search, seen, receiver);
    ASSERT_TRUE(runToEnd(search, seen));
    // Takes whatever is still queued, so that a second finished signal would be counted by the
    // check below.
    QCoreApplication::processEvents();
    EXPECT_FALSE(seen.offThread) << "results are taken on the receiver's thread";
    EXPECT_EQ(seen.finished, 1);

    // The order of hits within one member is not promised, so sorted copies are compared.
    auto sorted = [](QStringList l) {
        l.sort();
        return l;
    };
    EXPECT_EQ(sorted(seen.paths[0]), sorted({drive + QStringLiteral("/Work/report own.txt"),
                                             drive + QStringLiteral("/_RECVBOX/report in.txt")}));
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(sorted(seen.paths[i]), sorted({QStringLiteral("/Pub/report %1.txt").arg(i - 1),
                                                 QStringLiteral("/Pub/deep/er/REPORT.doc")}))
            << "member " << i;
        EXPECT_EQ(seen.ends[i], End::Done);
    }
    EXPECT_EQ(seen.paths[4], QStringList{QStringLiteral("/Pub/late report.txt")});
    EXPECT_EQ(seen.ends[4], End::Done);
    // Silent is not "nothing found".
    EXPECT_EQ(seen.ends[5], End::TimedOut);
    EXPECT_EQ(search.end(5), End::TimedOut);
    EXPECT_TRUE(seen.paths[5].isEmpty());

    EXPECT_EQ(seenFolder, QStringLiteral("/Pub"));
    EXPECT_EQ(seenCondition, QStringLiteral("REPORT"));
    const QStringList h = seen.paths[6];
    // The 3000 generated items and the two good ones among the first eight; the six bad ones are
    // left out without failing the rest of the answer.
    EXPECT_EQ(h.size(), 3002);
    EXPECT_TRUE(h.contains(QStringLiteral("/Pub/good report.txt")));
    EXPECT_TRUE(h.contains(QStringLiteral("/Pub/sub/<b>report<b> & co")));
    EXPECT_TRUE(h.contains(QStringLiteral("/Pub/many/report 2999.bin")));
    for (const QString &p : h)
        EXPECT_TRUE(p.startsWith(QStringLiteral("/Pub/")) && !p.contains(QStringLiteral(".."))) << qPrintable(p);
    EXPECT_GE(seen.batches[6], 2) << "a long answer is handed on as it arrives";
    EXPECT_EQ(search.found(6), 3002);

    // Each member's hits before its end; the fast members ended before
    // the slow one's answer came.
    for (int t = 0; t < targets.size(); ++t) {
        const qsizetype endAt = seen.order.indexOf(QStringLiteral("end %1").arg(t));
        ASSERT_GE(endAt, 0) << t;
        // Starting from -1 means from the last entry, so this finds the member's last batch. A
        // member without hits, such as the silent one, gives -1, which is below any place.
        EXPECT_EQ(seen.order.lastIndexOf(QStringLiteral("hits %1").arg(t), -1) < endAt
                      || !seen.order.contains(QStringLiteral("hits %1").arg(t)),
                  true)
            << t;
    }
    EXPECT_LT(seen.order.indexOf(QStringLiteral("end 1")), seen.order.indexOf(QStringLiteral("hits 4")));
}

// How each way of not answering ends: never as a member that found nothing.
TEST_F(MemberSearchTest, EachWayAMemberFailsEndsAsSuch)
{
    ASSERT_TRUE(startMembers(1));
    HostileMember broken("127.0.31.50", noListing(), noFiles());
    broken.setSearcher([](const QString &, const QString &) {
        return std::optional<QString>(QStringLiteral("<?xml version=\"1.0\" ?><search_result><item name=\"x\" "));
    });
    HostileMember missing("127.0.31.51", noListing(), noFiles());
    missing.setSearcher([](const QString &, const QString &) { return std::optional<QString>{}; });
    SilentMember silent("127.0.31.52");
    int closedPort = 0;
    {
        // The inner scope destroys the socket before the search runs, while its port number is
        // kept. The refused connection must end as Silent, unlike the member that connects and
        // then runs into the time limit.
        SilentMember gone("127.0.31.53");
        closedPort = gone.port(); // nothing listens there any more
    }
    struct Case
    {
        const char *what;
        TQSearchTarget target;
        End end;
        // The error code expected, or -1 where the code is not checked.
        int code;
    };
    const Case cases[] = {
        {"searched to the end", member(0), End::Done, 0},
        {"folder not there", member(0, QStringLiteral("/Nope")), End::Failed, TQError::NotFound},
        {"document cut short", at("127.0.31.50", broken.port()), End::Failed, TQError::Failed},
        {"error reply", at("127.0.31.51", missing.port(), QStringLiteral("/Docs")), End::Failed, TQError::NotFound},
        // Its top not there: a member without a disk, which shares nothing.
        {"no disk to search", at("127.0.31.51", missing.port()), End::Done, 0},
        {"nothing listens", at("127.0.31.53", closedPort), End::Silent, -1},
        {"takes it and says nothing", at("127.0.31.52", silent.port()), End::TimedOut, -1},
    };
    QList<TQSearchTarget> targets;
    for (const Case &c : cases)
        targets << c.target;
    // Seven targets share three places, so some wait until an earlier one has ended. The silent
    // member is what makes the test last for the limit of 1500 ms.
    TQMemberSearch search(QStringLiteral("x"), targets, {3, 1500});
    Seen seen;
    QObject receiver;
    collect(search, seen, receiver);
    ASSERT_TRUE(runToEnd(search, seen));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        EXPECT_EQ(search.end(i), cases[i].end) << cases[i].what;
        EXPECT_EQ(seen.ends[i], cases[i].end) << cases[i].what;
        if (cases[i].code >= 0)
            EXPECT_EQ(search.errorCode(i), cases[i].code) << cases[i].what;
        EXPECT_EQ(TQMemberSearch::answered(search.end(i)), cases[i].end == End::Done) << cases[i].what;
    }
}

// Never more conversations at once than allowed, and as many as allowed.
TEST_F(MemberSearchTest, ConversationsInFlightStayWithinTheBound)
{
    std::atomic<int> now{0}, most{0};
    std::vector<std::unique_ptr<HostileMember>> slow;
    QList<TQSearchTarget> targets;
    for (int i = 0; i < 6; ++i) {
        const std::string ip = "127.0.31." + std::to_string(60 + i);
        slow.push_back(std::make_unique<HostileMember>(ip.c_str(), noListing(), noFiles()));
        slow.back()->setSearcher([&](const QString &, const QString &) {
            const int n = ++now;
            // Raises most to n unless another thread has already stored as much. A failed exchange
            // loads the current value into m: with n at 2 and most at 1, a thread that loses the
            // race to another 2 sees m become 2 and leaves the loop.
            int m = most;
            while (n > m && !most.compare_exchange_weak(m, n)) {
            }
            // Holding the conversation open for 300 ms lets the two allowed ones overlap, without
            // which the highest count might stay at 1.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // Counted down before the answer is returned. Otherwise the search could free the
            // place and start the next member while this one still counted, and most could reach 3
            // though the bound was kept.
            --now;
            return std::optional<QString>(searchDocument({hitItem(QStringLiteral("x"), QStringLiteral("\\B"))}));
        });
        targets << TQSearchTarget{{}, {}, 1, QString::fromStdString(ip), quint32(slow.back()->port()), QStringLiteral("/")};
    }
    TQMemberSearch search(QStringLiteral("x"), targets, {2, 20000});
    search.start();
    // Blocks without turning the event loop, so no signals are collected here and the counts are
    // read from the search itself.
    search.wait();
    EXPECT_EQ(most.load(), 2);
    for (int i = 0; i < targets.size(); ++i)
        EXPECT_EQ(search.found(i), 1) << i;
}

// A member that names more hits than are taken: the first ones are kept,
// the member is marked as having named more, and the search goes on.
TEST_F(MemberSearchTest, AMemberNamingEndlessHitsIsCutAtTheBound)
{
    HostileMember many("127.0.31.80", noListing(), noFiles());
    many.setSearcher([](const QString &, const QString &) {
        QStringList items;
        for (int i = 0; i < 500; ++i)
            items << hitItem(QStringLiteral("x %1").arg(i), QStringLiteral("\\B"));
        return std::optional<QString>(searchDocument(items));
    });
    // The third number is the most hits taken from one member: 120 of the 500 named, beginning
    // with the first. Being cut there is no failure, so the end is still Done and only truncated
    // tells of it.
    TQMemberSearch search(QStringLiteral("x"), {at("127.0.31.80", many.port())}, {1, 20000, 120});
    Seen seen;
    QObject receiver;
    collect(search, seen, receiver);
    ASSERT_TRUE(runToEnd(search, seen));
    EXPECT_EQ(seen.paths[0].size(), 120);
    EXPECT_EQ(seen.paths[0].first(), QStringLiteral("/B/x 0"));
    EXPECT_EQ(search.found(0), 120);
    EXPECT_TRUE(search.truncated(0));
    EXPECT_EQ(search.end(0), End::Done);
}

TEST_F(MemberSearchTest, CancelStopsConversationsThatWouldRunForAMinute)
{
    SilentMember a("127.0.31.70"), b("127.0.31.71");
    // Three targets for two places: two conversations hang on silent members, and the third has
    // not begun when the search is cancelled. It must end as Cancelled too.
    TQMemberSearch search(QStringLiteral("x"), {at("127.0.31.70", a.port()), at("127.0.31.71", b.port()),
                                                 at("127.0.31.70", a.port())},
                          {2, 60000});
    Seen seen;
    QObject receiver;
    collect(search, seen, receiver);
    search.start();
    QTimer::singleShot(200, &search, [&] { search.cancel(); });
    QElapsedTimer t;
    t.start();
    while (seen.finished == 0 && t.elapsed() < 70000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(seen.finished, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(search.end(i), End::Cancelled) << i;
}

TEST(SearchResultReader, ChunksSplitAnywhereGiveTheSameItems)
{
    // The first name holds the entity's text literally and hitItem escapes its ampersand once
    // more. The reader must undo exactly one level, so the same text is expected back.
    const QString doc = searchDocument({hitItem(QStringLiteral("ä &amp; b.txt"), QStringLiteral("\\Pub\\x")),
                                        hitItem(QStringLiteral("c"), QStringLiteral("\\Pub"), 1, 0),
                                        hitItem(QStringLiteral("../d"), QStringLiteral("\\Pub"))});
    // The reader is fed UTF-16 in little-endian order, two bytes for each code unit, whatever the
    // byte order of this machine.
    QByteArray bytes(doc.size() * 2, Qt::Uninitialized);
    qToLittleEndian<char16_t>(doc.utf16(), doc.size(), bytes.data());
    // The odd steps split code units between two chunks, so the reader has to keep the spare byte
    // for the next feed. The last step hands over the whole document at once.
    for (const int step : {1, 3, 7, int(bytes.size())}) {
        TQSearchResultReader reader(QStringLiteral("/Pub"), QStringLiteral("127.0.31.9"));
        QStringList paths;
        for (qsizetype at = 0; at < bytes.size(); at += step)
            for (const auto &item : reader.feed(QByteArrayView(bytes).sliced(at, qMin<qsizetype>(step, bytes.size() - at))))
                paths << item->fullPath() + (item->isDir() ? QStringLiteral("/") : QString());
        EXPECT_TRUE(reader.finish()) << step;
        EXPECT_EQ(paths, (QStringList{QStringLiteral("/Pub/x/ä &amp; b.txt"), QStringLiteral("/Pub/c/")})) << step;
        // The item whose name climbs to the parent folder is counted as refused and does not make
        // finish fail.
        EXPECT_EQ(reader.refused(), 1) << step;
    }
    // Half the bytes end in the middle of the document, so finish must report it as incomplete
    // even though feed took what came.
    TQSearchResultReader cut(QStringLiteral("/"), {});
    cut.feed(bytes.left(bytes.size() / 2));
    EXPECT_FALSE(cut.finish());
}

} // namespace
