/*
 * Checks the box catalogue against real files in a sandbox folder that plays the device's disk.
 * Box.xml holds each box's name and open value, BoxOrder.velmora the display order, and the tests
 * compare the list in memory with the exact bytes of both. CatalogueTest resets the shared
 * managers, registers a device and offers open(), which loads the order file before the catalogue.
 * Two case tables drive the file-reading tests; later tests call the manager's operations, read
 * from a second thread, and make saves fail or break off.
 */
#include "boxes/boxmanager.h"
#include "boxes/boxordermanager.h"
#include "core/deviceinfo.h"
#include "core/globaldata.h"
#include "core/log.h"
#include "tests/boxes/fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <atomic>
#include <cctype>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// "a box whose folder is missing" -> "ABoxWhoseFolderIsMissing"
std::string testName(const char *what)
{
    // gtest takes only letters, digits and underscores in a case name, and no duplicates, so other
    // characters go and the next one kept is raised: "4 bytes, count alone" gives
    // 4BytesCountAlone. Two descriptions that differ only in punctuation would collide.
    std::string name;
    bool upper = true;
    for (const char *p = what; *p; ++p) {
        // isalnum and toupper are undefined for negative char values, hence the casts.
        if (std::isalnum(static_cast<unsigned char>(*p))) {
            name += upper ? char(std::toupper(static_cast<unsigned char>(*p))) : *p;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

const QString kRecv = QStringLiteral("受信専用ボックス");

// Builds the order file's layout: a 4-byte little-endian count, then the names joined by ; as
// UTF-16, low byte first. The names a and b give 02 00 00 00 61 00 3B 00 62 00. count is a
// separate argument so that a test can write one that does not match the names.
QByteArray orderBytes(const QStringList &names, qint32 count)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<qint32>(count, bytes.data());
    const QString text = names.join(u';');
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}
QByteArray orderBytes(const QStringList &names) { return orderBytes(names, qint32(names.size())); }

class CatalogueTest : public SandboxedTest
{
protected:
    // The managers are shared by the whole process, so what an earlier test loaded must go before
    // the disk is set up. The system folder has to exist, as both files are saved into it.
    void SetUp() override
    {
        SandboxedTest::SetUp();
        TQBoxManager::sharedManager()->reset();
        TQBoxOrderManager::sharedManager()->reset();
        auto device = std::make_shared<TQDeviceInfo>();
        device->setMountPath(disk());
        TQGlobalData::sharedManager()->setDeviceInfo(device);
        ASSERT_TRUE(makeFolder(systemFolder()));
    }

    QString disk() const { return pathIn(QStringLiteral("disk")); }
    QString systemFolder() const { return disk() + QStringLiteral("/Velmora System"); }
    QString boxFile() const { return systemFolder() + QStringLiteral("/Box.xml"); }
    QString orderFile() const { return systemFolder() + QStringLiteral("/BoxOrder.velmora"); }

    // What the start-up sequence does.
    void open()
    {
        // The order manager comes first because loading the catalogue rewrites the order file too,
        // as BoxFileTest checks.
        TQBoxOrderManager::sharedManager()->initialize(orderFile());
        TQBoxManager::sharedManager()->initialize(boxFile());
    }

    TQBoxManager *boxes() { return TQBoxManager::sharedManager(); }

    QStringList namesAndFlags() const
    {
        QStringList out;
        for (const TQBoxInfo &b : TQBoxManager::sharedManager()->list())
            out << b.name() + u'=' + QString::number(b.open());
        return out;
    }
};

// ---- "Box.xml" as stored on the disk -----------------------------------

struct BoxFileCase
{
    const char *what;
    QByteArray file;      // Box.xml as found on the disk
    QStringList folders;  // box folders present on the disk
    QStringList expected; // name=open after loading
    QByteArray rewritten; // Box.xml after loading
};

const QByteArray kDecl = "<?xml version=\"1.0\"?>\n";

// Loading rewrites the file, so each row gives both the list and the new bytes. An open value of x
// becomes 0, while 7 is kept. A quote inside a name ends it early, and the open value, looked for
// at a set distance behind that quote, is then missed and read as 0. Writing escapes ampersands,
// angle brackets, double quotes and the line break, but an apostrophe or a symbol that came in as
// an entity goes out as the plain character.
const BoxFileCase kBoxFileCases[] = {
    {"declaration only", kDecl, {}, {}, kDecl},
    {"empty-name line of 24 characters is skipped", kDecl + "<box name=\"\" open=\"1\" />\n", {}, {}, kDecl},
    {"one-character names and their open values",
     kDecl + "<box name=\"a\" open=\"1\" />\n<box name=\"b\" open=\"0\" />\n<box name=\"c\" open=\"x\" />\n",
     {"a", "b", "c"}, {"a=1", "b=0", "c=0"},
     kDecl + "<box name=\"a\" open=\"1\" />\n<box name=\"b\" open=\"0\" />\n<box name=\"c\" open=\"0\" />\n"},
    {"an open value other than 0 and 1 is kept", kDecl + "<box name=\"seven\" open=\"7\" />\n", {"seven"},
     {"seven=7"}, kDecl + "<box name=\"seven\" open=\"7\" />\n"},
    {"a quote in a name cuts it and shifts the open character",
     kDecl + "<box name=\"a\"b\" open=\"1\" />\n", {"a"}, {"a=0"}, kDecl + "<box name=\"a\" open=\"0\" />\n"},
    {"a semicolon in a name is read", kDecl + "<box name=\"x;y\" open=\"1\" />\n", {"x;y"}, {"x;y=1"},
     kDecl + "<box name=\"x;y\" open=\"1\" />\n"},
    {"plain markup characters as other software writes them read as they are",
     kDecl + "<box name=\"R&D <1> AT&T &nbsp; &#;\" open=\"1\" />\n", {"R&D <1> AT&T &nbsp; &#;"},
     {"R&D <1> AT&T &nbsp; &#;=1"},
     kDecl + "<box name=\"R&amp;D &lt;1&gt; AT&amp;T &amp;nbsp; &amp;#;\" open=\"1\" />\n"},
    {"entities read back into the name",
     kDecl + "<box name=\"say &quot;hi&quot; &amp; &lt;b&gt; &apos;q&apos; &#10;&#x263A;\" open=\"1\" />\n",
     {QStringLiteral("say \"hi\" & <b> 'q' \n\u263A")}, {QStringLiteral("say \"hi\" & <b> 'q' \n\u263A=1")},
     kDecl + QStringLiteral("<box name=\"say &quot;hi&quot; &amp; &lt;b&gt; 'q' &#10;\u263A\" open=\"1\" />\n").toUtf8()},
    {"placeholders in names are names",
     kDecl + "<box name=\"50%1off\" open=\"1\" />\n<box name=\"%2 %L1 %9\" open=\"0\" />\n",
     {"50%1off", "%2 %L1 %9"}, {"50%1off=1", "%2 %L1 %9=0"},
     kDecl + "<box name=\"50%1off\" open=\"1\" />\n<box name=\"%2 %L1 %9\" open=\"0\" />\n"},
    {"a box whose folder is missing is dropped",
     kDecl + "<box name=\"here\" open=\"1\" />\n<box name=\"gone\" open=\"1\" />\n", {"here"}, {"here=1"},
     kDecl + "<box name=\"here\" open=\"1\" />\n"},
    {"a damaged line is skipped, the others kept",
     kDecl + "<box name=\"no closing quote at all\n<box name=\"ok\" open=\"1\" />\n<box name=\"short\" o\n",
     {"ok", "short"}, {"ok=1"}, kDecl + "<box name=\"ok\" open=\"1\" />\n"},
    {"Japanese names", kDecl + QStringLiteral("<box name=\"ボックス１\" open=\"1\" />\n").toUtf8(),
     {QStringLiteral("ボックス１")}, {QStringLiteral("ボックス１=1")},
     kDecl + QStringLiteral("<box name=\"ボックス１\" open=\"1\" />\n").toUtf8()},
    {"no final line break", kDecl + "<box name=\"last\" open=\"1\" />", {"last"}, {"last=1"},
     kDecl + "<box name=\"last\" open=\"1\" />\n"},
};

void PrintTo(const BoxFileCase &c, std::ostream *os) { *os << c.what; }

class BoxFileTest : public CatalogueTest, public ::testing::WithParamInterface<BoxFileCase> {};

TEST_P(BoxFileTest, LoadsDropsAndRewrites)
{
    const BoxFileCase &c = GetParam();
    // The folders must be there before loading, which drops a box without one.
    for (const QString &folder : c.folders)
        ASSERT_TRUE(makeFolder(disk() + u'/' + folder));
    ASSERT_TRUE(writeBytes(boxFile(), c.file));
    open();
    EXPECT_EQ(namesAndFlags(), c.expected);
    EXPECT_EQ(readBytes(boxFile()), c.rewritten);
    EXPECT_TRUE(boxes()->loaded());
    // The receive-only box is not in list() but heads the order file.
    QStringList order{kRecv};
    for (const TQBoxInfo &b : boxes()->list())
        order << b.displayName();
    EXPECT_EQ(readBytes(orderFile()), orderBytes(order));
}

INSTANTIATE_TEST_SUITE_P(Cases, BoxFileTest, ::testing::ValuesIn(kBoxFileCases),
                         [](const auto &info) { return testName(info.param.what); });

// The rewrite after loading removes a damaged line from the file, so the log entry with its text
// is what remains of it.
TEST_F(CatalogueTest, DamagedLineIsLogged)
{
    ASSERT_TRUE(writeBytes(boxFile(), kDecl + "<box name=\"no closing quote at all\n"));
    open();
    EXPECT_TRUE(log.contains(QStringLiteral("box file line skipped, not readable. line=<box name=\"no closing quote at all")));
}

// The bytes FF and FE cannot occur in UTF-8. One such name refuses the whole file, unlike a
// damaged line, and nothing is written back, so the bytes on the disk survive. loaded() is what
// tells this apart from an empty catalogue.
TEST_F(CatalogueTest, UnreadableBoxFileWritesNothingAndStaysUnloaded)
{
    const QByteArray notUtf8 = kDecl + "<box name=\"\xff\xfe\" open=\"1\" />\n";
    ASSERT_TRUE(writeBytes(boxFile(), notUtf8));
    boxes()->initialize(boxFile());
    EXPECT_TRUE(boxes()->list().isEmpty());
    EXPECT_FALSE(boxes()->loaded());
    EXPECT_EQ(readBytes(boxFile()), notUtf8);
    EXPECT_TRUE(log.contains(QStringLiteral("box file load error = not UTF-8 text")));
}

TEST_F(CatalogueTest, AbsentBoxFileGivesEmptyCatalogueAndStartUpCreatesTheFirstBox)
{
    open();
    EXPECT_TRUE(boxes()->loaded());
    EXPECT_EQ(readBytes(boxFile()), kDecl);
    ASSERT_TRUE(boxes()->list().isEmpty());
    ASSERT_TRUE(boxes()->createBox(QStringLiteral("ボックス１"), true));
    EXPECT_TRUE(QDir(disk() + QStringLiteral("/ボックス１")).exists());
    EXPECT_EQ(readBytes(boxFile()), kDecl + QStringLiteral("<box name=\"ボックス１\" open=\"1\" />\n").toUtf8());
    EXPECT_EQ(readBytes(orderFile()), orderBytes({kRecv, QStringLiteral("ボックス１")}));
}

// ---- "BoxOrder.velmora" -------------------------------------------------

QByteArray sizedOrderFile(qsizetype total)
{
    // One entry of (total - 4) / 2 characters, so the count matches.
    return orderBytes({QString((total - 4) / 2, u'x')});
}

struct OrderFileCase
{
    const char *what;
    QByteArray file;
    QStringList expected; // names read back
};

// A count that differs from the number of names discards the whole list: the name x;y splits in
// two, which makes three names against a count of 2. The size limit is tested at its edge:
// 5,242,880 bytes, less 4 for the count, hold 2,621,438 characters and are read, while one
// character more, 2 bytes, is refused.
const OrderFileCase kOrderFileCases[] = {
    {"empty file", QByteArray(), {}},
    {"4 bytes, count alone", orderBytes({}, 0), {}},
    {"4 bytes with a count", orderBytes({}, 1), {}},
    {"one entry", orderBytes({kRecv}), {kRecv}},
    {"several entries", orderBytes({kRecv, QStringLiteral("a"), QStringLiteral("ボックス１")}),
     {kRecv, QStringLiteral("a"), QStringLiteral("ボックス１")}},
    {"count too high", orderBytes({kRecv, QStringLiteral("a")}, 3), {}},
    {"count too low", orderBytes({kRecv, QStringLiteral("a")}, 1), {}},
    {"a semicolon inside a name", orderBytes({kRecv, QStringLiteral("x;y")}, 2), {}},
    {"exactly 5,242,880 bytes", sizedOrderFile(5242880), {QString((5242880 - 4) / 2, u'x')}},
    {"more than 5,242,880 bytes", sizedOrderFile(5242882), {}},
};

void PrintTo(const OrderFileCase &c, std::ostream *os) { *os << c.what; }

class OrderFileTest : public CatalogueTest, public ::testing::WithParamInterface<OrderFileCase> {};

// Only the order manager is started: open() would also load the catalogue and put the receive-only
// box into the file.
TEST_P(OrderFileTest, ReadsAndRewrites)
{
    const OrderFileCase &c = GetParam();
    ASSERT_TRUE(writeBytes(orderFile(), c.file));
    TQBoxOrderManager *order = TQBoxOrderManager::sharedManager();
    order->initialize(orderFile());
    EXPECT_EQ(order->names(), c.expected);
    // Whatever was read is written back at once; nothing readable gives a
    // count of 0 alone.
    EXPECT_EQ(readBytes(orderFile()), orderBytes(c.expected));
    if (c.expected.isEmpty()) {
        EXPECT_EQ(readBytes(orderFile()).size(), 4);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OrderFileTest, ::testing::ValuesIn(kOrderFileCases),
                         [](const auto &info) { return testName(info.param.what); });

// The flag follows the length of the name, so both values occur: 50%1off has 7 characters and gets
// 0, %2 has 2 and gets 1.
TEST_F(CatalogueTest, NamesThatNeedEscapingOrHoldPlaceholdersComeBackWhole)
{
    open();
    const QStringList names{
        QStringLiteral("say \"hi\""), QStringLiteral("R&D <b>"), QStringLiteral("&amp literally"),
        QStringLiteral("50%1off"), QStringLiteral("%2"), QStringLiteral("%L1 %1%2"), QStringLiteral("a'b>c"),
    };
    QStringList expected;
    for (const QString &name : names) {
        ASSERT_TRUE(boxes()->createBox(name, name.size() % 2 == 0)) << qPrintable(name);
        // Both values go into one arg call. Chained calls would fill placeholders inside the name:
        // for the name %2, "%1=%2" becomes "%2=%2" and then "1=1".
        expected << QStringLiteral("%1=%2").arg(name, QString::number(name.size() % 2 == 0 ? 1 : 0));
    }
    EXPECT_EQ(namesAndFlags(), expected);
    // The next start reads the same catalogue and order file back.
    open();
    EXPECT_EQ(namesAndFlags(), expected);
    const QStringList order = QStringList{kRecv} + names;
    EXPECT_EQ(readBytes(orderFile()), orderBytes(order));
    TQBoxOrderManager::sharedManager()->initialize(orderFile());
    EXPECT_EQ(TQBoxOrderManager::sharedManager()->names(), order);
}

// Each refused name is tried as a new box and as a new name for an existing one, and neither may
// change the list or a byte of the two files. A surrogate is unusable only when it stands alone;
// the emoji at the end is a whole pair and passes.
TEST_F(CatalogueTest, NamesTheCatalogueCannotCarryAreRefused)
{
    open();
    ASSERT_TRUE(boxes()->createBox(QStringLiteral("kept"), true));
    const QByteArray boxFileBefore = readBytes(boxFile());
    const QByteArray orderBefore = readBytes(orderFile());
    const struct
    {
        const char *what;
        QString name;
        // How the characters are reported: a printable sign as itself, others as U+ and four hex
        // digits, separated by spaces and each named once. In the last case the second semicolon
        // and the second carriage return add nothing, which leaves "; U+000D /".
        QString unusable;
    } cases[] = {
        {"the order file's separator", QStringLiteral("x;y"), QStringLiteral(";")},
        {"a path", QStringLiteral("a/b"), QStringLiteral("/")},
        {"a line break", QStringLiteral("two\nlines"), QStringLiteral("U+000A")},
        {"a tab and a NUL", QStringLiteral("a\tb") + QChar(0), QStringLiteral("U+0009 U+0000")},
        {"a lone surrogate", QStringLiteral("a") + QChar(0xd800), QStringLiteral("U+D800")},
        {"a non-character", QStringLiteral("a") + QChar(0xffff), QStringLiteral("U+FFFF")},
        {"each character once, in the order met", QStringLiteral("a;b;c\r/d\r"), QStringLiteral("; U+000D /")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TQBoxInfo::unusableCharacters(c.name), c.unusable);
        EXPECT_FALSE(boxes()->createBox(c.name, true));
        // renameBox takes the new name first and the present one second.
        EXPECT_FALSE(boxes()->renameBox(c.name, QStringLiteral("kept")));
        EXPECT_TRUE(log.contains(QStringLiteral("box not made: the name holds %1, which a box name cannot. name=%2")
                                     .arg(c.unusable, c.name)));
        EXPECT_EQ(namesAndFlags(), QStringList{QStringLiteral("kept=1")});
        EXPECT_EQ(readBytes(boxFile()), boxFileBefore);
        EXPECT_EQ(readBytes(orderFile()), orderBefore);
    }
    EXPECT_FALSE(QFileInfo::exists(disk() + QStringLiteral("/x;y")));
    // A folder of such a name already on the disk is not adopted either.
    ASSERT_TRUE(makeFolder(disk() + QStringLiteral("/x;y")));
    EXPECT_FALSE(boxes()->adoptFolder(QStringLiteral("x;y"), true));
    EXPECT_EQ(namesAndFlags(), QStringList{QStringLiteral("kept=1")});
    // Names of every script and sign otherwise are boxes.
    for (const QString &name : {QStringLiteral("写真 \U0001F600"), QStringLiteral("a\\b"), QStringLiteral("50% & more")})
        EXPECT_TRUE(TQBoxInfo::unusableCharacters(name).isEmpty()) << qPrintable(name);
}

// Under umask 022 an ordinary new file gets 0666 less 022, which is 0644. A save that goes through
// a temporary file made for its owner alone would show here as 0600.
TEST_F(CatalogueTest, CatalogueFilesAreDataFilesUnderTheUmask)
{
    const UmaskScope mask(022);
    open();
    ASSERT_TRUE(boxes()->createBox(QStringLiteral("box"), true));
    EXPECT_EQ(modeOf(boxFile()), 0644u);
    EXPECT_EQ(modeOf(orderFile()), 0644u);
}

// ---- Catalogue operations -----------------------------------------------

TEST_F(CatalogueTest, ChangesRewriteBothFilesInListOrder)
{
    open();
    ASSERT_TRUE(boxes()->createBox(QStringLiteral("A"), true));
    ASSERT_TRUE(boxes()->createBox(QStringLiteral("B"), false));
    ASSERT_TRUE(boxes()->createBox(QStringLiteral("C"), true));
    EXPECT_EQ(namesAndFlags(), (QStringList{"A=1", "B=0", "C=1"}));

    ASSERT_TRUE(boxes()->changePublish(QStringLiteral("B"), true));
    ASSERT_TRUE(boxes()->renameBox(QStringLiteral("B2"), QStringLiteral("B")));
    ASSERT_TRUE(boxes()->deleteBox(QStringLiteral("A")));
    // Unknown names change nothing but still save.
    ASSERT_TRUE(boxes()->deleteBox(QStringLiteral("nothing")));
    EXPECT_EQ(namesAndFlags(), (QStringList{"B2=1", "C=1"}));
    EXPECT_EQ(readBytes(boxFile()), kDecl + "<box name=\"B2\" open=\"1\" />\n<box name=\"C\" open=\"1\" />\n");
    EXPECT_EQ(readBytes(orderFile()), orderBytes({kRecv, QStringLiteral("B2"), QStringLiteral("C")}));
    // None of these touches a folder.
    EXPECT_TRUE(QDir(disk() + QStringLiteral("/A")).exists());
    // The folder still has the old name, so a reload now would drop B2: whoever renames a box has
    // to rename its folder as well.
    EXPECT_TRUE(QDir(disk() + QStringLiteral("/B")).exists());
}

TEST_F(CatalogueTest, CreatingAnExistingBoxOnlyChangesItsFlag)
{
    open();
    ASSERT_TRUE(boxes()->createBox(QStringLiteral("A"), true));
    // With the folder gone, the second createBox shows that a known name is only given the new
    // flag and no folder is made.
    ASSERT_TRUE(QDir(disk()).rmdir(QStringLiteral("A")));
    ASSERT_TRUE(boxes()->createBox(QStringLiteral("A"), false));
    EXPECT_EQ(namesAndFlags(), QStringList{"A=0"});
    EXPECT_FALSE(QDir(disk() + QStringLiteral("/A")).exists());
}

TEST_F(CatalogueTest, BoxWhoseFolderCannotBeMadeIsRefused)
{
    open();
    ASSERT_TRUE(writeBytes(disk() + QStringLiteral("/plainfile"), "x"));
    EXPECT_FALSE(boxes()->createBox(QStringLiteral("plainfile"), true));
    EXPECT_TRUE(boxes()->list().isEmpty());
    EXPECT_EQ(readBytes(boxFile()), kDecl);
    ASSERT_EQ(frontEnd.alerts().size(), 1);
    EXPECT_EQ(frontEnd.alerts()[0].message, QStringLiteral("\"plainfile\" フォルダが作成できません。"));
}

TEST_F(CatalogueTest, ChangeOrderFollowsDisplayNamesAndDropsMissingOnes)
{
    open();
    for (const char *n : {"A", "B", "C"})
        ASSERT_TRUE(boxes()->createBox(QString::fromLatin1(n), true));
    // The list given becomes the whole catalogue: B, left out, is removed, and nope, which matches
    // no box, is ignored. A caller has to pass every box it wants to keep.
    boxes()->changeOrder({kRecv, QStringLiteral("C"), QStringLiteral("nope"), QStringLiteral("A")});
    EXPECT_EQ(namesAndFlags(), (QStringList{"C=1", "A=1"}));
    EXPECT_EQ(readBytes(boxFile()), kDecl + "<box name=\"C\" open=\"1\" />\n<box name=\"A\" open=\"1\" />\n");
    EXPECT_EQ(readBytes(orderFile()), orderBytes({kRecv, QStringLiteral("C"), QStringLiteral("A")}));
}

TEST_F(CatalogueTest, SearchesFindExactNamesAndOnlyZeroOrOneFlags)
{
    for (const char *n : {"Pub", "Priv", "Odd"})
        ASSERT_TRUE(makeFolder(disk() + u'/' + QLatin1String(n)));
    ASSERT_TRUE(writeBytes(boxFile(), kDecl + "<box name=\"Pub\" open=\"1\" />\n<box name=\"Priv\" open=\"0\" />\n"
                                              "<box name=\"Odd\" open=\"7\" />\n"));
    EXPECT_FALSE(boxes()->searchBox(QStringLiteral("Pub"))); // nothing before loading
    open();
    ASSERT_TRUE(boxes()->searchBox(QStringLiteral("Pub")));
    EXPECT_EQ(boxes()->searchBox(QStringLiteral("Pub"))->open(), 1);
    EXPECT_FALSE(boxes()->searchBox(QStringLiteral("pub")));
    auto names = [](const QList<TQBoxInfo> &l) {
        QStringList out;
        for (const auto &b : l)
            out << b.name();
        return out;
    };
    // Odd, with the value 7, is in neither result, though publishText() below shows it as 非公開, the
    // same as for a 0.
    EXPECT_EQ(names(boxes()->searchBoxByPublish(true)), QStringList{"Pub"});
    EXPECT_EQ(names(boxes()->searchBoxByPublish(false)), QStringList{"Priv"});
    EXPECT_EQ(boxes()->searchBox(QStringLiteral("Odd"))->publishText(), QStringLiteral("非公開"));
}

// A new path replaces the list and does not merge into it; its absent file is again created with
// the bare declaration.
TEST_F(CatalogueTest, ReinitialisingReloadsFromTheNewPath)
{
    open();
    ASSERT_TRUE(boxes()->createBox(QStringLiteral("A"), true));
    const QString other = pathIn(QStringLiteral("other.xml"));
    boxes()->initialize(other);
    EXPECT_TRUE(boxes()->list().isEmpty());
    EXPECT_TRUE(boxes()->loaded());
    EXPECT_EQ(readBytes(other), kDecl);
}

TEST(BoxInfo, ReceiveOnlyBoxAndPublishTexts)
{
    // The arguments are the name, the open value and the display order. The receive-only box keeps
    // to neither number: its order stays 0 despite 5 and 9, and it has no publish text although
    // open is 1.
    TQBoxInfo recv(TQBoxInfo::recvBoxName(), 1, 5);
    recv.setDisplayOrder(9);
    EXPECT_EQ(recv.displayOrder(), 0);
    EXPECT_EQ(recv.publishText(), QString());
    EXPECT_EQ(recv.displayName(), kRecv);
    TQBoxInfo box(QStringLiteral("b"), 1, 3);
    EXPECT_EQ(box.displayOrder(), 3);
    EXPECT_EQ(box.publishText(), QStringLiteral("公開"));
    box.setOpen(0);
    EXPECT_EQ(box.publishText(), QStringLiteral("非公開"));
    const TQBoxInfo copy = box;
    EXPECT_EQ(copy.name(), box.name());
    EXPECT_EQ(copy.displayOrder(), 3);
}

// Every box made here has a name starting with b, so another first letter seen by the reader would
// mean a list caught in the middle of a change. The searches run beside the same writes, their
// results unused.
TEST_F(CatalogueTest, ReadersOnAnotherThreadSeeWholeLists)
{
    open();
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop) {
            for (const TQBoxInfo &b : boxes()->list())
                if (!b.name().startsWith(u'b'))
                    ++torn;
            boxes()->searchBox(QStringLiteral("b1"));
            boxes()->searchBoxByPublish(true);
        }
    });
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(boxes()->createBox(QStringLiteral("b%1").arg(i), i % 2 == 0));
        EXPECT_TRUE(boxes()->changePublish(QStringLiteral("b%1").arg(i / 2), true));
        // At i = 4, 9, 14 and 19 this removes b3, b8, b13 and b18, so 16 of the 20 boxes remain.
        // Later changePublish calls for b3 and b8 meet a missing name and still answer true.
        if (i % 5 == 4) {
            EXPECT_TRUE(boxes()->deleteBox(QStringLiteral("b%1").arg(i - 1)));
        }
    }
    stop = true;
    reader.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(boxes()->list().size(), 16);
}

