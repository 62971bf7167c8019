/*
 * Exercises folder listings and the item tree they fill, against a real member served by the
 * fixture and against local folders. Where a test needs a late answer, the listing connects to a
 * relay on its own thread, which forwards the request to the member and keeps the reply until the
 * test releases it. The test thread meanwhile runs its own event loop and watches the relay
 * through atomic flags. The tree tests compare child names, object identity and parent links after
 * each change, and the last two build their items in memory, with no listing involved.
 */
#include "boxes/folderlisting.h"
#include "tests/members/copyjob_support.h"
#include "tests/support/application.h"

#include <QEventLoop>
#include <QTimer>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A slow member: it stands at its own loopback address on the member's
// port and passes each conversation on to the real member, but holds the
// member's answer back until the test releases it.
class SlowMember
{
public:
    // Items name a member by address alone, without a port, so the relay has to listen on the
    // member's own port and differ from it only in the address. A failed bind or listen leaves
    // ok() false and starts no thread, so tests assert ok() before they use the object.
    SlowMember(const char *address, const char *memberAddress, int port) : m_address(address)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a = addressOf(address, port);
        m_ok = ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(m_listen, 4) == 0;
        // Set before the thread starts, because serve() reads this plain field without a lock.
        m_target = addressOf(memberAddress, port);
        if (m_ok)
            m_thread = std::thread([this] { serve(); });
    }
    ~SlowMember()
    {
        // The order matters: the flag ends both polling loops, the join waits for them, and only
        // then is the listening socket closed, since the thread polls it up to its last pass.
        m_stop = true;
        // Without a successful bind there is no thread, and joining one that is not joinable would
        // throw.
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listen);
    }
    bool ok() const { return m_ok; }
    QString address() const { return QString::fromLatin1(m_address); }
    // One way only: once released, an object also passes on the answers of later conversations
    // without holding them.
    void release() { m_released = true; }
    // The member has answered and the answer is being held.
    bool holding() const { return m_holding; }
    // The caller closed its side while the answer was held.
    bool callerLeft() const { return m_callerLeft; }

private:
    static sockaddr_in addressOf(const char *address, int port)
    {
        // Zeroed first so that the fields not set here hold no stray bytes.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(port));
        ::inet_pton(AF_INET, address, &a.sin_addr);
        return a;
    }
    // Takes one conversation at a time; further callers wait in the listen queue until pump()
    // returns. If the member can't be reached, the caller just sees its connection closed.
    void serve()
    {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            // The 10 ms limit lets the loop notice m_stop even when nobody connects.
            if (::poll(&p, 1, 10) <= 0)
                continue;
            const int caller = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (caller < 0)
                continue;
            const int member = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            // Binding the outgoing socket to the relay's address makes the member see the
            // conversation as coming from there. Port 0 lets the system choose a free port, as the
            // member's port is already taken on this address by the listening socket.
            sockaddr_in source = addressOf(m_address, 0);
            ::bind(member, reinterpret_cast<sockaddr *>(&source), sizeof source);
            if (::connect(member, reinterpret_cast<const sockaddr *>(&m_target), sizeof m_target) == 0)
                pump(caller, member);
            ::close(member);
            ::close(caller);
        }
    }
    // Carries the caller's bytes to the member at once, but collects the member's bytes in a
    // buffer until release. Returns when the caller leaves, when the member ends with nothing left
    // to deliver, or on m_stop; serve() then closes both sockets.
    void pump(int caller, int member)
    {
        QByteArray held;
        while (!m_stop) {
            pollfd p[2] = {{caller, POLLIN, 0}, {member, short(m_released ? POLLIN : 0), 0}};
            if (held.isEmpty() || !m_released) {
                // Until released, the member's answer is read and kept.
                p[1].events = POLLIN;
            }
            ::poll(p, 2, 5);
            char buf[65536];
            if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::recv(caller, buf, sizeof buf, 0);
                // Zero is an orderly close and a negative value an error; both count as the caller
                // leaving. The flag is raised only when an answer was being held, so a caller that
                // goes before the member has replied doesn't set it.
                if (n <= 0) {
                    if (!held.isEmpty())
                        m_callerLeft = true;
                    return;
                }
                ::send(member, buf, size_t(n), MSG_NOSIGNAL);
            }
            if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::recv(member, buf, sizeof buf, 0);
                // The member may close right after answering. While bytes are held that must not
                // end the conversation, or the answer would be lost; after the release has emptied
                // the buffer, the next read returns 0 again and ends it here.
                if (n <= 0 && held.isEmpty())
                    return;
                if (n > 0)
                    held.append(buf, n);
                m_holding = !held.isEmpty();
            }
            // Setting the flag doesn't wake the poll above, but its 5 ms limit bounds how late the
            // release is noticed. From then on a chunk is passed on in the same pass in which it
            // was read.
            if (m_released && !held.isEmpty()) {
                ::send(caller, held.constData(), size_t(held.size()), MSG_NOSIGNAL);
                held.clear();
            }
        }
    }

    // The pointer is kept, not the text, so the string has to outlive the object; the tests pass
    // literals.
    const char *m_address;
    int m_listen = -1;
    bool m_ok = false;
    sockaddr_in m_target{};
    // These four flags are the only state that changes while both threads run, which is why they
    // are atomic. The test sets the first two and the relay thread the other two.
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_released{false};
    std::atomic<bool> m_holding{false};
    std::atomic<bool> m_callerLeft{false};
    std::thread m_thread;
};

