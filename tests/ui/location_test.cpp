// Where a pane is and what it shows, against real members on loopback
// (velmora-cli serve) and this computer's own device folder: the location
// bar and its clicks, the folder of each search hit, the status bar's
// counts and free space per focused pane (the member's disk on another
// file system than ours), the order names sort in, the dates, kinds and
// icons, and texts that fit at the window's default size, in both
// languages.
#include "boxes/boxmanager.h"
#include "boxes/fileoperationmanager.h"
#include "core/config.h"
#include "core/globaldata.h"
#include "core/memberinfo.h"
#include "core/store.h"
#include "core/translation.h"
#include "core/usersetting.h"
#include "tests/helpers/testmember.h"
#include "tests/support/application.h"
#include "tests/tools/cli_support.h"
#include "tests/ui/uitest_support.h"
#include "ui/controls/fileicons.h"
#include "ui/explorer/boxbarmodel.h"
#include "ui/explorer/explorerview.h"
#include "ui/explorer/explorerviews.h"
#include "ui/explorer/fileitemmodel.h"
#include "ui/explorer/locationbar.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/search/searcheverywhere.h"
#include "ui/mainwindow/panelayout.h"
#include "ui/mainwindow/panewidget.h"
#include "ui/mainwindow/tabstrip.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <cmath>

