// velmora-screenshots: renders every window of the application, in both
// roles and both languages, to PNG files in a folder, on whatever platform
// Qt is given (offscreen for scripts/screenshots), so that anyone can look
// at them without a device or a network.
#include "boxes/diskformat.h"
#include "core/globaldata.h"
#include "core/memberinfo.h"
#include "device/versioncheckdata.h"
#include "members/membermanager.h"
#include "network/connectcutoffcontroller.h"
#include "core/config.h"
#include "protocol/server.h"
#include "tests/helpers/testmember.h"
#include "ui/about/aboutwindow.h"
#include "ui/boxes/boxdialogs.h"
#include "ui/boxes/getinfowindow.h"
#include "ui/copy/clashdialogs.h"
#include "ui/copy/copywindow.h"
#include "ui/explorer/explorerview.h"
#include "ui/explorer/explorerviews.h"
#include "ui/explorer/fileitemmodel.h"
#include "ui/disk/formattingwindow.h"
#include "ui/frontend/qtfrontend.h"
#include "ui/frontend/translation.h"
#include "ui/controls/fileicons.h"
#include "ui/mainwindow/badgetray.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/search/searchresultsmodel.h"
#include "ui/search/searchwindow.h"
#include "ui/mainwindow/panewidget.h"
#include "ui/mainwindow/taborderdialog.h"
#include "ui/settings/accountsettingwindows.h"
#include "ui/settings/memberlistwindow.h"
#include "ui/settings/usernamechangewindow.h"
#include "ui/startup/clientsoftstartupwindow.h"
#include "ui/startup/connectcutoffwindow.h"
#include "ui/startup/processingwindow.h"
#include "ui/startup/splashwindow.h"
#include "core/chatmsgmanager.h"
#include "core/config.h"
#include "core/misc.h"
#include "core/store.h"
#include "core/usersetting.h"
#include "device/ssidinfo.h"
#include "members/deliveryledger.h"
#include "ui/messages/deliverywindow.h"
#include "ui/messages/historywindow.h"
#include <QTreeView>
#include "ui/messages/memberselectionwindow.h"
#include "ui/messages/messagewindow.h"
#include "ui/multicast/multicastmemberselection.h"
#include "ui/multicast/multicastwindow.h"
#include "ui/network/aboutnetworkwindow.h"
#include "ui/network/channelsettingwindow.h"
#include "ui/network/networknamewindows.h"
#include "ui/network/networkpropertywindow.h"
#include "ui/network/targetselectionwindow.h"
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QLineEdit>

#include <QApplication>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QRegularExpression>
#include <QSet>
#include <QTextDocumentFragment>
#include <QTabBar>
#include <QTextEdit>
#include <algorithm>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <cstdio>