// Runs this thread's event loop until the condition holds or the limit
// passes; true when it held.
bool spinUntil(const std::function<bool()> &condition, std::chrono::milliseconds limit = 10s)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    // The loop is the timer's context object, so when the condition holds early and the function
    // returns, the pending timeout goes with the loop.
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    check.start(1);
    // Tested once before the loop starts, so a condition that already holds returns without
    // waiting. A condition that is never true makes this a plain wait that still delivers events,
    // as the 50 ms calls below use it.
    if (!condition())
        loop.exec();
    return condition();
}

// Sorted, so comparisons don't depend on the order of the children. The trailing slash lets a file
// that became a folder show up: "a.txt" turns into "a.txt/".
QStringList namesOf(const TQFileSystemItemPtr &folder)
{
    QStringList names;
    for (const auto &child : *folder->children())
        names << child->relativePath() + (child->isDir() ? QStringLiteral("/") : QString());
    names.sort();
    return names;
}

class FolderListingTest : public MemberCopyTest
{
protected:
    QString ip() const { return QString::fromLatin1(memberIp); }
    // A folder directly below the member's root, built without asking the member. The 1 is the
    // type that makes it a folder; in the tests below 0 makes a file.
    TQFileSystemItemPtr memberFolder(const QString &ip, const QString &name)
    {
        return TQFileSystemItem::remoteItem(QStringLiteral("/"), ip, name, 1, 0, 0, 0);
    }
    // Records a failure without ending the test, and names the step and the reason the check gave.
    void consistent(const TQFileSystemItemPtr &item, const char *when)
    {
        QString why;
        EXPECT_TRUE(item->isConsistent(&why)) << when << ": " << qPrintable(why);
    }
};

TEST_F(FolderListingTest, ASlowMemberListsWhileTheCallersEventLoopRuns)
{
    ASSERT_TRUE(writeBytes(onDrive("/Box/a.txt"), "alpha"));
    ASSERT_TRUE(makeFolder(onDrive("/Box/sub")));
    SlowMember slow("127.0.0.71", memberIp, server->port());
    ASSERT_TRUE(slow.ok());
    const auto folder = memberFolder(slow.address(), QStringLiteral("Box"));
    TQFolderListing listing;
    std::optional<TQFolderListResult> result;
    // Starts at -1 so that a listing that never finishes can't pass the comparison with 20 ticks.
    int ticksBeforeAnswer = -1;
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    QObject::connect(&listing, &TQFolderListing::finished,
                     [&](const TQFolderListResult &r, const TQFileSystemItem::ChildrenChange &) {
                         result = r;
                         ticksBeforeAnswer = ticks;
                     });
    tick.start(2);
    listing.start(folder);
    EXPECT_TRUE(listing.running());
    // The getter answers at once with what is known: nothing yet.
    EXPECT_EQ(folder->numberOfChildren(), 0);
    // Waiting for both conditions proves that the member had already answered and that the 2 ms
    // timer fired at least 20 times in between. Had start() blocked this thread, the ticks could
    // not have been counted.
    ASSERT_TRUE(spinUntil([&] { return slow.holding() && ticks >= 20; }));
    EXPECT_FALSE(result) << "the answer is still held";
    slow.release();
    ASSERT_TRUE(spinUntil([&] { return bool(result); }));
    EXPECT_GE(ticksBeforeAnswer, 20) << "the timer kept firing while the member was slow";
    EXPECT_TRUE(result->ok()) << qPrintable(result->message);
    EXPECT_FALSE(listing.running());
    EXPECT_EQ(namesOf(folder), (QStringList{"a.txt", "sub/"}));
    consistent(folder, "after the listing");
    EXPECT_TRUE(frontEnd.alerts().isEmpty());
}