namespace {

// The default argument is evaluated where spin() is called, so the location handed to pump() is
// the line of the waiting test and not this wrapper.
bool spin(const std::function<bool()> &done, int ms = 20000, std::source_location at = std::source_location::current())
{
    return TQUiTest::pump(done, ms, at);
}

// Reads through the sort model, so the names come in the order the list shows them. Only direct
// children of the parent are taken: with the default invalid parent these are the top rows,
// without those of an expanded folder.
QStringList shownNames(TQExplorerViewController &pane, const QModelIndex &parent = {})
{
    QStringList names;
    for (int row = 0; row < pane.sortModel()->rowCount(parent); ++row)
        names << pane.sortModel()->index(row, 0, parent).data().toString();
    return names;
}

// Looks at top rows only and takes the first whose name matches exactly; an unknown name gives an
// invalid index. The index belongs to the sort model, not to the pane's own model, so fetch it
// anew after a listing or a sort.
QModelIndex shownIndex(TQExplorerViewController &pane, const QString &name, int column = 0)
{
    for (int row = 0; row < pane.sortModel()->rowCount(); ++row) {
        const QModelIndex i = pane.sortModel()->index(row, 0);
        if (i.data().toString() == name)
            return i.siblingAtColumn(column);
    }
    return {};
}

// What a person reads on a button: "&&" shows as "&"; a lone "&" would
// vanish and make a shortcut key instead.
QString readOnButton(const QToolButton *b)
{
    // A lone "&" is left in the result, so "R&&D" and "R&D" both read as "R&D" here. Comparing
    // names alone cannot tell an escaped text from one that is not; the mnemonic check in the
    // first test does that.
    return QString(b->text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

// What a tooltip shows, as QToolTip decides between plain and rich text.
QString readInToolTip(const QString &tip)
{
    // A plain tip comes back unchanged, so both kinds can be compared with the bare name.
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument doc;
    doc.setHtml(tip);
    // Markup that was taken as formatting is gone from this text, while an escaped name comes back
    // with its angle brackets. A name that survives here was therefore shown as text.
    return doc.toPlainText();
}

// Gives the parts in the order of buttons(). isHidden() tells whether the button itself was
// hidden, whatever the state of its window, so a part that gave way drops out and the others stay.
QStringList visibleParts(const TQLocationBar *bar)
{
    QStringList out;
    for (const QToolButton *b : bar->buttons())
        if (!b->isHidden())
            out << readOnButton(b);
    return out;
}

// Searches hidden buttons too and returns the first match, so of two folders with the same name
// the earlier one wins. The tests hand the result straight to mouseClick, so the name must be one
// the bar holds at that moment.
QToolButton *part(const TQLocationBar *bar, const QString &text)
{
    for (QToolButton *b : bar->buttons())
        if (readOnButton(b) == text)
            return b;
    return nullptr;
}

// A status bar's free-space text read back as bytes (two decimals of the
// unit it names).
double freeBytesIn(const QString &status)
{
    // Wants a point and exactly two decimals right before the unit. Text without such a figure
    // gives -1, which the waits below use to tell that no free space is shown yet.
    static const QRegularExpression re(QStringLiteral("([0-9]+\\.[0-9]{2}) (KiB|MiB|GiB)"));
    const auto m = re.match(status);
    if (!m.hasMatch())
        return -1;
    // The pattern lets only three units through, so the last branch is GiB. "1.50 GiB" becomes 1.5
    // * 1073741824 = 1610612736 bytes.
    const double unit = m.captured(2) == u"KiB" ? 1024.0 : m.captured(2) == u"MiB" ? 1048576.0 : 1073741824.0;
    return m.captured(1).toDouble() * unit;
}

// The allowance is one percent of the measured value plus 20 MiB: for 10 GiB that is 102.4 + 20 =
// 122.4 MiB. The test for a positive value keeps the -1 of freeBytesIn() from passing as near on a
// disk with less than about 20 MiB free.
bool near(double shown, double measured)
{
    // Two decimals of the unit, and whatever others write meanwhile.
    return shown > 0 && std::abs(shown - measured) <= measured * 0.01 + 1024.0 * 1024 * 20;
}

// Gives each test a store, an own drive with the boxes Photos and Work, and a running member whose
// drive holds Pub. Much of what it sets is shared by the whole process, such as the managers, the
// settings and the locale, so a setting added to SetUp() or to a test needs its counterpart in
// TearDown().
class LocationTest : public SandboxedTest
{
protected:
    // A failed ASSERT leaves this method early; GoogleTest then skips the test body but still
    // calls TearDown(), which therefore has to cope with a member or directory that was never
    // made.
    void SetUp() override
    {
        SandboxedTest::SetUp();
        TQGlobalData::sharedManager()->reset();
        // The user's settings live in a store of their own.
        TQStoreError error;
        // The folder is made first, as the store's file is opened inside it.
        QDir().mkpath(pathIn(QStringLiteral("data")));
        auto store = TQStore::open(pathIn(QStringLiteral("data/Velmora.storedata")), error);
        ASSERT_TRUE(store) << qPrintable(error.description);
        TQGlobalData::sharedManager()->setManagedObjectContext(store);
        drive = pathIn(QStringLiteral("own"));
        writeTestDrive(drive, {{QStringLiteral("Photos"), true}, {QStringLiteral("Work"), false}});
        becomeServerMember(drive);
        TQGlobalData::sharedManager()->setInitialized(true);
        TQGlobalData::sharedManager()->setConnecting(false);
        // The member's disk is another file system than ours, so that its
        // free space is told apart from this computer's.
        shm = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/velmora-where-XXXXXX"));
        // Without a usable /dev/shm the member's drive falls back to the sandbox, and the other
        // tests run as before. Only the free space test needs two file systems, and it skips
        // itself then.
        const QString memberDrive = shm->isValid() ? shm->filePath(QStringLiteral("memberB")) : pathIn(QStringLiteral("memberB"));
        b = std::make_unique<CliMember>(QStringLiteral("127.0.23.2"), memberDrive);
        bool up = false;
        // Tries up to five times and stops at the first start that succeeds.
        for (int attempt = 0; attempt < 5 && !up; ++attempt)
            up = b->start(0);
        ASSERT_TRUE(up) << "the member did not start";
        // memberPane() hands over an address without a port, so the port goes into the settings.
        // It is read from the member after the start, since start() was given 0.
        TQConfig::set(TQConfig::SharingPort, QString::number(b->port()));
        TQConfig::set(TQConfig::BindAddress, QStringLiteral("127.0.23.1"));
        TQConfig::set(TQConfig::ScratchDir, pathIn(QStringLiteral("scratch")));
        QDir().mkpath(pathIn(QStringLiteral("scratch")));
    }
    void TearDown() override
    {
        // The member goes before the directory that holds its drive, which QTemporaryDir deletes
        // when it is destroyed.
        b.reset();
        shm.reset();
        // Tests switch to English, and both the default locale and the translation outlast the
        // test, so both go back to Japanese for whatever runs next.
        QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
        TQTranslation::install(QLocale(QLocale::Japanese, QLocale::Japan));
        TQFileOperationManager::setRemoteOperations(nullptr);
        TQBoxManager::sharedManager()->reset();
        TQGlobalData::sharedManager()->setManagedObjectContext(nullptr);
        TQGlobalData::sharedManager()->reset();
        setZuvoDrivePath(QString());
        SandboxedTest::TearDown();
    }

    // Waits for the folder /Pub as well as for the end of loading, and adds the pane's error text
    // when the wait runs out. This is an EXPECT because ASSERT cannot be used in a function that
    // returns a value; the pane is handed back even then.
    std::unique_ptr<TQExplorerViewController> memberPane(int width = 700)
    {
        auto pane = std::make_unique<TQExplorerViewController>(TQExplorerViewController::Member, b->address(), 1);
        pane->resize(width, 480);
        pane->show();
        EXPECT_TRUE(spin([&] { return !pane->loading() && pane->currentDir() == u"/Pub"; }))
            << qPrintable(pane->errorText());
        return pane;
    }
    // An own pane has no address. It opens on the box Photos, which is why the tests put their own
    // files under own/Photos.
    std::unique_ptr<TQExplorerViewController> ownPane()
    {
        auto pane = std::make_unique<TQExplorerViewController>(TQExplorerViewController::Own, QString(), 0);
        pane->resize(700, 480);
        pane->show();
        EXPECT_TRUE(spin([&] { return !pane->loading(); }));
        return pane;
    }
    // Returns true at once if nothing is loading. It is of use only right after a call that has
    // marked the pane as loading before it returned; for work that starts later, wait for the
    // expected result instead.
    static bool settle(TQExplorerViewController &pane)
    {
        return spin([&] { return !pane.loading(); });
    }
    // Every call gives the same id and the address of the running member; only the name differs. A
    // test that wants a second member has to change the address itself.
    std::shared_ptr<TQMemberInfo> memberB(const QString &name) const
    {
        auto m = std::make_shared<TQMemberInfo>();
        m->setMemberId(QStringLiteral("member-b"));
        m->setMemberName(name);
        m->setMemberIp(b->address());
        m->setTabColor(2);
        m->setOnline(true);
        return m;
    }

    QString drive;
    // Declared before the member, so that it is destroyed after it, in the same order as
    // TearDown() takes them down.
    std::unique_ptr<QTemporaryDir> shm;
    std::unique_ptr<CliMember> b;
};

} // namespace

// The names hold "&" and angle brackets on purpose. The test first checks that buttons and
// tooltips show them unchanged, then that each click leads to the folder of its part and the
// member's part to the box bar.
TEST_F(LocationTest, TheLocationBarNamesMemberBoxAndFoldersAsPlainTextAndEachPartGoesThere)
{
    // A member names its folders as it likes: markup and "&" are text.
    ASSERT_TRUE(QDir().mkpath(b->path(QStringLiteral("Pub/A/R&D <i>x/deep"))));
    writeFile(b->path(QStringLiteral("Pub/A/R&D <i>x/deep/f.txt")), "f");
    const QString weird = QStringLiteral("R&D <i>x");
    const QString member = QStringLiteral("Chika & <b>Co</b>");

    auto pane = memberPane();
    pane->setAccountName(member);
    TQLocationBar *bar = pane->locationBar();
    // At the top of a box the bar has two parts, the account name and the box.
    EXPECT_EQ(visibleParts(bar), (QStringList{member, QStringLiteral("Pub")}));

    // Each folder is waited for before the next is opened, so no step overtakes the listing before
    // it.
    pane->openDir(QStringLiteral("/Pub/A"));
    ASSERT_TRUE(settle(*pane));
    pane->openDir(QStringLiteral("/Pub/A/") + weird);
    ASSERT_TRUE(settle(*pane));
    pane->openDir(QStringLiteral("/Pub/A/") + weird + QStringLiteral("/deep"));
    ASSERT_TRUE(settle(*pane));
    ASSERT_EQ(visibleParts(bar), (QStringList{member, QStringLiteral("Pub"), QStringLiteral("A"), weird, QStringLiteral("deep")}));
    for (const QToolButton *button : bar->buttons()) {
        // An "&" left single would make a mnemonic, here Alt+D from "R&D". readOnButton() would
        // not notice, so it is checked on the raw text, and for hidden buttons as well.
        EXPECT_TRUE(QKeySequence::mnemonic(button->text()).isEmpty()) << qPrintable(button->text());
        EXPECT_EQ(readInToolTip(button->toolTip()), readOnButton(button));
    }

    // A click on a folder goes there, as a step of the history.
    QTest::mouseClick(part(bar, QStringLiteral("A")), Qt::LeftButton);
    ASSERT_TRUE(settle(*pane));
    EXPECT_EQ(pane->currentDir(), QStringLiteral("/Pub/A"));
    EXPECT_EQ(shownNames(*pane), QStringList{weird});
    EXPECT_EQ(visibleParts(bar), (QStringList{member, QStringLiteral("Pub"), QStringLiteral("A")}));
    pane->moveBack();
    ASSERT_TRUE(settle(*pane));
    // Back leads to "deep", the folder shown before the click, and not to the parent of A. This
    // shows that the click added a step to the history.
    EXPECT_EQ(pane->currentDir(), QStringLiteral("/Pub/A/") + weird + QStringLiteral("/deep"));
    QTest::mouseClick(part(bar, weird), Qt::LeftButton);
    ASSERT_TRUE(settle(*pane));
    EXPECT_EQ(pane->currentDir(), QStringLiteral("/Pub/A/") + weird);
    // The box part goes to the box's own folder.
    QTest::mouseClick(part(bar, QStringLiteral("Pub")), Qt::LeftButton);
    ASSERT_TRUE(settle(*pane));
    EXPECT_EQ(pane->currentDir(), QStringLiteral("/Pub"));
    // The box's own folder is the top: there is nothing above it to go up to.
    EXPECT_FALSE(pane->hasParent());
    // A box's tooltip shows its name as text too.
    TQBoxBarModel boxes;
    boxes.setBoxes({TQBoxInfo(QStringLiteral("<b>Big</b> & co"), 1)});
    EXPECT_TRUE(readInToolTip(boxes.index(0).data(Qt::ToolTipRole).toString()).contains(QStringLiteral("<b>Big</b> & co")));
    // The member's place is the list of its boxes.
    QApplication::setActiveWindow(pane.get());
    // focusWidget() is null while no window of the application is active, so the pane is made the
    // active window before the click.
    QTest::mouseClick(part(bar, member), Qt::LeftButton);
    EXPECT_TRUE(spin([&] { return QApplication::focusWidget() == pane->boxBar(); }));
}

// At a width of 360 the four long folder names cannot all fit. The ends of the path must stay, the
// member first and the shown folder last, while those between move to the menu.
TEST_F(LocationTest, ANarrowPaneKeepsTheFolderShownAndTheFoldersThatGiveWayAreInTheMenu)
{
    ASSERT_TRUE(QDir().mkpath(b->path(QStringLiteral("Pub/first folder of many/second folder of many/third/the folder shown"))));
    auto pane = memberPane(360);
    pane->setAccountName(QStringLiteral("Suzuki"));
    pane->openDir(QStringLiteral("/Pub/first folder of many/second folder of many/third/the folder shown"));
    ASSERT_TRUE(settle(*pane));
    TQLocationBar *bar = pane->locationBar();
    // Lets pending layout events run, so that the parts are read after the bar has settled which
    // ones fit.
    QApplication::processEvents();
    const QStringList shown = visibleParts(bar);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first(), QStringLiteral("Suzuki"));
    EXPECT_EQ(shown.last(), QStringLiteral("the folder shown"));
    ASSERT_FALSE(bar->overflowButton()->isHidden()) << "the folders between give way";
    // Nothing the row shows runs past its edge.
    for (const QToolButton *button : bar->buttons())
        if (!button->isHidden())
            EXPECT_LE(button->geometry().right(), bar->width()) << qPrintable(button->text());
    // The menu goes to a folder that gave way.
    QAction *second = nullptr;
    // The raw action text can be compared here because this name holds no "&".
    for (QAction *a : bar->overflowButton()->menu()->actions())
        if (a->text() == u"second folder of many")
            second = a;
    ASSERT_TRUE(second) << "the hidden folders are in the menu";
    // Triggering the action does what choosing it would, without opening the menu, which would
    // block the test in its own event loop if run with exec().
    second->trigger();
    ASSERT_TRUE(settle(*pane));
    EXPECT_EQ(pane->currentDir(), QStringLiteral("/Pub/first folder of many/second folder of many"));
}

TEST_F(LocationTest, SearchHitsNameTheirFolderFromTheBoxDownOnAMemberAndOnThisDisk)
{
    // A hit at the top of the box is named by the box alone, "Pub"; one further down has the whole
    // way, "Pub/A/B". Neither shows the path of the disk.
    writeFile(b->path(QStringLiteral("Pub/needle top.txt")), "1");
    writeFile(b->path(QStringLiteral("Pub/A/B/needle deep.txt")), "2");
    writeFile(pathIn(QStringLiteral("own/Photos/sub/needle own.txt")), "3");
    struct Case
    {
        bool own;
        QList<std::pair<QString, QString>> hits; // name, folder shown
    };
    const Case cases[] = {
        {false, {{QStringLiteral("needle top.txt"), QStringLiteral("Pub")}, {QStringLiteral("needle deep.txt"), QStringLiteral("Pub/A/B")}}},
        {true, {{QStringLiteral("needle own.txt"), QStringLiteral("Photos/sub")}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.own ? "own pane" : "member pane");
        auto pane = c.own ? ownPane() : memberPane();
        TQFileItemModel *model = pane->model();
        EXPECT_TRUE(pane->listView()->isColumnHidden(TQFileItemModel::FolderColumn)) << "a listing has one folder";
        pane->beginSearch(QStringLiteral("needle"));
        // The number of rows is part of the wait, so a missing hit or one too many lets the time
        // run out. The order of the hits is not compared; they are looked up by name.
        ASSERT_TRUE(spin([&] { return !pane->searching() && pane->sortModel()->rowCount() == c.hits.size(); }));
        EXPECT_FALSE(pane->listView()->isColumnHidden(TQFileItemModel::FolderColumn));
        EXPECT_FALSE(pane->locationBar()->note().isEmpty()) << "the bar says these are results";
        for (const auto &[name, folder] : c.hits) {
            const QModelIndex at = shownIndex(*pane, name, TQFileItemModel::FolderColumn);
            ASSERT_TRUE(at.isValid()) << qPrintable(name);
            EXPECT_EQ(at.data().toString(), folder);
            // The tooltip sits on the name column, so the folder can be read there too.
            EXPECT_TRUE(readInToolTip(at.siblingAtColumn(0).data(Qt::ToolTipRole).toString()).contains(folder));
        }
        Q_UNUSED(model);
        // Back to the listing: one folder again.
        pane->beginSearch(QString());
        // An empty search text ends the search and brings the listing back, which hides the folder
        // column and clears the note.
        ASSERT_TRUE(settle(*pane));
        EXPECT_TRUE(pane->listView()->isColumnHidden(TQFileItemModel::FolderColumn));
        EXPECT_TRUE(pane->locationBar()->note().isEmpty());
    }
}

TEST_F(LocationTest, TheStatusBarCountsTheFocusedPaneAndNamesTheFreeSpaceOfItsMembersDisk)
{
    if (!shm->isValid())
        GTEST_SKIP() << "no /dev/shm to hold the member's disk apart";
    // Photos shows four rows: three files and the folder sub. The two files in sub count only
    // while it is expanded, which makes six.
    writeFile(pathIn(QStringLiteral("own/Photos/one.txt")), "1");
    writeFile(pathIn(QStringLiteral("own/Photos/two.txt")), "2");
    writeFile(pathIn(QStringLiteral("own/Photos/three.pdf")), "3");
    writeFile(pathIn(QStringLiteral("own/Photos/sub/x.txt")), "x");
    writeFile(pathIn(QStringLiteral("own/Photos/sub/y.txt")), "y");
    writeFile(b->path(QStringLiteral("Pub/m1.txt")), "m");
    writeFile(b->path(QStringLiteral("Pub/m2.txt")), "m");

    for (const bool english : {false, true}) {
        SCOPED_TRACE(english ? "English" : "Japanese");
        // The first pass creates m3.txt further down; without this the second pass would start
        // with three items on the member instead of two. In the first pass there is nothing to
        // remove, which does no harm.
        QFile::remove(b->path(QStringLiteral("Pub/m3.txt")));
        // The language is installed before the window is made, so that texts set while it is built
        // are in that language too.
        TQTranslation::install(english ? QLocale(QLocale::English, QLocale::UnitedStates) : QLocale(QLocale::Japanese, QLocale::Japan));
        TQUserSetting::setUserName(QStringLiteral("山田"));
        TQMainWindowController main;
        main.initialize();
        main.show();
        QApplication::setActiveWindow(&main);
        main.onMemberUpdate({memberB(QStringLiteral("Chika"))});
        main.changeTabCount(2);
        ASSERT_EQ(main.panes().size(), 2);
        TQExplorerViewController *own = main.panes()[0]->explorer();
        TQExplorerViewController *member = main.panes()[1]->explorer();
        ASSERT_TRUE(settle(*own) && settle(*member));
        // Reads the label anew at each call, so the waits below see its changes.
        auto status = [&] { return main.statusLabel()->text(); };
        auto items = [&](int n) {
            return english ? QStringLiteral("%1 item%2").arg(n).arg(n == 1 ? "" : "s") : QStringLiteral("%1 項目").arg(n);
        };
        // Japanese names the total first, so the arguments change places: selected(1, 4) is "1 of
        // 4 items selected" in English and has 4 before 1 in Japanese.
        auto selected = [&](int k, int n) {
            return english ? QStringLiteral("%1 of %2 items selected").arg(k).arg(n) : QStringLiteral("%1 項目中の %2 項目を選択").arg(n).arg(k);
        };

        main.panes()[0]->setFocus();
        // Count and free space are awaited together, since a status with the right count may not
        // have its size yet; freeBytesIn() is -1 until then.
        ASSERT_TRUE(spin([&] { return status().startsWith(items(4)) && freeBytesIn(status()) > 0; })) << qPrintable(status());
        EXPECT_TRUE(near(freeBytesIn(status()), double(TQFileOperationManager::diskFreeSpace(drive)))) << qPrintable(status());
        own->selectNames({QStringLiteral("one.txt")});
        EXPECT_TRUE(status().startsWith(selected(1, 4))) << qPrintable(status());
        // An expanded folder's rows count with it.
        own->listView()->expand(shownIndex(*own, QStringLiteral("sub")));
        // The rows of sub have to be listed first, hence a wait. Collapsing needs none, and the
        // count is checked at once.
        ASSERT_TRUE(spin([&] { return status().startsWith(selected(1, 6)); })) << qPrintable(status());
        own->listView()->collapse(shownIndex(*own, QStringLiteral("sub")));
        EXPECT_TRUE(status().startsWith(selected(1, 4))) << qPrintable(status());

        // Focus on the member's pane: its rows and its own disk, asked of
        // the member.
        main.panes()[1]->setFocus();
        ASSERT_TRUE(spin([&] { return status().startsWith(items(2)) && freeBytesIn(status()) > 0; })) << qPrintable(status());
        // Measured on the directory that holds the member's drive, and so on the same file system.
        const double memberFree = double(TQFileOperationManager::diskFreeSpace(shm->path()));
        const double ownFree = double(TQFileOperationManager::diskFreeSpace(drive));
        EXPECT_TRUE(near(freeBytesIn(status()), memberFree)) << qPrintable(status());
        // If both disks happen to have about the same free space, the figure cannot show whose it
        // is, and this check is left out.
        if (!near(memberFree, ownFree))
            EXPECT_FALSE(near(freeBytesIn(status()), ownFree)) << "the member's disk, not ours";
        member->selectAll();
        EXPECT_TRUE(status().startsWith(selected(2, 2))) << qPrintable(status());
        // A listing after a change counts again.
        writeFile(b->path(QStringLiteral("Pub/m3.txt")), "m");
        member->reloadFileSystem();
        // The two selected rows stay selected over the reload while the total grows to three.
        ASSERT_TRUE(spin([&] { return status().startsWith(selected(2, 3)); })) << qPrintable(status());
        // Typing in the toolbar's search entry, the bar still tells about the pane in use.
        main.searchEverywhere()->entry()->setFocus();
        QApplication::processEvents();
        // Makes sure the pane has really lost the focus; otherwise the check after it would prove
        // nothing.
        ASSERT_FALSE(main.panes()[1]->focused());
        EXPECT_TRUE(status().startsWith(selected(2, 3))) << qPrintable(status());
    }
}

TEST_F(LocationTest, NamesSortAsAPersonSortsThemWithFoldersFirstUntilTheViewMenuTurnsItOff)
{
    // The expected orders are those of English, so the locale is set before a pane is made.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Chosen so that plain character order would fail: "docs 10" would come before "Docs 9" if
    // digits were compared one by one, and capitals would come before small letters.
    for (const char *dir : {"zeta", "Docs 9", "docs 10"})
        ASSERT_TRUE(QDir().mkpath(pathIn(QStringLiteral("own/Photos/") + QLatin1String(dir))));
    for (const char *file : {"file10.txt", "file2.txt", "File1.txt", "beta.txt", "Alpha.txt"})
        writeFile(pathIn(QStringLiteral("own/Photos/") + QLatin1String(file)), "x");
    struct Case
    {
        bool foldersFirst;
        bool ascending;
        QStringList order;
    };
    // With folders first, descending order turns each group round by itself and the folders stay
    // on top. Without it the whole list is one group, so the last case is the third exactly
    // reversed.
    const Case cases[] = {
        {true, true, {"Docs 9", "docs 10", "zeta", "Alpha.txt", "beta.txt", "File1.txt", "file2.txt", "file10.txt"}},
        {true, false, {"zeta", "docs 10", "Docs 9", "file10.txt", "file2.txt", "File1.txt", "beta.txt", "Alpha.txt"}},
        {false, true, {"Alpha.txt", "beta.txt", "Docs 9", "docs 10", "File1.txt", "file2.txt", "file10.txt", "zeta"}},
        {false, false, {"zeta", "file10.txt", "file2.txt", "File1.txt", "docs 10", "Docs 9", "beta.txt", "Alpha.txt"}},
    };
    TQUserSetting::setUserName(QStringLiteral("山田"));
    TQMainWindowController main;
    main.initialize();
    main.show();
    QApplication::setActiveWindow(&main);
    TQExplorerViewController *pane = main.panes()[0]->explorer();
    ASSERT_TRUE(settle(*pane));
    // Found by its object name, so renaming the action in the window breaks this test.
    QAction *foldersFirst = main.findChild<QAction *>(QStringLiteral("foldersFirst"));
    ASSERT_TRUE(foldersFirst);
    EXPECT_TRUE(foldersFirst->isChecked()) << "on by default";
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("folders first %1, ascending %2").arg(c.foldersFirst).arg(c.ascending).toStdString());
        main.panes()[0]->setFocus();
        // Triggering toggles the action, so it is done only when the state differs from the one
        // the case wants.
        if (foldersFirst->isChecked() != c.foldersFirst)
            foldersFirst->trigger();
        main.action(c.ascending ? TQAction::OrderByAsc : TQAction::OrderByDesc)->trigger();
        main.action(TQAction::OrderByName)->trigger();
        EXPECT_EQ(shownNames(*pane), c.order);
        EXPECT_EQ(TQUserSetting::foldersFirst(), c.foldersFirst) << "remembered";
    }
    // A pane made later starts the way the setting says.
    TQExplorerViewController later(TQExplorerViewController::Own, QString(), 0);
    ASSERT_TRUE(settle(later));
    // The loop ended with folders mixed in and descending order. The new pane takes over only the
    // first of these: it starts ascending by name, which is the third case.
    EXPECT_EQ(shownNames(later), cases[2].order);
    // Sorted by size, folders still come first.
    foldersFirst->trigger();
    // This pane does not belong to the main window, so it is told directly and does not depend on
    // the menu.
    later.setFoldersFirst(true);
    later.sortBy(2, false);
    // The files hold one byte each, so size cannot order them, and only the three folders are
    // compared. They come in descending order of name.
    EXPECT_EQ(shownNames(later).mid(0, 3), (QStringList{"zeta", "docs 10", "Docs 9"}));
}

