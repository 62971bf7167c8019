// Names from outside shown as they are: a member whose name, box names and
// file names carry markup, served by velmora-cli in a process of its own,
// browsed in the real main window beside this computer's own boxes. Every
// label, tooltip and item tooltip of the windows is read as Qt would show
// it; a name Qt would take for rich text fails, and so does a hover that
// makes Qt open the FIFO an <img> of a name points at.
#include "tests/ui/uitest_support.h"
#include "core/config.h"
#include "core/globaldata.h"
#include "core/memberinfo.h"
#include "core/usersetting.h"
#include "tests/helpers/testmember.h"
#include "tests/tools/cli_support.h"
#include "ui/boxes/getinfowindow.h"
#include "ui/explorer/boxbarmodel.h"
#include "ui/explorer/explorerview.h"
#include "ui/explorer/explorerviews.h"
#include "ui/explorer/fileitemmodel.h"
#include "ui/frontend/qtfrontend.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/mainwindow/panewidget.h"
#include "ui/mainwindow/tabstrip.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolTip>
#include <QTreeWidget>
#include <atomic>
#include <sys/stat.h>
#include <fcntl.h>
#include <thread>

namespace {
using TQUiTest::pump;

// Notes when anything opens the FIFO for reading, and lets that reader go
// on at once (it reads the end of the file) so that a fault fails the test
// instead of hanging it.
class FifoWatch
{
public:
    explicit FifoWatch(const QString &path) : m_path(QFile::encodeName(path))
    {
        m_made = ::mkfifo(m_path.constData(), 0600) == 0;
        m_thread = std::thread([this] {
            while (!m_stop) {
                const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    m_opened = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~FifoWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    bool made() const { return m_made; }
    bool opened() const { return m_opened; }

private:
    QByteArray m_path;
    bool m_made = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_opened{false};
    std::thread m_thread;
};

// What a user reads from a text Qt shows in this format. Qt renders rich
// text when told to or when the text looks like it (a tooltip always
// guesses); markup of a name from outside rendered, or an image, is a fault.
struct Reading
{
    QString text;
    QString fault;
};

Reading readShown(const QString &text, Qt::TextFormat format, const QStringList &hostile)
{
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich)
        return {text, {}};
    for (const QString &name : hostile)
        if (text.contains(name))
            return {{}, QStringLiteral("renders the markup of a name: ") + text};
    QTextDocument doc;
    doc.setHtml(text); // no layout: nothing named is loaded
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                return {{}, QStringLiteral("shows an image: ") + text};
    return {doc.toPlainText(), {}};
}

QString where(const QObject *o)
{
    QStringList path;
    for (; o; o = o->parent())
        path.prepend(o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName());
    return path.join(u'/');
}

// Every label, widget tooltip and item tooltip (rows to a small depth) of
// the windows under top, read as shown.
QStringList faultsIn(QWidget *top, const QStringList &hostile)
{
    QStringList faults;
    const auto check = [&](const QObject *o, const QString &text, Qt::TextFormat format) {
        const Reading r = readShown(text, format, hostile);
        if (!r.fault.isEmpty())
            faults << where(o) + u": " + r.fault;
    };
    QList<QWidget *> widgets = top->findChildren<QWidget *>();
    widgets.prepend(top);
    for (QWidget *w : widgets) {
        check(w, w->toolTip(), Qt::AutoText);
        if (auto *label = qobject_cast<QLabel *>(w))
            check(label, label->text(), label->textFormat());
        auto *view = qobject_cast<QAbstractItemView *>(w);
        if (!view || !view->model())
            continue;
        const QAbstractItemModel *m = view->model();
        std::function<void(const QModelIndex &, int)> rows = [&](const QModelIndex &parent, int depth) {
            for (int r = 0; r < qMin(m->rowCount(parent), 200); ++r)
                for (int c = 0; c < m->columnCount(parent); ++c) {
                    const QModelIndex i = m->index(r, c, parent);
                    check(view, i.data(Qt::ToolTipRole).toString(), Qt::AutoText);
                    if (c == 0 && depth < 3)
                        rows(i, depth + 1);
                }
        };
        rows(view->rootIndex(), 0);
    }
    return faults;
}

// Hovers as the mouse resting there does; what the tooltip shows.
QString hover(QWidget *w, const QPoint &at)
{
    QToolTip::hideText();
    QApplication::processEvents();
    QHelpEvent e(QEvent::ToolTip, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &e);
    QApplication::processEvents();
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

bool eventLoopTurns()
{
    bool ticked = false;
    QTimer::singleShot(0, [&] { ticked = true; });
    pump([&] { return ticked; });
    return ticked;
}

std::shared_ptr<TQMemberInfo> member(const QString &name, const QString &ip)
{
    auto m = std::make_shared<TQMemberInfo>();
    m->setMemberId(ip);
    m->setMemberName(name);
    m->setMemberIp(ip);
    m->setTabColor(1);
    m->setOnline(true);
    return m;
}

QModelIndex rowNamed(const QAbstractItemModel *m, const QString &name)
{
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 0).data().toString() == name)
            return m->index(r, 0);
    return {};
}

class PlainTextTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        // A name cannot hold "/": the img's path is written with entities,
        // which Qt's rich text turns back into slashes (in double quotes).
        fifo = std::make_unique<FifoWatch>(pathIn(QStringLiteral("pipe")));
        ASSERT_TRUE(fifo->made());
        const QString img = QStringLiteral("<img src=\"%1\">").arg(pathIn(QStringLiteral("pipe")).replace(u'/', QStringLiteral("&#47;")));
        memberName = img + QStringLiteral("member");
        fileName = img + QStringLiteral("file.txt");
        boldFile = QStringLiteral("<b>bold.txt");
        memberBox = QStringLiteral("<b>box");
        ownBox = QStringLiteral("<b>own");
        hostile = {memberName, fileName, boldFile, memberBox, ownBox};

        drive = pathIn(QStringLiteral("own"));
        writeTestDrive(drive, {{ownBox, true}, {QStringLiteral("Work"), false}});
        becomeServerMember(drive);
        TQGlobalData *g = TQGlobalData::sharedManager();
        g->setInitialized(true);
        g->setConnecting(false);
        TQUserSetting::setUserName(QStringLiteral("山田"));

        b = std::make_unique<CliMember>(QStringLiteral("127.0.15.2"), pathIn(QStringLiteral("memberB")));
        writeFile(b->path(QStringLiteral("Velmora System/Box.xml")),
                  "<?xml version=\"1.0\"?>\n<box name=\"Pub\" open=\"1\" />\n<box name=\"" + memberBox.toUtf8()
                      + "\" open=\"1\" />\n");
        writeFile(b->path(QStringLiteral("Pub/") + fileName), "hostile");
        writeFile(b->path(QStringLiteral("Pub/") + boldFile), "bold");
        writeFile(b->path(memberBox + QStringLiteral("/inside.txt")), "in");
        bool up = false;
        for (int attempt = 0; attempt < 5 && !up; ++attempt)
            up = b->start(0);
        ASSERT_TRUE(up) << "the member did not start";
        TQConfig::set(TQConfig::SharingPort, QString::number(b->port()));
        TQConfig::set(TQConfig::BindAddress, QStringLiteral("127.0.15.1"));

        main = std::make_unique<TQMainWindowController>();
        main->resize(1000, 620);
        main->initialize();
        main->show();
        QApplication::setActiveWindow(main.get());
        main->panes().first()->setAccountName(QStringLiteral("山田"));
        main->onMemberUpdate({member(memberName, b->address())});
        main->changeTabCount(1);
        ASSERT_EQ(main->panes().size(), 2);
        pane = main->panes()[1];
        main->naviToController(pane);
        explorer = pane->explorer();
        pump([&] { return !explorer->loading() && rowNamed(explorer->sortModel(), fileName).isValid(); }, 20000);
        ASSERT_TRUE(rowNamed(explorer->sortModel(), fileName).isValid()) << qPrintable(explorer->errorText());
    }
    void TearDown() override
    {
        QToolTip::hideText();
        main.reset();
        b.reset();
        TQBoxManager::sharedManager()->reset();
        setZuvoDrivePath(QString());
        TQGlobalData::sharedManager()->reset();
        fifo.reset();
        SandboxedTest::TearDown();
    }