TEST_F(FolderListingTest, FailuresComeBackAsValuesWithTheirMessage)
{
    ASSERT_TRUE(writeBytes(onDrive("/Box/kept.txt"), "k"));
    struct Case
    {
        const char *what;
        QString ip;
        QString folder;
        int code;
        const char *message;
    };
    const Case cases[] = {
        {"a folder that is gone", ip(), QStringLiteral("/Box/missing"), 3, "そのファイル、またはフォルダーは既に存在しません。"},
        {"nobody at the address", QStringLiteral("127.0.0.72"), QStringLiteral("/Box"), 2,
         "通信エラーが発生しました。\nメンバーと応答がとれなくなっている可能性があります。"},
        {"a local folder that is gone", QString(), pathIn(QStringLiteral("nothing")), 3,
         "そのファイル、またはフォルダーは既に存在しません。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // An empty address marks the local case. For a member the item is filled in by hand, with
        // the full path as given, so it can name a folder that doesn't exist.
        const auto folder = c.ip.isEmpty() ? TQFileSystemItem::create(c.folder) : std::make_shared<TQFileSystemItem>();
        if (!c.ip.isEmpty()) {
            folder->setIpAddress(c.ip);
            folder->setFullPath(c.folder);
        }
        folder->setIsDir(true);
        folder->setFileSize(QStringLiteral("--"));
        folder->setFileSizeInt(-1);
        TQFolderListing listing;
        std::optional<TQFolderListResult> result;
        QObject::connect(&listing, &TQFolderListing::finished,
                         [&](const TQFolderListResult &r, const TQFileSystemItem::ChildrenChange &) { result = r; });
        listing.start(folder);
        ASSERT_TRUE(spinUntil([&] { return bool(result); }));
        EXPECT_EQ(result->code, c.code);
        EXPECT_EQ(result->message, QString::fromUtf8(c.message));
        EXPECT_TRUE(result->items.isEmpty());
        EXPECT_TRUE(folder->children()->isEmpty());
        // A failed listing must not mark the folder as listed, or its empty child list would pass
        // for a folder that is really empty.
        EXPECT_FALSE(folder->listed());
    }
    // The synchronous listing gives the same, without an alert either.
    const TQFolderListResult sync = TQFileOperationManager::listFolder(QStringLiteral("/Box/missing"), ip());
    EXPECT_EQ(sync.code, 3);
    EXPECT_TRUE(frontEnd.alerts().isEmpty());
    // The alerting form is kept for callers that want the alert.
    EXPECT_TRUE(TQFileOperationManager::listFiles(QStringLiteral("/Box/missing"), ip()).isEmpty());
    // Exactly one: neither the three listings above nor the synchronous one raised an alert, so
    // this comes from listFiles() alone.
    EXPECT_EQ(frontEnd.alerts().size(), 1);
}

TEST_F(FolderListingTest, AListingGivenUpStopsItsConversationAndAnswersNothing)
{
    ASSERT_TRUE(writeBytes(onDrive("/Box/a.txt"), "alpha"));
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "the caller goes away" : "the caller cancels");
        // Each pass has its own relay and address, and with them fresh flags, since a relay once
        // released no longer holds anything.
        SlowMember slow(destroy ? "127.0.0.73" : "127.0.0.74", memberIp, server->port());
        ASSERT_TRUE(slow.ok());
        const auto folder = memberFolder(slow.address(), QStringLiteral("Box"));
        auto listing = std::make_unique<TQFolderListing>();
        bool answered = false;
        QObject::connect(listing.get(), &TQFolderListing::finished, [&] { answered = true; });
        listing->start(folder);
        // Giving up only after the answer is held makes sure the conversation is really under way,
        // waiting to receive.
        ASSERT_TRUE(spinUntil([&] { return slow.holding(); }));
        if (destroy)
            listing.reset();
        else
            listing->cancel();
        // The conversation ends at its next receive, not at its time limit.
        EXPECT_TRUE(spinUntil([&] { return slow.callerLeft(); }, 3s));
        slow.release();
        // The caller has left, so the release has nothing to deliver. The wait gives a stray
        // finished signal time to arrive before the checks.
        spinUntil([] { return false; }, 50ms);
        EXPECT_FALSE(answered);
        EXPECT_EQ(folder->numberOfChildren(), 0);
        if (listing)
            EXPECT_FALSE(listing->running());
    }
}