TEST_F(LocationTest, DatesKindsAndSizesAreInTheLanguageShownAndTheDateColumnFitsItsTime)
{
    writeFile(pathIn(QStringLiteral("own/Photos/report.pdf")), "%PDF-1.4\n");
    // The text is nine bytes long with its line end, which is the size expected below.
    writeFile(b->path(QStringLiteral("Pub/paper.pdf")), "%PDF-1.4\n");
    QDir().mkpath(b->path(QStringLiteral("Pub/Folder")));
    // Month, day, hour and minute all have two digits, so the text is about as wide as such a date
    // gets.
    const QDateTime afternoon(QDate(2028, 12, 28), QTime(22, 58));
    QFile f(pathIn(QStringLiteral("own/Photos/report.pdf")));
    // Setting the time needs an open file. ReadWrite keeps the content, where WriteOnly would cut
    // the file to nothing.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(afternoon, QFileDevice::FileModificationTime));
    f.close();
    for (const bool english : {false, true}) {
        SCOPED_TRACE(english ? "English" : "Japanese");
        const QLocale locale = english ? QLocale(QLocale::English, QLocale::UnitedStates) : QLocale(QLocale::Japanese, QLocale::Japan);
        // The default locale and the translation are separate settings: the date is expected in
        // the format of the one, kinds and units in the words of the other. Both are set before
        // the panes are made.
        QLocale::setDefault(locale);
        TQTranslation::install(locale);
        auto own = ownPane();
        const QModelIndex date = shownIndex(*own, QStringLiteral("report.pdf"), TQFileItemModel::ModDateColumn);
        ASSERT_TRUE(date.isValid());
        const QString text = date.data().toString();
        EXPECT_EQ(text, locale.toString(afternoon, QLocale::ShortFormat));
        EXPECT_TRUE(text.contains(locale.toString(QTime(22, 58), QLocale::ShortFormat))) << "the time is shown";
        // The column holds the whole text with the cell's margins.
        const int need = own->listView()->fontMetrics().horizontalAdvance(text) + 8;
        EXPECT_GE(own->listView()->header()->sectionSize(TQFileItemModel::ModDateColumn), need) << qPrintable(text);

        auto member = memberPane();
        const QModelIndex kind = shownIndex(*member, QStringLiteral("Folder"), TQFileItemModel::KindColumn);
        const QModelIndex size = shownIndex(*member, QStringLiteral("paper.pdf"), TQFileItemModel::SizeColumn);
        ASSERT_TRUE(kind.isValid() && size.isValid());
        EXPECT_EQ(kind.data().toString(), english ? QStringLiteral("Folder") : QStringLiteral("フォルダ"));
        EXPECT_EQ(size.data().toString(), english ? QStringLiteral("9 bytes") : QStringLiteral("9 バイト"));
    }
}