    // The tooltip shown over a point of w, as read; a fault fails here.
    QString hoverRead(QWidget *w, const QPoint &at)
    {
        const Reading r = readShown(hover(w, at), Qt::AutoText, hostile);
        EXPECT_TRUE(r.fault.isEmpty()) << qPrintable(where(w) + u": " + r.fault);
        EXPECT_FALSE(fifo->opened()) << "showing the tooltip of " << qPrintable(where(w)) << " opened the FIFO";
        EXPECT_TRUE(eventLoopTurns());
        return r.text;
    }
    QString rowTip(QAbstractItemView *view, const QModelIndex &index)
    {
        view->scrollTo(index);
        return hoverRead(view->viewport(), view->visualRect(index).center());
    }

    QString memberName, fileName, boldFile, memberBox, ownBox;
    QStringList hostile;
    QString drive;
    std::unique_ptr<FifoWatch> fifo;
    std::unique_ptr<CliMember> b;
    std::unique_ptr<TQMainWindowController> main;
    TQPaneWidget *pane = nullptr;
    TQExplorerViewController *explorer = nullptr;
};
} // namespace

TEST_F(PlainTextTest, HostileNamesShowAsTheyAreInTheMainWindowAndHoversOpenNothing)
{
    // The member's pane: file rows, its box bar, its tab, its account name.
    for (const QString &name : {fileName, boldFile}) {
        const QModelIndex row = rowNamed(explorer->sortModel(), name);
        ASSERT_TRUE(row.isValid()) << qPrintable(name);
        EXPECT_EQ(rowTip(explorer->listView(), row), name);
    }
    ASSERT_TRUE(explorer->isListViewMode());
    const QModelIndex box = rowNamed(explorer->boxBarModel(), memberBox);
    ASSERT_TRUE(box.isValid());
    EXPECT_TRUE(rowTip(explorer->boxBar(), box).endsWith(memberBox));

    TQTabStrip *strip = pane->tabStrip();
    int tab = -1;
    for (int i = 0; i < strip->tabs().size(); ++i)
        if (strip->tabs()[i].name == memberName)
            tab = i;
    ASSERT_GE(tab, 0) << "the member's tab is listed";
    EXPECT_EQ(hoverRead(strip, strip->tabRect(tab).topLeft() + QPoint(20, 10)), memberName);

    auto *account = explorer->findChild<QLabel *>(QStringLiteral("accountNameTextField"));
    ASSERT_TRUE(account);
    EXPECT_EQ(readShown(account->text(), account->textFormat(), hostile).text, memberName);
    EXPECT_EQ(readShown(account->toolTip(), Qt::AutoText, hostile).text, memberName);

    // The own pane's box bar and header hold the own box's name.
    main->naviToController(main->panes().first());
    TQExplorerViewController *own = main->panes().first()->explorer();
    pump([&] { return !own->loading(); });
    const QModelIndex ownRow = rowNamed(own->boxBarModel(), ownBox);
    ASSERT_TRUE(ownRow.isValid());
    EXPECT_TRUE(rowTip(own->boxBar(), ownRow).endsWith(ownBox));
    EXPECT_EQ(own->boxNameText(), ownBox);

    const QStringList faults = faultsIn(main.get(), hostile);
    EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(u'\n'));
    EXPECT_FALSE(fifo->opened());
}