// ---- Saves that fail or are cut short -----------------------------------

TEST_F(CatalogueTest, FailedWriteShowsTheAlertAndStillAnswersYes)
{
    open();
    ASSERT_TRUE(boxes()->createBox(QStringLiteral("A"), true));
    // Without the system folder neither file can be written, so there are two alerts, Box.xml
    // first. changePublish still answers true: its result tells that the change was made in
    // memory, not that it was saved.
    ASSERT_TRUE(QDir(systemFolder()).removeRecursively());
    EXPECT_TRUE(boxes()->changePublish(QStringLiteral("A"), false));
    const auto alerts = frontEnd.alerts();
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_EQ(alerts[0].title, QStringLiteral("エラー"));
    EXPECT_EQ(alerts[0].message, QStringLiteral("\"Box.xml\" ファイルが作成できません。"));
    EXPECT_EQ(alerts[1].message, QStringLiteral("\"BoxOrder.velmora\" ファイルが作成できません。"));
    EXPECT_TRUE(log.contains(QStringLiteral("ファイルの作成に失敗。path=") + boxFile()));
    EXPECT_EQ(namesAndFlags(), QStringList{"A=0"}); // the change stays in memory
}

struct CutSaveCase
{
    const char *what;
    bool killed; // killed by the kernel mid-write, or the write fails
};