TEST_F(FolderListingTest, ANewListingReplacesTheOneUnderWay)
{
    ASSERT_TRUE(writeBytes(onDrive("/Box/a.txt"), "alpha"));
    ASSERT_TRUE(writeBytes(onDrive("/Other/o.txt"), "o"));
    SlowMember slow("127.0.0.75", memberIp, server->port());
    ASSERT_TRUE(slow.ok());
    const auto held = memberFolder(slow.address(), QStringLiteral("Box"));
    const auto direct = memberFolder(ip(), QStringLiteral("Other"));
    TQFolderListing listing;
    // Collects every code rather than the last one, so that an extra signal from the replaced
    // listing would show as a second entry.
    QList<int> codes;
    QObject::connect(&listing, &TQFolderListing::finished,
                     [&](const TQFolderListResult &r, const TQFileSystemItem::ChildrenChange &) { codes << r.code; });
    listing.start(held);
    ASSERT_TRUE(spinUntil([&] { return slow.holding(); }));
    // The same object starts again while its first conversation is still held. Only the second
    // folder may be filled and reported, even after the first answer is released.
    listing.start(direct);
    ASSERT_TRUE(spinUntil([&] { return !codes.isEmpty(); }));
    slow.release();
    spinUntil([] { return false; }, 50ms);
    EXPECT_EQ(codes, QList<int>{0});
    EXPECT_EQ(namesOf(direct), QStringList{"o.txt"});
    EXPECT_EQ(held->numberOfChildren(), 0);
}

// ---- The tree holds together after every change ---------------------------

struct Step
{
    const char *what;
    // May be empty, in which case the step only acts on the tree.
    std::function<void()> change;                    // on the disk (member's or local)
    std::function<void(const TQFileSystemItemPtr &)> act; // on the tree
    QStringList names;                               // the root's children after it
};