TEST_F(PlainTextTest, GetInfoAndAlertsShowTheNameAsItIs)
{
    // Get Info of the member's file: its name, title and the "Where" row.
    explorer->selectNames({fileName});
    const TQFileSystemItemPtr item = explorer->selectedFileInfo();
    ASSERT_TRUE(item);
    TQGetInfoWindowController info(item, b->address());
    info.show();
    pump([&] { return info.isVisible(); });
    EXPECT_EQ(info.value(TQGetInfoWindowController::tr("　場所：")), QStringLiteral("/Pub/") + fileName);
    auto *outline = info.findChild<QTreeWidget *>(QStringLiteral("outlineView"));
    ASSERT_TRUE(outline);
    QTreeWidgetItem *general = outline->topLevelItem(0);
    QTreeWidgetItem *place = nullptr;
    for (int i = 0; i < general->childCount(); ++i)
        if (general->child(i)->text(0) == TQGetInfoWindowController::tr("　場所："))
            place = general->child(i);
    ASSERT_TRUE(place);
    const QModelIndex placeValue = outline->model()->index(general->indexOfChild(place), 1, outline->model()->index(0, 0));
    EXPECT_EQ(rowTip(outline, placeValue), QStringLiteral("/Pub/") + fileName);
    auto *nameLabel = info.findChild<QLabel *>(QStringLiteral("fileNameLabel"));
    ASSERT_TRUE(nameLabel);
    EXPECT_EQ(readShown(nameLabel->text(), nameLabel->textFormat(), hostile).text, fileName);
    QStringList faults = faultsIn(&info, hostile);
    EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(u'\n'));

    // An alert that quotes a name.
    TQAlertRequest r;
    r.title = QStringLiteral("データの削除");
    r.message = QString(u'"' + boldFile + QStringLiteral("\"を削除してもよろしいですか？"));
    r.defaultButton = QStringLiteral("キャンセル");
    std::unique_ptr<QMessageBox> alert(TQQtFrontEnd::makeAlert(r));
    alert->show();
    faults = faultsIn(alert.get(), hostile);
    EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(u'\n'));
    EXPECT_FALSE(fifo->opened());
}