namespace {
// State shared by the whole run. main() sets folder once and prefix before each of the four walks,
// and windows() then builds the windows one after another and passes them to save(), which reads
// both to name the picture and adds to written. checkWindow() puts the same prefix in its reports.
QString folder;
// Language and role of the current walk, such as "ja-server". explorerWindows() also uses it as
// the name of the folder it copies into, so it must hold only characters that are valid in a path.
QString prefix;
// Counts pictures that really reached the disk. Under a check option, main() treats a count of
// zero as a failure.
int written = 0;

// --check-english: every text a window shows under English (titles,
// labels, buttons, fields, tool tips, menus, tabs, the rows and headers of
// its item models) must hold no Japanese, except the user data the sample
// members, boxes, files and messages below are made of.
// --check-japanese: the same texts under Japanese hold no English word,
// except that user data, the product's names and the technical words the
// Japanese texts are written with.
bool checkEnglish = false;
bool checkJapanese = false;
// Set by main() together with the locale. It decides which flag checking() looks at and which half
// of checkText() runs, so it has to change with the installed translation.
bool englishPass = false;
// Findings gathered over all four walks. They do not stop the run; main() prints them at the end
// and turns them into the exit code.
QStringList problems;

// Tells whether the current language is to be checked. With --check-english alone the Japanese
// walks are still rendered, but their texts are not looked at.
bool checking()
{
    return englishPass ? checkEnglish : checkJapanese;
}

const QStringList &userData()
{
    // Longest first, so that a name inside a longer one goes with it.
    static const QStringList data = [] {
        QStringList d{QStringLiteral("旅行の計画.txt"), QStringLiteral("写真"), QStringLiteral("アルバム"),
                      QStringLiteral("山田太郎"), QStringLiteral("佐藤"), QStringLiteral("田中"),
                      QStringLiteral("資料をボックスに入れました。"), QStringLiteral("ありがとうございます！"),
                      QStringLiteral("確認します。"), QStringLiteral("午後の会議は4時からです。"),
                      QStringLiteral("了解です"), QStringLiteral("議事録.pdf"), QStringLiteral("会議室のネットワーク"),
                      QStringLiteral("ディスクの空き容量が足りません。"), QStringLiteral("計画 plan.pdf"),
                      QStringLiteral("山田"), QStringLiteral("plan.pdf")};
        // The order matters because checkText() cuts the entries out one by one. "山田太郎" has to go
        // before "山田", or "太郎" would be left over and reported as Japanese; likewise "計画 plan.pdf"
        // goes before "plan.pdf".
        std::sort(d.begin(), d.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
        return d;
    }();
    return data;
}

// Words a Japanese text is written with as they are: the product's names,
// network and unit words, and the keys and options the texts name.
const QSet<QString> &latinWords()
{
    // Looked up word by word and with case, so "Velmora" and "velmora" are separate entries. A
    // word ends at the first character that is neither a Latin letter nor a digit: "Wi-Fi" is
    // therefore looked up as "Wi" and "Fi", while "WPA2" stays whole.
    static const QSet<QString> words{
        QStringLiteral("Velmora"), QStringLiteral("Linux"), QStringLiteral("velmora"), QStringLiteral("velmorad"), QStringLiteral("SSID"),
        QStringLiteral("IP"), QStringLiteral("OK"), QStringLiteral("Wi"), QStringLiteral("Fi"), QStringLiteral("LAN"),
        QStringLiteral("DHCP"), QStringLiteral("USB"), QStringLiteral("B"), QStringLiteral("KB"), QStringLiteral("MB"),
        QStringLiteral("GB"), QStringLiteral("TB"), QStringLiteral("KiB"), QStringLiteral("MiB"), QStringLiteral("GiB"),
        QStringLiteral("TiB"), QStringLiteral("Mbps"), QStringLiteral("WPA"), QStringLiteral("WPA2"), QStringLiteral("WEP"),
        QStringLiteral("AES"), QStringLiteral("TKIP"), QStringLiteral("PSK"), QStringLiteral("Ctrl"), QStringLiteral("Shift"),
        QStringLiteral("Alt"), QStringLiteral("Esc"), QStringLiteral("Enter"), QStringLiteral("Del"), QStringLiteral("Tab"),
        QStringLiteral("Space"), QStringLiteral("GNU"), QStringLiteral("GPL"), QStringLiteral("Web"),
        QStringLiteral("NetworkManager"), QStringLiteral("Velmorad"), QStringLiteral("JPEG"), QStringLiteral("PNG"),
        QStringLiteral("PDF"), QStringLiteral("MP3"), QStringLiteral("MP4"), QStringLiteral("ODS"), QStringLiteral("ODP"),
        QStringLiteral("ODT"), QStringLiteral("ZIP"), QStringLiteral("QuickTime"), QStringLiteral("Markdown"),
        QStringLiteral("HTTP"), QStringLiteral("URL"), QStringLiteral("TCP"), QStringLiteral("UDP")};
    return words;
}

// The sample data in Latin letters: members, networks, folders, the
// messages' texts; file names, paths and addresses go by their form.
const QStringList &latinUserData()
{
    static const QStringList data = [] {
        // Entries are cut out as plain substrings, with case, before any word is looked at. Sample
        // data added to the windows below needs an entry here, unless its words are in
        // latinWords() or its form is covered by the pattern in checkText().
        QStringList d{QStringLiteral("holiday photo with a very long name.jpg"), QStringLiteral("plan of the garden.jpg"),
                      QStringLiteral("floor plan.png"), QStringLiteral("Plan 2027.ods"),
                      QStringLiteral("Meeting at 4 pm, room B."), QStringLiteral("Tanaka-home"), QStringLiteral("Yamada-net"),
                      QStringLiteral("joined-pass"), QStringLiteral("secret-pass"), QStringLiteral("ja-server"),
                      QStringLiteral("ja-client"), QStringLiteral("Suzuki"), QStringLiteral("Tanaka"), QStringLiteral("Yamada"),
                      QStringLiteral("Documents"), QStringLiteral("Archive"), QStringLiteral("Photos"), QStringLiteral("Shared"),
                      QStringLiteral("Work"), QStringLiteral("plans"), QStringLiteral("Pub"), QStringLiteral("Lab"),
                      QStringLiteral("link"), QStringLiteral("user"), QStringLiteral("velmora-screenshots")};
        // Longest first here too: with "Tanaka" removed before "Tanaka-home", the remaining "home"
        // would be reported as an English word.
        std::sort(d.begin(), d.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
        return d;
    }();
    return data;
}

// Takes the text by value because it whittles it down: known user data goes first, and what is
// left must not belong to the other language. An empty text passes. The Japanese pass returns
// before the search for Japanese characters, which belongs to the English pass alone.
void checkText(const QString &window, const QString &where, QString text)
{
    for (const QString &d : userData())
        text.replace(d, QString());
    if (!englishPass) {
        // Tags would count as English words: "<b>保存</b>" would be reported for its "b". The
        // English pass needs no such step, as tag names hold no Japanese characters.
        if (Qt::mightBeRichText(text))
            text = QTextDocumentFragment::fromHtml(text).toPlainText();
        // This has to come before the pattern for file names. That pattern would take just
        // "2027.ods" out of "Plan 2027.ods" and leave "Plan" to be reported.
        for (const QString &d : latinUserData())
            text.replace(d, QString());
        // The product's name for this system; file names, paths, addresses;
        // the letter ranges a password may hold.
        static const QRegularExpression forms(QStringLiteral(
            "for Linux|GPL-3\\.0-or-later|[\\w.-]+\\.(txt|pdf|ods|odp|mp3|mp4|mov|jpg|png|md|zip|bin|storedata)\\b|\\S*/\\S*|\\b[a-zA-Z]-[a-zA-Z]\\b"));
        // The slash alternative takes the whole run of non-blank characters around a slash, so an
        // address or path goes in one piece. The last alternative removes ranges like "a-z", whose
        // two lower-case letters would otherwise each be reported.
        text.replace(forms, QString());
        // Addresses, versions, sizes and shortcuts are digits and words
        // from the list; any other run of Latin letters is English.
        static const QRegularExpression word(QStringLiteral("[A-Za-z][A-Za-z0-9]*"));
        for (auto it = word.globalMatch(text); it.hasNext();) {
            const QString w = it.next().captured();
            // A single capital is accepted without being listed, which lets through the letter of
            // a menu mnemonic such as "(&F)" or of a shortcut. A single lower-case letter is still
            // reported.
            if (!latinWords().contains(w) && !(w.size() == 1 && w.at(0).isUpper())) {
                // The text is shown as it stands after the removals, followed by the word that
                // failed. Returning here gives one report for a text, however many foreign words
                // it holds.
                problems << QStringLiteral("English under Japanese: %1: %2: %3 (%4)").arg(window, where, text.simplified(), w);
                return;
            }
        }
        return;
    }
    // From U+3001: the ideographic space that pads the connection button is
    // blank in every language.
    static const QRegularExpression japanese(
        QStringLiteral("[\\x{3001}-\\x{303f}\\x{3040}-\\x{30ff}\\x{3400}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    // The last range covers the full-width and half-width forms, so a leftover "！" counts as
    // Japanese even with no kana or kanji beside it. ASCII punctuation does not.
    if (text.contains(japanese))
        problems << QStringLiteral("Japanese under English: %1: %2: %3").arg(window, where, text.simplified());
}

// Walks an item model depth first, starting from the root index of its view. It reads the model
// and not the view, so rows that are collapsed or scrolled out of the picture are checked as well,
// as far as the model has them loaded.
void checkModel(const QString &window, const QAbstractItemModel *model, const QModelIndex &parent, int depth = 0)
{
    // Depth counts from 0, so seven levels are read at most. The limit also ends the walk in a
    // model that goes on reporting rows below its items.
    if (!model || depth > 6)
        return;
    // An invalid parent stands for the top of the model. The recursion passes valid indexes, so
    // the headers are read once and not again for each branch.
    if (!parent.isValid()) {
        for (int c = 0; c < model->columnCount(); ++c)
            checkText(window, QStringLiteral("header"), model->headerData(c, Qt::Horizontal).toString());
    }
    for (int r = 0; r < model->rowCount(parent); ++r) {
        for (int c = 0; c < model->columnCount(parent); ++c) {
            const QModelIndex i = model->index(r, c, parent);
            checkText(window, QStringLiteral("item"), i.data(Qt::DisplayRole).toString());
            checkText(window, QStringLiteral("item tool tip"), i.data(Qt::ToolTipRole).toString());
        }
        // Children are looked for under column 0, where Qt's tree models keep them by convention.
        // A leaf reports no rows, and the recursion ends there.
        checkModel(window, model, model->index(r, 0, parent), depth + 1);
    }
}

// Follows submenus through their actions, which works without opening them. Starting at depth 0
// and descending while depth is below 4, it covers the given actions and four levels of submenus.
void checkActions(const QString &window, const QList<QAction *> &actions, int depth = 0)
{
    for (QAction *a : actions) {
        checkText(window, QStringLiteral("action"), a->text());
        // Qt derives a tool tip from the action's text when none is set, so one untranslated
        // action can give two reports that differ in their "where" part.
        checkText(window, QStringLiteral("action tool tip"), a->toolTip());
        if (a->menu() && depth < 4)
            checkActions(window, a->menu()->actions(), depth + 1);
    }
}

// Checks the texts of one widget without its children; checkWindow() supplies those. The casts are
// separate tests and follow inheritance, so a QTextBrowser is read as the QTextEdit it is, and a
// widget that matches none of them still has its tool tip and actions checked.
void checkWidget(const QString &window, QWidget *w)
{
    // Class and object name go into the report so that the widget can be found in the source. The
    // object name may be empty.
    const QString kind = QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName();
    // A title is read from top-level widgets alone, since an embedded widget has no title bar to
    // show one.
    if (w->isWindow())
        checkText(window, QStringLiteral("title"), w->windowTitle());
    checkText(window, kind + QStringLiteral(" tool tip"), w->toolTip());
    if (auto *l = qobject_cast<QLabel *>(w))
        checkText(window, kind, l->text());
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        checkText(window, kind, b->text());
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        // text() returns the real content even where the field shows dots, so sample passwords
        // come through here in clear. That is why "secret-pass" and "joined-pass" have to be in
        // latinUserData().
        checkText(window, kind, e->text());
        checkText(window, kind + QStringLiteral(" placeholder"), e->placeholderText());
    }
    if (auto *t = qobject_cast<QTextEdit *>(w))
        checkText(window, kind, t->toPlainText());
    if (auto *g = qobject_cast<QGroupBox *>(w))
        checkText(window, kind, g->title());
    if (auto *t = qobject_cast<QTabBar *>(w))
        for (int i = 0; i < t->count(); ++i) {
            checkText(window, kind, t->tabText(i));
            checkText(window, kind + QStringLiteral(" tool tip"), t->tabToolTip(i));
        }
    if (auto *c = qobject_cast<QComboBox *>(w))
        for (int i = 0; i < c->count(); ++i)
            checkText(window, kind, c->itemText(i));
    if (auto *v = qobject_cast<QAbstractItemView *>(w))
        checkModel(window, v->model(), v->rootIndex());
    // A QMenu keeps its entries as actions, so this line is what checks the context menus and the
    // menus of the menu bar. For other widgets it covers the actions attached to them.
    checkActions(window, w->actions());
}

// Reports under the picture's file name without ".png", so a finding such as
// "ja-client-SplashWindow" leads straight to the image.
void checkWindow(QWidget *w, const QString &name)
{
    const QString window = prefix + u'-' + name;
    checkWidget(window, w);
    for (QWidget *child : w->findChildren<QWidget *>())
        if (child->isVisibleTo(w))
            checkWidget(window, child);
}

// One round is not enough, because handling an event can post further ones, such as a layout
// request followed by a repaint. This does not wait for work that takes time, such as a folder
// being loaded; waitFor() is for that.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// The path nearly every picture takes: show, size, let the layout settle, check the texts, grab,
// hide. The widget is left hidden, so a caller that needs it on screen afterwards has to call
// show() again, as windows() does with the main window.
void save(QWidget *w, const QString &name)
{
    w->show();
    // Other widgets shrink or grow to their size hint, so a plain resize() before save() does not
    // hold for them. A minimum size does, which is how explorerWindows() keeps its panes at 760 by
    // 420 or more. Main windows keep the size the caller gave them.
    if (!w->inherits("QMainWindow"))
        w->adjustSize();
    settle();
    if (checking())
        checkWindow(w, name);
    const QString file = QStringLiteral("%1/%2-%3.png").arg(folder, prefix, name);
    // The suffix of the file name makes Qt write PNG. A failed write is reported on stderr and not
    // counted, and the run goes on with the next window.
    if (!w->grab().save(file))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    else
        ++written;
    // Hiding is part of the contract: for a menu running in its own event loop it ends that loop
    // and lets the blocked caller continue.
    w->hide();
}

// A pane's context menu as a right click at `at` (in view's viewport)
// opens it; saving it hides it, which ends the menu.
void saveContextMenu(QWidget *pane, QAbstractItemView *view, const QPoint &at, const QString &name)
{
    // The timer has to run before the event is sent. While the menu is open its own event loop
    // keeps sendEvent() from returning, and the timer is what gets control in there. If no menu
    // comes up, the timer ends with this function and no picture is written.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            // save() handles events itself, so a timer still running would fire again during it
            // and save the same menu a second time from within.
            poll.stop();
            save(menu, name);
        }
    });
    poll.start();
    // The point is given in the viewport's coordinates, but the event goes to the pane. It is
    // converted by way of the screen position, which the event also has to carry.
    const QPoint global = view->viewport()->mapToGlobal(at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pane->mapFromGlobal(global), global);
    QApplication::sendEvent(pane, &event);
}

// Builds a sample member that is online with a fixed signal scale. Each call returns a new object,
// so two windows given "the same" member share no state through it.
std::shared_ptr<TQMemberInfo> member(const QString &id, const QString &name, const QString &ip, TQSoftType softType, int color)
{
    auto m = std::make_shared<TQMemberInfo>();
    m->setMemberId(id);
    m->setMemberName(name);
    m->setMemberIp(ip);
    m->setSoftType(softType);
    m->setTabColor(color);
    m->setOnline(true);
    m->setSignalScale(4);
    return m;
}

// Builds the message boxes without running them, so nothing waits for an answer. The source texts
// are Japanese in both passes; under English, save() checks what makeAlert() has made of them.
void alerts()
{
    const TQAlertRequest rows[] = {
        {TQAlertRequest::Critical, QStringLiteral("エラー"),
         QStringLiteral("ヴェルモラのデータ共有サービス（Velmorad）が起動していません。"), QStringLiteral("OK"), {}, {},
         QStringLiteral("無効にしている場合は有効にしてから、アプリを起動してください。")},
        {TQAlertRequest::Critical, QStringLiteral("フォーマット"),
         QStringLiteral("フォーマットを実行すると、ヴェルモラの中に保存されたすべてのデータが削除されます。\n"
                        "フォーマットには時間がかかります。その間、フォーマットをキャンセルすることはできません。\n\n"
                        "フォーマットを実行しますか？"),
         QStringLiteral("いいえ"), QStringLiteral("はい"), {}, {}, TQAlertRequest::Reject, TQAlertRequest::Destructive},
        {TQAlertRequest::Critical, QStringLiteral("ネットワーク切断"), QStringLiteral("ネットワークが切断されました。"),
         QStringLiteral("そのまま待機"), QStringLiteral("ネットワーク再構築"), QStringLiteral("キャンセル"), {}},
        {TQAlertRequest::Informational, QStringLiteral("ヴェルモラ"),
         QStringLiteral("「ヴェルモラ」はコンピュータから安全に取り外すことができます。"), QStringLiteral("OK"), {}, {}, {}},
    };
    // File names, paired with rows by index. A new alert needs an entry in both arrays and a
    // higher bound in the loop.
    const char *names[] = {"alert-service", "alert-format", "alert-cutoff", "alert-eject"};
    for (int i = 0; i < 4; ++i) {
        std::unique_ptr<QMessageBox> box(TQQtFrontEnd::makeAlert(rows[i]));
        save(box.get(), QLatin1String(names[i]));
    }
}

// The file icons of every kind, from the bundled theme (the desktop's
// theme, if any, is left out so the sheet shows what ships), and the tray
// badge.
void fileIcons()
{
    // Theme path and name are settings of the whole application. They are kept here and put back
    // after the sheet is saved, so that windows built later are not affected.
    const QStringList paths = QIcon::themeSearchPaths();
    const QString theme = QIcon::themeName();
    QIcon::setThemeSearchPaths({});
    QIcon::setThemeName(QStringLiteral("none"));
    QWidget sheet;
    auto *grid = new QGridLayout(&sheet);
    // These names also appear as labels and are checked like any other text. Under Japanese,
    // "Photos" and "link" pass through latinUserData() and the others by their suffix, so a new
    // name needs one or the other.
    const char *files[] = {"Photos", "notes.txt", "photo.jpg", "song.mp3", "clip.mp4", "backup.zip", "paper.pdf",
                           "blob.bin", "link"};
    for (int i = 0; i < 9; ++i) {
        auto *icon = new QLabel;
        // The two flags go by position: the first entry is drawn as a folder and the last as a
        // link. Names added in between shift the 8 here, the loop's bound and column 9, where the
        // badge goes.
        icon->setPixmap(TQFileIcons::icon(QLatin1String(files[i]), i == 0, i == 8).pixmap(48, 48));
        icon->setAlignment(Qt::AlignCenter);
        grid->addWidget(icon, 0, i);
        auto *name = new QLabel(QLatin1String(files[i]));
        name->setAlignment(Qt::AlignCenter);
        grid->addWidget(name, 1, i);
    }
    auto *badge = new QLabel;
    badge->setPixmap(TQBadgeTray::badgeIcon(3).pixmap(48, 48));
    grid->addWidget(badge, 0, 9);
    grid->addWidget(new QLabel(TQBadgeTray::toolTip(3)), 1, 9);
    save(&sheet, QStringLiteral("FileIcons"));
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(theme);
}

// Keeps handling events until the condition holds, so that work done through this thread's event
// loop can finish. It gives up after ten seconds without saying so, and the caller goes on with
// whatever state has been reached.
void waitFor(const std::function<bool()> &done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A member on a loopback address of its own, in this process, with a box
// of sample files; and this computer's device folder beside it.
struct SampleMember
{
    // Declared before the server so that it is destroyed after it: members go in reverse order,
    // and the folder must not be deleted while the server may still be using it.
    QTemporaryDir dir;
    std::unique_ptr<TQServer> server;
    QString ip = QStringLiteral("127.0.17.2");
    QString local;

    // Order counts here: the drive is filled before the server starts, and the bind address is the
    // member's while it starts and this computer's from then on. These configuration values are
    // not put back, so they hold for the rest of the run.
    SampleMember()
    {
        const QString drive = dir.path() + QStringLiteral("/drive");
        writeTestDrive(drive, {{QStringLiteral("写真"), true}, {QStringLiteral("Documents"), true}});
        const QString box = drive + QStringLiteral("/写真");
        const char *names[] = {"旅行の計画.txt", "report-2026.pdf", "holiday photo with a very long name.jpg", "notes.md",
                               "budget.ods", "music.mp3"};
        int n = 0;
        for (const char *name : names) {
            QFile f(box + u'/' + QString::fromUtf8(name));
            if (f.open(QIODevice::WriteOnly))
                f.write(QByteArray(1000 * ++n * n, 'x'));
        }
        // The subfolder "2025" gives "アルバム" something to show when explorerWindows() expands it
        // and has its contents counted.
        QDir().mkpath(box + QStringLiteral("/アルバム/2025"));
        QDir().mkpath(box + QStringLiteral("/Archive"));
        QFile big(box + QStringLiteral("/video.mov"));
        if (big.open(QIODevice::WriteOnly))
            big.resize(qint64(1) << 30); // sparse: copies slowly enough to be seen mid-copy
        becomeServerMember(drive);
        TQConfig::set(TQConfig::BindAddress, ip);
        server = std::make_unique<TQServer>();
        // Port 0 leaves the choice of a free port to the system. The port actually taken is read
        // back and written to the configuration, where the connecting side can find it.
        server->startWithPort(0);
        TQConfig::set(TQConfig::SharingPort, QString::number(server->port()));
        TQConfig::set(TQConfig::BindAddress, QStringLiteral("127.0.17.1"));
        TQConfig::set(TQConfig::ScratchDir, dir.path());
        local = dir.path() + QStringLiteral("/local");
        QDir().mkpath(local);
    }
};

// Shows the file panes against a real server running in this process, then the dialogs that start
// from them. Loading goes on in the background, so each step that reads a pane's contents has to
// wait for it first.
void explorerWindows()
{
    // Static, so the drive is written and the server started once, on the first server walk, and
    // both serve the second language too. Whatever one walk changes on that drive is there for the
    // next.
    static SampleMember member;
    TQGlobalData::sharedManager()->setSoftType(TQSoftType::Server);
    TQExplorerViewController pane(TQExplorerViewController::Member, member.ip, 1);
    pane.setMinimumSize(760, 420);
    pane.show();
    // Not loading is also true before the first load has begun, so the wait asks for a current
    // folder as well.
    waitFor([&] { return !pane.loading() && !pane.currentDir().isEmpty(); });
    pane.selectNames({QStringLiteral("notes.md")});
    // Looked up by its shown name in the sorted model, since the row depends on the sort order.
    // The index stays invalid if the name is not found.
    QModelIndex album;
    for (int row = 0; row < pane.sortModel()->rowCount(); ++row)
        if (pane.sortModel()->index(row, 0).data().toString() == u"アルバム")
            album = pane.sortModel()->index(row, 0);
    pane.listView()->expand(album);
    waitFor([&] { return !pane.loading(); });
    settle();
    save(&pane, QStringLiteral("ExplorerView-list"));
    pane.changeViewToIcon();
    save(&pane, QStringLiteral("ExplorerView-icons"));
    pane.changeViewToList();
    pane.toggleOutline(true);
    save(&pane, QStringLiteral("ExplorerView-narrow-box-bar"));

    // The pane's view works on the sorted model while items belong to the source model, so the
    // index has to be mapped back first. The local name hides the output folder's variable within
    // this function; save() still uses the outer one.
    TQFileSystemItemPtr folder = pane.model()->itemAt(pane.sortModel()->mapToSource(album));
    TQGetInfoWindowController info(folder, member.ip);
    info.show();
    waitFor([&] { return !info.counting(); });
    save(&info, QStringLiteral("GetInfoWindow"));

    TQFileSystemItemPtr video;
    for (const auto &item : *pane.model()->root()->children())
        if (item->relativePath() == u"video.mov")
            video = item;
    if (video) {
        // copyFilesFromPathList() opens its own window, so the picture has to be arranged
        // beforehand through this hook. After 1.6 seconds the copy of the 1 GiB file is
        // photographed and then cancelled. With the window as the timer's context, nothing fires
        // if it is gone by then.
        TQCopyingWindowController::setOpenedHook([](TQCopyingWindowController *window) {
            QTimer::singleShot(1600, window, [window] {
                save(window, QStringLiteral("CopyingWindow"));
                window->dialogCancel();
            });
        });
        // A folder of each walk's own: a copy cut off by an earlier walk
        // would otherwise stop this one at a clash question.
        const QString target = member.local + u'/' + prefix;
        QDir().mkpath(target);
        TQCopyingWindowController::copyFilesFromPathList({video}, member.ip, target, QString(), false);
        // The hook is shared by all copy windows, and one left in place would photograph and
        // cancel any later copy too.
        TQCopyingWindowController::setOpenedHook({});
    }
    TQOverwriteConfirmWindow fileClash(TQOverwriteConfirmWindow::File, QStringLiteral("旅行の計画.txt"),
                                       TQFileItemModel::iconOf(*pane.model()->root()->children()->first()));
    save(&fileClash, QStringLiteral("CopyFileOverwriteConfirmWindow"));
    TQOverwriteConfirmWindow folderClash(TQOverwriteConfirmWindow::Folder, QStringLiteral("アルバム"),
                                         TQFileItemModel::iconOf(*folder), true);
    save(&folderClash, QStringLiteral("CopyFolderOverwriteConfirmWindow"));
    TQPublishBoxSelectionWindowController publish;
    save(&publish, QStringLiteral("PublishBoxSelectionWindow"));
    TQNewBoxCreationWindowController newBox;
    save(&newBox, QStringLiteral("NewBoxCreationWindow"));
    TQBoxNameChangeWindowController rename(QStringLiteral("写真"));
    save(&rename, QStringLiteral("BoxNameChangeWindow"));
    TQExplorerViewController own(TQExplorerViewController::Own, QString(), 3);
    own.setMinimumSize(760, 420);
    own.show();
    waitFor([&] { return !own.loading(); });
    save(&own, QStringLiteral("ExplorerView-own"));
}

// A message at a fixed time, so its date does not depend on the day of the run. "alice" is the
// user of this computer: her messages go to 佐藤, and those of anyone else go to her. Callers that
// need other recipients overwrite the fields.
TQChatMsg chat(const QString &fromId, const QString &fromName, const QString &text, int minutesAgo)
{
    TQChatMsg m;
    m.fromPersonId = fromId;
    m.fromPersonName = fromName;
    m.toPersonIds = fromId == QLatin1String("alice") ? QStringLiteral("2") : QStringLiteral("alice");
    m.toPersonNames = fromId == QLatin1String("alice") ? QStringLiteral("佐藤") : QStringLiteral("山田太郎");
    m.text = text;
    // Counts back from 15:30 on 14 May 2024: 12 minutes gives 15:18, and 3000 minutes, or 50
    // hours, gives 13:30 on 12 May. Callers that pass a day key by hand have to match this, as
    // "20240512" does for the 3000.
    m.sendDate = QString::number(TQMisc::toWinFileTime(QDateTime(QDate(2024, 5, 14), QTime(15, 30)).addSecs(-60 * minutesAgo)));
    return m;
}

// The message, history and selection windows, the multicast windows, the
// network dialogs and their alerts, over a store of their own.
void messageAndNetworkWindows(bool server)
{
    TQGlobalData *g = TQGlobalData::sharedManager();
    QTemporaryDir data;
    // The data folder has to be set before the store is asked for in the next line, so that the
    // store is created in the temporary folder and not among the user's own data.
    TQConfig::set(TQConfig::DataDir, data.path());
    g->setManagedObjectContext(TQStore::managedObjectContext());
    // Must be the id that chat() takes for this computer's user, or the sample messages would not
    // count as sent and received by her.
    TQUserSetting::setUserId(QStringLiteral("alice"));
    TQUserSetting::setUserName(QStringLiteral("山田太郎"));
    const QList<TQChatMsg> talk{chat(QStringLiteral("alice"), QStringLiteral("山田太郎"), QStringLiteral("資料をボックスに入れました。"), 12),
                                chat(QStringLiteral("2"), QStringLiteral("佐藤"), QStringLiteral("ありがとうございます！\n確認します。"), 9),
                                chat(QStringLiteral("alice"), QStringLiteral("山田太郎"), QStringLiteral("Meeting at 4 pm, room B."), 2)};
    for (const TQChatMsg &m : talk)
        TQChatMsgManager::add(m, QStringLiteral("20240514"));
    TQChatMsg other = chat(QStringLiteral("3"), QStringLiteral("Suzuki"), QStringLiteral("hello"), 3000);
    // Ids and names are lists separated by semicolons and run in parallel: "alice" belongs to 山田太郎
    // and "4" to 田中.
    other.toPersonIds = QStringLiteral("alice;4");
    other.toPersonNames = QStringLiteral("山田太郎;田中");
    TQChatMsgManager::add(other, QStringLiteral("20240512"));

    TQMemberManager::removeAll();
    TQMemberManager::add(*member(QStringLiteral("2"), QStringLiteral("佐藤"), QStringLiteral("192.168.10.2"), TQSoftType::Server, 1));
    TQMemberManager::add(*member(QStringLiteral("3"), QStringLiteral("Suzuki"), QStringLiteral("192.168.10.3"), TQSoftType::Client, 4));
    TQMemberManager::add(*member(QStringLiteral("4"), QStringLiteral("田中"), QStringLiteral("192.168.10.4"), TQSoftType::Server, 6));
    TQMemberManager::add(*member(QStringLiteral("5"), QStringLiteral("iPhone"), QStringLiteral("192.168.10.5"), TQSoftType::Mobile, 2));

    {
        TQVelmoraMessageWindowController start;
        save(&start, QStringLiteral("VelmoraMessageWindow-start"));
        TQVelmoraMessageWindowController conversation({member(QStringLiteral("2"), QStringLiteral("佐藤"), QStringLiteral("192.168.10.2"), TQSoftType::Server, 1)});
        for (const TQChatMsg &m : talk)
            conversation.displayMessage(m);
        conversation.inputTextField()->setText(QStringLiteral("了解です"));
        save(&conversation, QStringLiteral("VelmoraMessageWindow"));
        conversation.close();
    }
    TQMessageHistoryWindowController history;
    save(&history, QStringLiteral("MessageHistoryWindow"));
    TQSendMemberSelectionWindowController send;
    // Ticks the first member through the model, as a click on its check box would, so that the
    // picture shows a selection.
    send.tableView()->model()->setData(send.tableView()->model()->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    save(&send, QStringLiteral("SendMemberSelectionWindow"));

    {
        // What waits: a message Suzuki has not had yet, a multicast 田中 refused.
        auto store = g->managedObjectContext();
        TQChatMsg waiting = chat(QStringLiteral("alice"), QStringLiteral("山田太郎"), QStringLiteral("午後の会議は4時からです。"), 1);
        waiting.toPersonIds = QStringLiteral("2;3");
        waiting.toPersonNames = QStringLiteral("佐藤;Suzuki");
        // The id returned here goes into the outbox entry below, which is how the delivery rows
        // are tied to this message.
        const qint64 waitingId = TQChatMsgManager::add(waiting, TQChatMsgManager::dayKey(QDate::currentDate()));
        // One delivery row with a fixed change time, stored as UTC text. An empty item stands for
        // a row that belongs to no particular file, as in the chat entry.
        const auto delivery = [](const QString &id, const QString &name, const QString &item, const QString &state,
                                 const QString &error = {}) {
            TQDeliveryObject d;
            d.memberId = id;
            d.memberName = name;
            d.item = item;
            d.state = state;
            d.error = error;
            d.changedAt = QDateTime(QDate(2024, 5, 14), QTime(9, 30)).toUTC().toString(Qt::ISODateWithMs);
            return d;
        };
        TQOutboxObject chatEntry;
        chatEntry.kind = QStringLiteral("chat");
        chatEntry.chatMsgId = waitingId;
        chatEntry.createdAt = QDateTime(QDate(2024, 5, 14), QTime(9, 28)).toUTC().toString(Qt::ISODateWithMs);
        QList<TQDeliveryObject> chatRows{delivery(QStringLiteral("2"), QStringLiteral("佐藤"), {}, TQDeliveryLedger::Delivered),
                                         delivery(QStringLiteral("3"), QStringLiteral("Suzuki"), {}, TQDeliveryLedger::Waiting)};
        store->insertOutbox(chatEntry, chatRows);
        TQOutboxObject files;
        files.kind = QStringLiteral("multicast");
        // The paths are separated by line breaks. The file rows below repeat them letter for
        // letter as their item, which links a row to its file.
        files.files = QStringLiteral("/home/yamada/議事録.pdf\n/home/yamada/slides.odp");
        files.createdAt = chatEntry.createdAt;
        QList<TQDeliveryObject> fileRows{
            delivery(QStringLiteral("4"), QStringLiteral("田中"), QStringLiteral("/home/yamada/議事録.pdf"), TQDeliveryLedger::Failed,
                     QStringLiteral("ディスクの空き容量が足りません。")),
            delivery(QStringLiteral("4"), QStringLiteral("田中"), QStringLiteral("/home/yamada/slides.odp"), TQDeliveryLedger::Waiting),
            delivery(QStringLiteral("4"), QStringLiteral("田中"), {}, TQDeliveryLedger::Waiting)};
        store->insertOutbox(files, fileRows);
        TQDeliveryWindow deliveries;
        deliveries.reload();
        // Opened up so that the rows for the members are in the picture. The text check does not
        // depend on it, as it reads the model.
        if (auto *view = deliveries.findChild<QTreeView *>(QStringLiteral("deliveryView")))
            view->expandAll();
        save(&deliveries, QStringLiteral("DeliveryWindow"));
        // The same two recipients as the message that waits, so the conversation shown is the one
        // with a delivery still open.
        TQVelmoraMessageWindowController conversation({member(QStringLiteral("2"), QStringLiteral("佐藤"), QStringLiteral("192.168.10.2"), TQSoftType::Server, 1),
                                                       member(QStringLiteral("3"), QStringLiteral("Suzuki"), QStringLiteral("192.168.10.3"), TQSoftType::Client, 4)});
        save(&conversation, QStringLiteral("VelmoraMessageWindow-waiting"));
        conversation.close();
    }

    std::unique_ptr<QMessageBox> resend(TQQtFrontEnd::makeAlert(TQQtFrontEnd::chatResendAlert({QStringLiteral("佐藤"), QStringLiteral("Suzuki")})));
    save(resend.get(), QStringLiteral("alert-resend"));

    if (server) {
        TQMulticastWindowController multicast;
        multicast.setMemberList({member(QStringLiteral("2"), QStringLiteral("佐藤"), QStringLiteral("192.168.10.2"), TQSoftType::Server, 1),
                                 member(QStringLiteral("4"), QStringLiteral("田中"), QStringLiteral("192.168.10.4"), TQSoftType::Server, 6)});
        // Both names pass the Japanese check: the program's own name is in latinUserData(), and
        // "storedata" is among the suffixes checkText() knows.
        multicast.addFiles({QApplication::applicationFilePath(), data.path() + QStringLiteral("/Velmora.storedata")});
        save(&multicast, QStringLiteral("MulticastWindow"));
        TQMulticastMemberSelectionWindowController select;
        select.allCheckButton()->click();
        save(&select, QStringLiteral("MulticastMemberSelectionWindow"));
        for (const QString &text : {QStringLiteral("宛先を選択してください。"), QStringLiteral("一斉送信したいデータを指定エリアにドラッグしてください。")}) {
            std::unique_ptr<QMessageBox> box(TQQtFrontEnd::makeAlert({TQAlertRequest::Informational, QStringLiteral("一斉送信"), text}));
            save(box.get(), text.startsWith(u'宛') ? QStringLiteral("alert-multicast-member") : QStringLiteral("alert-multicast-file"));
        }
    }
    // The member list is shared by the whole program. It is emptied here so that the sample
    // members do not turn up in windows built later.
    TQMemberManager::removeAll();

    // Stands in for a real scan, so no wireless device is needed. The prefix follows the role
    // handed to the scanner. If a name is shown with it, "W_Tanaka-home" loses its known part and
    // the lone capital W is accepted.
    const auto scan = [](bool serverSoft) {
        TQNetworkSetting::SsidList list;
        for (const auto &[name, rssi] : {std::pair{"Tanaka-home", 90}, std::pair{"会議室のネットワーク", 55}, std::pair{"Lab", 15}}) {
            auto s = std::make_shared<TQSsidInfo>();
            s->ssid = (serverSoft ? QStringLiteral("W_") : QStringLiteral("L_")) + QString::fromUtf8(name);
            s->rssi = rssi;
            list << s;
        }
        return list;
    };
    using M = TQConnectionMode;
    // A client is not offered the mode with a network of its own, so it gives three pictures and a
    // server four. The number in the file name is the mode's value and not its place in the list,
    // so it means the same in both roles.
    for (M mode : server ? QList<M>{M::EasyConnection, M::OwnNetwork, M::OtherNetwork, M::Offline}
                         : QList<M>{M::EasyConnection, M::OtherNetwork, M::Offline}) {
        TQNetworkSettingTargetSelectionWindowController target(server, mode, QStringLiteral("Yamada-net"), QStringLiteral("secret-pass"));
        target.setScanner(scan);
        target.show();
        settle();
        if (mode == M::OtherNetwork)
            target.tableView()->selectRow(1);
        save(&target, QStringLiteral("NetworkSettingTargetSelectionWindow-mode%1").arg(tqValue(mode)));
    }
    TQNetworkSettingMyNetWindowController mynet(QStringLiteral("Yamada-net"), QStringLiteral("secret-pass"));
    save(&mynet, QStringLiteral("NetworkSettingMyNetWindow"));
    if (server) {
        TQNetworkSettingOnFirstStartUpWindowController first;
        save(&first, QStringLiteral("NetworkSettingOnFirstStartUpWindow"));
        TQChannelSettingWindowController channel(6);
        save(&channel, QStringLiteral("ChannelSettingWindow"));
    }
    TQNetworkPropertyWindowController property(QStringLiteral("Tanaka-home"), QStringLiteral("joined-pass"));
    save(&property, QStringLiteral("NetworkPropertyWindow"));
    // The same window is saved twice, the second time with the password readable. The text check
    // sees the plain password both times.
    property.passwordMaskButton()->setChecked(true);
    save(&property, QStringLiteral("NetworkPropertyWindow-plain"));
    TQAboutNetworkWindowController about;
    about.showWindow();
    save(&about, QStringLiteral("AboutNetworkWindow"));
    for (const QString &text : {TQNetworkSetting::noTargetMessage(), TQNetworkSetting::passwordMessage()}) {
        std::unique_ptr<QMessageBox> box(TQQtFrontEnd::makeAlert({TQAlertRequest::Informational, QStringLiteral("接続設定"), text}));
        save(box.get(), text == TQNetworkSetting::noTargetMessage() ? QStringLiteral("alert-network-target") : QStringLiteral("alert-network-password"));
    }
    // The message manager and the global pointer let go of the store before the temporary folder
    // is deleted at the end of this function. The next walk then opens a new store in a folder of
    // its own.
    TQChatMsgManager::resetForTesting();
    g->setManagedObjectContext(nullptr);
}

// The search across members with a few hits, one member still searching
// and one that did not answer (no network: the hits are handed in).
void searchAllWindow()
{
    // Hits and end states refer to these targets by their position, 0 to 3, and not by their id:
    // target 0 has the id "1".
    const QList<TQSearchTarget> targets{
        {QStringLiteral("1"), QStringLiteral("山田"), 0, QString(), 0, QStringLiteral("/")},
        {QStringLiteral("2"), QStringLiteral("佐藤"), 1, QStringLiteral("127.0.0.2"), 0, QStringLiteral("/")},
        {QStringLiteral("3"), QStringLiteral("Suzuki"), 4, QStringLiteral("127.0.0.3"), 0, QStringLiteral("/")},
        {QStringLiteral("4"), QStringLiteral("田中"), 6, QStringLiteral("127.0.0.4"), 0, QStringLiteral("/")}};
    // Declared before the window, which is handed a pointer to it, so that it outlives the window.
    // It serves as a description of the search here; nothing in this function starts it.
    TQMemberSearch search(QStringLiteral("plan"), targets);
    TQSearchWindow window;
    window.model()->reset(&search);
    // The day argument spreads the time stamps: 864000000000 is one day in units of 100 ns, so the
    // hit with day 40 is 37 days later than the one with day 3. The type is 2 for the files and 1
    // for the folder "plans".
    auto hit = [](int target, const QString &folder, const QString &name, int type, qint64 size, quint64 day) {
        return TQSearchHit{target,
                           TQFileSystemItem::remoteItem(folder, QStringLiteral("127.0.0.2"), name, type, size,
                                                        133500000000000000ULL + day * 864000000000ULL, 0),
                           folder};
    };
    window.model()->addHits({hit(0, QStringLiteral("/Photos/2026"), QStringLiteral("plan of the garden.jpg"), 2, 2480311, 3),
                             hit(0, QStringLiteral("/Work"), QStringLiteral("Plan 2027.ods"), 2, 18204, 40)});
    window.model()->addHits({hit(1, QStringLiteral("/Pub/docs/meetings/2026"), QStringLiteral("計画 plan.pdf"), 2, 903112, 12),
                             hit(1, QStringLiteral("/Pub"), QStringLiteral("plans"), 1, 0, 20)});
    window.model()->addHits({hit(2, QStringLiteral("/Shared"), QStringLiteral("floor plan.png"), 2, 120044, 7)});
    // Targets 0 and 1 are finished and 3 has timed out. Target 2 is given no end on purpose of the
    // picture: it has a hit and still counts as searching.
    window.model()->setEnd(0, TQMemberSearch::End::Done);
    window.model()->setEnd(1, TQMemberSearch::End::Done);
    window.model()->setEnd(3, TQMemberSearch::End::TimedOut);
    window.view()->expandAll();
    window.resize(820, 420);
    save(&window, QStringLiteral("SearchAllWindow"));
}

// One complete walk in the current language for one role. The global data is reset before the role
// is set, so that nothing from the previous walk decides what these windows show. Windows that
// exist in one role alone are guarded by the server flag.
void windows(bool server)
{
    TQGlobalData *g = TQGlobalData::sharedManager();
    g->reset();
    g->setSoftType(server ? TQSoftType::Server : TQSoftType::Client);
    g->setInitialized(true);

    TQSplashWindowController splash;
    splash.setProgressMessage(TQTranslation::core(QStringLiteral("ヴェルモラ本体の接続を確認中．．．")));
    save(&splash, QStringLiteral("SplashWindow"));

    {
        // The block ends the main window's life before the separate dialogs are built, so that it
        // is not there to react to the member list and store they fill.
        TQMainWindowController main;
        main.resize(1000, 620);
        main.initialize();
        save(&main, QStringLiteral("MainWindow"));
        if (server) {
            searchAllWindow();
            main.onMemberUpdate({member(QStringLiteral("2"), QStringLiteral("佐藤"), QStringLiteral("127.0.0.2"), TQSoftType::Server, 1),
                                 member(QStringLiteral("3"), QStringLiteral("Suzuki"), QStringLiteral("127.0.0.3"), TQSoftType::Server, 4),
                                 member(QStringLiteral("4"), QStringLiteral("田中"), QStringLiteral("127.0.0.4"), TQSoftType::Server, 6)});
            main.changeTabCount(3);
            main.resize(1200, 620);
            save(&main, QStringLiteral("MainWindow-three-panes"));
            // One pane with its neighbours' tabs; the second one shown.
            main.show();
            QApplication::setActiveWindow(&main); // focus moves only in the active window
            settle();
            // The second pane is made the current one while three are visible; with the count then
            // reduced to one, it is the pane that stays on show.
            main.naviToController(main.panes().at(1));
            main.changeTabCount(1);
            save(&main, QStringLiteral("MainWindow-tabs"));
            // save() has hidden the window, and the menus that follow are opened over it and
            // positioned by it.
            main.show();
            settle();
            std::unique_ptr<QMenu> tabMenu(main.makeTabMenu(main.panes().at(1)));
            // Shown as a right click shows it: aimed at that pane.
            QTimer::singleShot(0, tabMenu.get(), [&] { save(tabMenu.get(), QStringLiteral("tabMenu")); });
            main.execWithTarget(main.panes().at(1), *tabMenu, main.mapToGlobal(QPoint(80, 80)));
            main.naviToController(main.panes().first());
            settle();
            if (TQExplorerViewController *own = main.panes().first()->explorer()) {
                QAbstractItemView *files = own->listView();
                // Eight pixels in from the lower left corner of the list. With the few rows of a
                // short list this lies below the last one, so the menu is the one for empty space.
                const QPoint below = files->viewport()->rect().bottomLeft() + QPoint(8, -8);
                saveContextMenu(own, files, below, QStringLiteral("explorerMenu-space"));
                if (files->model()->rowCount() > 0)
                    saveContextMenu(own, files, files->visualRect(files->model()->index(0, 0)).center(),
                                    QStringLiteral("explorerMenu-item"));
                QAbstractItemView *boxes = own->boxBar();
                // Row 1 is the second box, so at least two rows are needed. With fewer, this
                // picture is left out.
                if (boxes->model()->rowCount() > 1)
                    saveContextMenu(own, boxes, boxes->visualRect(boxes->model()->index(1, 0)).center(),
                                    QStringLiteral("explorerMenu-box"));
            }
            QStringList names;
            for (TQPaneWidget *p : main.panes())
                names << p->headerText();
            TQTabOrderChangeWindowController order(names);
            order.tableView()->setCurrentRow(2);
            save(&order, QStringLiteral("TabOrderChangeWindow"));
        }
        main.show();
        settle();
        // The menus are opened with popup(), which returns at once, so they need no timer as the
        // context menus do. Files are numbered by the menu's position, which keeps the names alike
        // in both languages.
        for (QAction *menu : main.menuBar()->actions()) {
            // Brings the enabled state of the actions up to date before the menu is drawn, since
            // the menu is opened by code and not by the user.
            main.validateAll();
            QMenu *m = menu->menu();
            m->popup(main.mapToGlobal(QPoint(0, 0)));
            settle();
            if (checking())
                checkWindow(m, QStringLiteral("menu-%1").arg(main.menuBar()->actions().indexOf(menu)));
            const QString file = QStringLiteral("%1/%2-menu-%3.png").arg(folder, prefix).arg(main.menuBar()->actions().indexOf(menu));
            if (m->grab().save(file))
                ++written;
            m->hide();
        }
        main.hide();
    }
    if (!server) {
        TQClientSoftStartUpWindowController notice;
        save(&notice, QStringLiteral("ClientSoftStartUpWindow"));
    }
    TQAccountSettingWindowController first(TQAccountSettingWindowController::FirstStartUp, QStringLiteral("user"));
    save(&first, QStringLiteral("AccountSettingOnFirstStartUpWindow"));
    TQAccountSettingWindowController account(server ? TQAccountSettingWindowController::Server
                                                    : TQAccountSettingWindowController::Client,
                                             QStringLiteral("山田太郎"), 4);
    save(&account, server ? QStringLiteral("AccountSettingForServerWindow") : QStringLiteral("AccountSettingForClientWindow"));
    TQUserNameChangeWindowController name(QStringLiteral("山田太郎"));
    save(&name, QStringLiteral("UserNameChangeWindow"));

    // A list of its own, with one member of each kind: server, client and mobile. It is emptied
    // again below because messageAndNetworkWindows() fills the same list with other members.
    TQMemberManager::removeAll();
    TQMemberManager::add(*member(QStringLiteral("2"), QStringLiteral("佐藤"), QStringLiteral("192.168.10.2"), TQSoftType::Server, 1));
    TQMemberManager::add(*member(QStringLiteral("3"), QStringLiteral("Suzuki"), QStringLiteral("192.168.10.3"), TQSoftType::Client, 4));
    TQMemberManager::add(*member(QStringLiteral("4"), QStringLiteral("田中"), QStringLiteral("192.168.10.4"), TQSoftType::Mobile, 6));
    TQMemberListWindowController list(server);
    if (server)
        list.findChild<QCheckBox *>(QStringLiteral("allCheckButton"))->click();
    save(&list, QStringLiteral("MemberListWindow"));
    TQMemberManager::removeAll();

    TQProcessingWindow busy;
    save(&busy, QStringLiteral("ProcessingWindow"));

    // Declared before the window that keeps a pointer to it, so that it is destroyed after it.
    TQConnectCutOffControllerWindowController controller;
    controller.setWindowTitle(QStringLiteral("ネットワーク再構築中"));
    controller.setMessage(QStringLiteral("ネットワークを再構築しています。\nそのまま、しばらくお待ちください"));
    TQConnectCutOffWindow cutOff(&controller);
    save(&cutOff, QStringLiteral("ConnectCutOffWindow"));

    if (server) {
        TQFormattingWindowController format;
        save(&format, QStringLiteral("FormattingWindow"));
        // Fixed figures in place of a real disk: 10 GiB, and a quarter of that, 2.5 GiB.
        TQFreeSpaceConfirmWindowController freeSpace(TQFreeSpaceFigures::fromBytes(10ull << 30, (10ull << 30) / 4));
        save(&freeSpace, QStringLiteral("FreeSpaceConfirmWindow"));
    }
    TQAboutVelmoraWindowController about;
    save(&about, QStringLiteral("AboutVelmoraWindow"));
    TQSoftwareUpdateWindowController update;
    TQVersionCheckData record;
    // Under Japanese, "for Linux" passes because checkText() removes that phrase as a whole; "for"
    // by itself would be reported.
    record.softwareName = QStringLiteral("ヴェルモラ専用ソフト for Linux");
    record.latestVersion = QStringLiteral("1.3.0");
    record.updateUrl = QStringLiteral("https://www.velmora.example/download/velmora-1.3.0");
    update.setVersionCheckData(record);
    update.versionTableView()->selectRow(0);
    save(&update, QStringLiteral("SoftwareUpdateWindow"));
    alerts();
    fileIcons();
    if (server)
        explorerWindows();
    messageAndNetworkWindows(server);
}
} // namespace

int main(int argc, char **argv)
{
    // Created before the arguments are read, because Qt takes its own options, such as -platform,
    // out of the list. What is left belongs to this program.
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // removeAll() returns how many it took out, so the options may stand anywhere and be repeated.
    // The folder must then be the one argument left; none or several end with the usage text and
    // exit code 2.
    checkEnglish = args.removeAll(QStringLiteral("--check-english")) > 0;
    checkJapanese = args.removeAll(QStringLiteral("--check-japanese")) > 0;
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: velmora-screenshots [--check-english] [--check-japanese] FOLDER\n");
        return 2;
    }
    folder = args.first();
    QDir().mkpath(folder);
    for (const auto &[language, locale] : {std::pair{QStringLiteral("ja"), QLocale(QLocale::Japanese, QLocale::Japan)},
                                            std::pair{QStringLiteral("en"), QLocale(QLocale::English, QLocale::UnitedStates)}}) {
        // Translation and default locale have to be in place before any window of the walk is
        // built, since texts are fetched and dates formatted while the windows are set up.
        TQTranslation::install(locale);
        // As a desktop in that language shows them: dates, and the kinds
        // the MIME database names, follow the locale.
        QLocale::setDefault(locale);
        englishPass = language == QLatin1String("en");
        for (bool server : {true, false}) {
            // Has to be set before windows() starts: with the prefix of the previous walk, the new
            // pictures would overwrite the earlier ones.
            prefix = QStringLiteral("%1-%2").arg(language, server ? QStringLiteral("server") : QStringLiteral("client"));
            windows(server);
        }
    }
    TQGlobalData::sharedManager()->reset();
    std::printf("%d images in %s\n", written, qPrintable(folder));
    // Without a check option the exit code is 0 even if pictures could not be written; those
    // failures appear on stderr and in the count.
    if (checkEnglish || checkJapanese) {
        // The same text can be found several times in one window, for example in equal rows of a
        // list. Entries from different walks stay apart because the prefix is part of them.
        problems.removeDuplicates();
        for (const QString &p : problems)
            std::printf("%s\n", qPrintable(p));
        if (!problems.isEmpty() || written == 0)
            return 1;
        std::printf("no text in the other language\n");
    }
    return 0;
}