TEST_F(LocationTest, APdfLooksLikeADocumentWithTheDesktopsThemeOrWithNone)
{
    writeFile(pathIn(QStringLiteral("own/Photos/report.pdf")), "%PDF-1.4\n");
    writeFile(b->path(QStringLiteral("Pub/paper.pdf")), "%PDF-1.4\n");
    // Icon paths and theme names are shared by the whole process, so they are kept here and put
    // back at the end.
    const QStringList paths = QIcon::themeSearchPaths();
    const QString theme = QIcon::themeName();
    const QString fallback = QIcon::fallbackThemeName();
    // Bringing both sides to one format lets the images be compared pixel by pixel.
    auto image = [](const QIcon &icon) { return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32); };

    // No desktop theme at all: the bundled document image, not a blank file.
    QTemporaryDir empty;
    // Replaces the whole list of paths, so no theme installed on the machine running the test can
    // supply an icon.
    QIcon::setThemeSearchPaths({empty.path()});
    QIcon::setThemeName(QStringLiteral("no-such-theme"));
    TQFileIcons::installFallbackTheme();
    const QImage document = image(TQFileIcons::bundled(TQFileIcons::Document));
    const QImage plainFile = image(TQFileIcons::bundled(TQFileIcons::File));
    // If the two bundled images were alike, the checks below would pass for a blank file as well.
    ASSERT_NE(document, plainFile);
    {
        // The panes live in a block of their own, so they are gone before the theme changes, and
        // the second part starts with new ones.
        auto own = ownPane();
        auto member = memberPane();
        for (auto [pane, name] : {std::pair{own.get(), QStringLiteral("report.pdf")}, std::pair{member.get(), QStringLiteral("paper.pdf")}}) {
            const QIcon icon = shownIndex(*pane, name).data(Qt::DecorationRole).value<QIcon>();
            EXPECT_EQ(image(icon), document) << qPrintable(name);
        }
    }

    // A desktop theme with its own PDF icon: that one.
    QTemporaryDir root;
    // A theme is found by its folder name, "desk", under a search path, and has to hold an
    // index.theme that lists the folders with its icons.
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("desk/scalable/mimetypes")));
    QFile index(root.filePath(QStringLiteral("desk/index.theme")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=desk\nDirectories=scalable/mimetypes\n\n"
                "[scalable/mimetypes]\nSize=32\nMinSize=8\nMaxSize=512\nType=Scalable\n");
    index.close();
    // Icon themes name a file type's icon after its MIME type with a dash for the slash, so
    // application/pdf is looked up as application-pdf.
    QFile pdf(root.filePath(QStringLiteral("desk/scalable/mimetypes/application-pdf.svg")));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    // One solid colour over the whole area, so a single pixel in the middle is enough to recognise
    // the icon.
    pdf.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32"><rect width="32" height="32" fill="red"/></svg>)");
    pdf.close();
    // The resource path stays in the list beside the test's theme, so bundled icons can still be
    // found there.
    QIcon::setThemeSearchPaths({root.path(), QStringLiteral(":/icons")});
    QIcon::setThemeName(QStringLiteral("desk"));
    {
        auto own = ownPane();
        auto member = memberPane();
        for (auto [pane, name] : {std::pair{own.get(), QStringLiteral("report.pdf")}, std::pair{member.get(), QStringLiteral("paper.pdf")}}) {
            const QIcon icon = shownIndex(*pane, name).data(Qt::DecorationRole).value<QIcon>();
            EXPECT_EQ(icon.pixmap(32, 32).toImage().pixelColor(16, 16), QColor(Qt::red)) << qPrintable(name);
        }
    }
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(theme);
    QIcon::setFallbackThemeName(fallback);
}