void PrintTo(const CutSaveCase &c, std::ostream *os) { *os << c.what; }

class CutSaveTest : public CatalogueTest, public ::testing::WithParamInterface<CutSaveCase> {};

// A child process holds a catalogue too big for its file-size limit and
// changes it: the kernel either kills it in the middle of writing (SIGXFSZ)
// or, with that signal ignored, fails the write (EFBIG). Either way the
// catalogue on the disk must still be the previous one, whole.
TEST_P(CutSaveTest, PreviousCatalogueStaysReadable)
{
    // Makes Box.xml far larger than the child's limit of 16,384 bytes: a line has at least 181
    // characters of name and 25 around it, and 400 lines of 206 bytes come to 82,400. The save is
    // therefore cut off well before its end.
    const QString longName(180, u'n');
    QByteArray file = kDecl;
    for (int i = 0; i < 400; ++i) {
        const QString name = longName + QString::number(i);
        ASSERT_TRUE(makeFolder(disk() + u'/' + name));
        file += QStringLiteral("<box name=\"%1\" open=\"1\" />\n").arg(name).toUtf8();
    }
    ASSERT_TRUE(writeBytes(boxFile(), file));
    open();
    const QByteArray before = readBytes(boxFile());
    const QByteArray orderBefore = readBytes(orderFile());
    ASSERT_EQ(before, file);
    const QStringList flags = namesAndFlags();

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child cannot report through gtest, whose results would stay in its own copy of memory,
    // so its findings go into the exit status. _exit skips destructors, which could otherwise
    // clear up the sandbox the parent still needs.
    if (child == 0) {
        TQLog::setLogFile(QString());
        if (!GetParam().killed)
            ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16384, 16384};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const bool answered = boxes()->changePublish(longName + QStringLiteral("0"), false);
        const auto alerts = frontEnd.alerts();
        const bool alerted = alerts.size() == 2
                             && alerts[0].message == QStringLiteral("\"Box.xml\" ファイルが作成できません。");
        ::_exit(answered && alerted ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (GetParam().killed) {
        // A child that ended by itself would mean that the limit never struck during the save.
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    } else {
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        // A failed write cleans up after itself.
        EXPECT_EQ(QDir(systemFolder()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }
    EXPECT_EQ(readBytes(boxFile()), before);
    EXPECT_EQ(readBytes(orderFile()), orderBefore);
    // The child changed its own copy of memory; the parent drops its list and reloads, so the
    // flags compared come from the disk.
    boxes()->reset();
    open();
    EXPECT_EQ(namesAndFlags(), flags);
}

INSTANTIATE_TEST_SUITE_P(Cases, CutSaveTest,
                         ::testing::Values(CutSaveCase{"killed", true}, CutSaveCase{"write fails", false}),
                         [](const auto &info) { return info.param.killed ? "KilledMidWrite" : "WriteFails"; });

} // namespace