TEST_F(FolderListingTest, TheTreeStaysConsistentThroughListingsPrunesAndReloads)
{
    // The same steps run on both kinds of folder. A local one is listed by the children() getter
    // itself, while a member's has to be reloaded explicitly.
    for (const bool remote : {false, true}) {
        SCOPED_TRACE(remote ? "a member's folder" : "a local folder");
        const QString base = remote ? onDrive("/Box/t") : local("t");
        ASSERT_TRUE(makeFolder(base + QStringLiteral("/sub")));
        ASSERT_TRUE(writeBytes(base + QStringLiteral("/a.txt"), "a"));
        ASSERT_TRUE(writeBytes(base + QStringLiteral("/sub/inner.txt"), "i"));
        const auto root = remote ? TQFileSystemItem::remoteItem(QStringLiteral("/Box"), ip(), QStringLiteral("t"), 1, 0, 0, 0)
                                 : TQFileSystemItem::create(base);
        // The assertion returns from this lambda only, so a failed reload is recorded and the
        // step's name and consistency checks still run.
        const auto reload = [](const TQFileSystemItemPtr &r) { ASSERT_TRUE(r->reload().ok()); };
        const auto childNamed = [&](const QString &name) {
            for (const auto &c : *root->children())
                if (c->relativePath() == name)
                    return c;
            return TQFileSystemItemPtr();
        };
        // Taken in the second step and kept to the end: they allow identity to be compared later,
        // and keep the old file item alive after the tree has dropped it.
        TQFileSystemItemPtr keptSub, keptA;
        // The steps build on each other and must stay in this order: each expects the disk and the
        // tree as the one before left them. The last repeats a listing with nothing changed, which
        // must leave the names as they are.
        const Step steps[] = {
            {"first listing", {}, [&](auto &r) { remote ? reload(r) : void(r->children()); }, {"a.txt", "sub/"}},
            {"a child folder listed", {}, [&](auto &) {
                 keptSub = childNamed(QStringLiteral("sub"));
                 keptA = childNamed(QStringLiteral("a.txt"));
                 ASSERT_TRUE(keptSub->reload().ok());
                 EXPECT_EQ(keptSub->numberOfChildren(), 1);
             }, {"a.txt", "sub/"}},
            {"a file appears and one grows", [&] {
                 ASSERT_TRUE(writeBytes(base + QStringLiteral("/b.txt"), "bb"));
                 ASSERT_TRUE(writeBytes(base + QStringLiteral("/a.txt"), "longer"));
             }, reload, {"a.txt", "b.txt", "sub/"}},
            {"a file vanishes, then the prune", [&] { ASSERT_TRUE(QFile::remove(base + QStringLiteral("/b.txt"))); },
             [&](auto &r) {
                 r->pruneVanishedChildren();
                 // A member's folder learns of it only by a listing.
                 if (remote)
                     reload(r);
             }, {"a.txt", "sub/"}},
            {"a file turns into a folder", [&] {
                 ASSERT_TRUE(QFile::remove(base + QStringLiteral("/a.txt")));
                 ASSERT_TRUE(makeFolder(base + QStringLiteral("/a.txt")));
             }, reload, {"a.txt/", "sub/"}},
            {"the same listing again", {}, reload, {"a.txt/", "sub/"}},
        };
        for (const Step &step : steps) {
            SCOPED_TRACE(step.what);
            if (step.change)
                step.change();
            step.act(root);
            EXPECT_EQ(namesOf(root), step.names);
            consistent(root, step.what);
        }
        // Items that stayed kept their objects, and the expanded child its children.
        EXPECT_EQ(childNamed(QStringLiteral("sub")), keptSub);
        // The child was listed on its own in the second step. The later reloads of its parent must
        // leave that inner list alone, or an expanded folder would lose its content.
        EXPECT_EQ(keptSub->numberOfChildren(), 1);
        EXPECT_EQ(keptSub->parent(), root);
        // The file that became a folder is another item; the old one is let go.
        EXPECT_NE(childNamed(QStringLiteral("a.txt")), keptA);
        EXPECT_EQ(keptA->parent(), nullptr);
    }
}