TEST_F(LocationTest, TabsAndTheLocationAreNotCutAtTheWindowsDefaultSizeInEitherLanguage)
{
    for (const bool english : {false, true}) {
        SCOPED_TRACE(english ? "English" : "Japanese");
        TQTranslation::install(english ? QLocale(QLocale::English, QLocale::UnitedStates) : QLocale(QLocale::Japanese, QLocale::Japan));
        // The client's placeholder: "no member chosen".
        TQGlobalData::sharedManager()->setSoftType(TQSoftType::Client);
        {
            // This window lives in an inner block and is destroyed before the type changes to
            // Server for the next one.
            TQMainWindowController main;
            main.initialize();
            main.show();
            // What a tab shows depends on its width, so the names are read only after the layout
            // is done.
            TQUiTest::laidOut(&main);
            TQTabStrip *strip = main.panes()[0]->tabStrip();
            ASSERT_EQ(strip->tabs().size(), 1);
            // shownName() is what fits on the tab; being equal to the full name means that nothing
            // was cut.
            EXPECT_EQ(strip->shownName(0), strip->tabs()[0].name);
        }
        // The server with a member that stopped answering, beside one that
        // did not: every tab whole.
        TQGlobalData::sharedManager()->setSoftType(TQSoftType::Server);
        TQUserSetting::setUserName(QStringLiteral("山田"));
        TQMainWindowController main;
        main.initialize();
        main.show();
        QApplication::setActiveWindow(&main);
        auto quiet = memberB(QStringLiteral("Chika Yamamoto-Fernández"));
        auto other = memberB(QStringLiteral("Suzuki"));
        // memberB() gave both the same address, so the second gets another. No member is started
        // there, which is enough here, as only the names on the tabs are read.
        other->setMemberIp(QStringLiteral("127.0.23.9"));
        main.onMemberUpdate({quiet, other});
        main.changeTabCount(1);
        main.panes()[1]->setDisabled(true);
        TQUiTest::laidOut(&main);
        for (TQPaneWidget *pane : main.panes()) {
            if (!pane->isVisible())
                continue;
            // Only visible panes are looked at, since a hidden one has no settled width to judge
            // by.
            TQTabStrip *strip = pane->tabStrip();
            for (int i = 0; i < strip->tabs().size(); ++i)
                EXPECT_EQ(strip->shownName(i), strip->tabs()[i].name);
        }
        // The own pane's location: its name and its box, whole.
        TQLocationBar *bar = main.panes()[0]->explorer()->locationBar();
        // Two parts are expected, the user's name and the box; the wait covers the time until the
        // pane has its box.
        ASSERT_TRUE(spin([&] { return visibleParts(bar).size() == 2; }));
        EXPECT_EQ(visibleParts(bar), (QStringList{QStringLiteral("山田"), QStringLiteral("Photos")}));
    }
}