// Starts from the rows a, b, c. Dropping b (row 1) moves c up to row 1, a stays at row 0 and grows
// from 1 to 5 bytes, and d is appended as row 2. c is unchanged, so no hook tells of it, and its
// coming first in the new list doesn't move it.
TEST_F(FolderListingTest, AMergeKeepsIdentityAndTellsTheRowsItChanges)
{
    const QString m = ip();
    const auto root = memberFolder(m, QStringLiteral("Box"));
    const auto entry = [&](const char *name, int type, qint64 size) {
        return TQFileSystemItem::remoteItem(QStringLiteral("/Box"), m, QString::fromUtf8(name), type, size, 0, 0);
    };
    root->mergeChildren({entry("a", 0, 1), entry("b", 0, 2), entry("c", 1, 0)});
    const auto a = root->childAtIndex(0), b = root->childAtIndex(1), c = root->childAtIndex(2);
    QStringList told;
    // Two hooks are left empty on purpose of the test's record: a merge has to cope with a caller
    // that sets only some of them.
    const TQFileSystemItem::ChildrenHooks hooks{
        .aboutToRemove = [&](int row) { told << QStringLiteral("remove %1").arg(row); },
        .removed = {},
        .aboutToInsert = [&](int first, int last) { told << QStringLiteral("insert %1-%2").arg(first).arg(last); },
        .inserted = {},
        .updated = [&](int row) { told << QStringLiteral("update %1").arg(row); },
    };
    // A hostile listing: a repeated name, names that are paths, and a changed size.
    const auto change = root->mergeChildren(
        {entry("c", 1, 0), entry("a", 0, 5), entry("d", 0, 1), entry("d", 1, 0), entry("..", 1, 0), entry("x\\y", 0, 1)},
        hooks);
    // The order counts too, because each row number refers to the list as it stands at that
    // moment: the insertion is at 2 only because the removal came first.
    EXPECT_EQ(told, (QStringList{"remove 1", "update 0", "insert 2-2"}));
    EXPECT_EQ(change.removed, TQFileSystemItemList{b});
    EXPECT_EQ(change.updated, TQFileSystemItemList{a});
    // Of the four entries for new names only one is added: the second "d" is a repeat, and ".."
    // and the name with a backslash are refused.
    ASSERT_EQ(change.added.size(), 1);
    EXPECT_FALSE(change.added.first()->isDir()) << "the first of a repeated name wins";
    EXPECT_EQ(root->childAtIndex(0), a);
    EXPECT_EQ(root->childAtIndex(1), c);
    EXPECT_EQ(a->fileSizeInt(), 5);
    // The text is derived from the number, so an update has to change both.
    EXPECT_EQ(a->fileSize(), TQFileSystemItem::sizeText(5));
    consistent(root, "after the merge");
}

TEST_F(FolderListingTest, TheCheckFindsABrokenTree)
{
    const QString m = ip();
    // Builds a new tree for each case, with file a at row 0 and folder d at row 1, so that one
    // breakage can't hide behind another.
    const auto make = [&] {
        const auto root = memberFolder(m, QStringLiteral("Box"));
        root->mergeChildren({TQFileSystemItem::remoteItem(QStringLiteral("/Box"), m, QStringLiteral("a"), 0, 1, 0, 0),
                             TQFileSystemItem::remoteItem(QStringLiteral("/Box"), m, QStringLiteral("d"), 1, 0, 0, 0)});
        return root;
    };
    struct Breakage
    {
        const char *what;
        std::function<void(const TQFileSystemItemPtr &)> breakIt;
    };
    const Breakage breakages[] = {
        {"a child that points elsewhere", [](auto &r) { r->childAtIndex(0)->setParent(nullptr); }},
        {"a name twice", [](auto &r) { r->children()->append(r->childAtIndex(0)); }},
        {"a child on another member", [](auto &r) { r->childAtIndex(0)->setIpAddress(QStringLiteral("127.0.0.9")); }},
        {"a path outside the folder", [](auto &r) { r->childAtIndex(0)->setFullPath(QStringLiteral("/Other/a")); }},
        {"a size text that lies", [](auto &r) { r->childAtIndex(0)->setFileSizeInt(99); }},
        {"a folder as a leaf", [](auto &r) { r->childAtIndex(1)->setChildren(TQFileSystemItem::leafMarker()); }},
        {"a loop", [](auto &r) {
             const auto d = r->childAtIndex(1);
             d->setChildren(std::make_shared<TQFileSystemItemList>(TQFileSystemItemList{r}));
         }},
    };
    for (const Breakage &b : breakages) {
        SCOPED_TRACE(b.what);
        const auto root = make();
        // Shows that the tree was sound beforehand, so the failure that follows comes from the one
        // change made.
        consistent(root, "before");
        b.breakIt(root);
        QString why;
        EXPECT_FALSE(root->isConsistent(&why));
        EXPECT_FALSE(why.isEmpty());
        // In the loop case the root owns d and d's list owns the root, so the shared pointers
        // would keep each other alive. Dropping the root's list cuts that ring; for the other
        // cases it does no harm.
        root->setChildren(nullptr); // undo a loop so the tree can be freed
    }
}

} // namespace
