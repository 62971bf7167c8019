// Real windows on the offscreen platform: the catalogue, the alerts, the
// start-up windows, the user name check, the busy, format and update
// windows, and the cut-off window driven from a thread of its own as the
// monitor drives it.
#include "tests/ui/uitest_support.h"
#include "core/globaldata.h"
#include "core/serverproxy.h"
#include "device/versioncheckdata.h"
#include "network/connectcutoffcontroller.h"
#include "tests/support/sandbox.h"
#include "ui/about/aboutwindow.h"
#include "ui/disk/formattingwindow.h"
#include "ui/frontend/qtfrontend.h"
#include "ui/frontend/translation.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/settings/accountsettingwindows.h"
#include "ui/startup/clientsoftstartupwindow.h"
#include "ui/startup/connectcutoffwindow.h"
#include "ui/startup/processingwindow.h"
#include "ui/startup/splashwindow.h"
#include "ui/settings/usernamechangewindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QTextBrowser>
#include <tuple>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <atomic>
#include <thread>

namespace {
using TQUiTest::pump;
using TQUiTest::whenModal;


// Adds nothing to the fixture it derives from; the cases use that fixture's frontEnd, which
// records alerts instead of showing them. The front end instance and the language belong to the
// whole process, so a case that replaces either puts it back before it ends.
class WindowsTest : public SandboxedTest
{
};
} // namespace

// Installs English first and Japanese last, so the case leaves the process in the language whose
// texts the other cases compare with. Each main window is built after the install whose menu texts
// it is checked for.
TEST_F(WindowsTest, EnglishCatalogueLoadsUnderAnEnglishLocale)
{
    ASSERT_TRUE(TQTranslation::install(QLocale(QLocale::English, QLocale::UnitedStates)));
    EXPECT_EQ(TQTranslation::language(), QStringLiteral("en"));
    {
        // The inner block destroys the English window before the language changes, so the Japanese
        // check below reads a window built afresh.
        TQMainWindowController window;
        EXPECT_EQ(window.menuBar()->actions().first()->text(), QStringLiteral("File"));
        EXPECT_EQ(window.action(TQAction::QuitSoftware)->text(), QStringLiteral("Quit"));
    }
    EXPECT_EQ(TQTranslation::core(QStringLiteral("エラー")), QStringLiteral("Error"));
    EXPECT_EQ(TQTranslation::core(QStringLiteral("ヴェルモラの起動中．．．")), QStringLiteral("Starting Velmora..."));
    EXPECT_EQ(TQUserNameChangeWindowController::refusal(QString()), QStringLiteral("Enter a user name."));

    // False is the expected answer here and no failure: language() still turns to "ja", and core()
    // then gives back the Japanese source text unchanged.
    EXPECT_FALSE(TQTranslation::install(QLocale(QLocale::Japanese, QLocale::Japan)));
    EXPECT_EQ(TQTranslation::language(), QStringLiteral("ja"));
    EXPECT_EQ(TQTranslation::core(QStringLiteral("エラー")), QStringLiteral("エラー"));
    TQMainWindowController window;
    EXPECT_EQ(window.menuBar()->actions().first()->text(), QStringLiteral("ファイル"));
}

// The licence is named in the About window, and a user the service
// refuses reads how to join its group, in both languages.
TEST_F(WindowsTest, AboutNamesTheLicenceAndARefusedUserReadsTheCure)
{
    // The texts are plain UTF-8 literals, so they go through QString::fromUtf8() before the
    // comparison. They are fragments, looked for with contains(), so the wording around them may
    // change without breaking the case.
    const struct
    {
        QLocale locale;
        const char *licence;
        const char *refused;
    } cases[] = {
        {QLocale(QLocale::Japanese, QLocale::Japan), "GNU 一般公衆利用許諾書 バージョン 3 以降 (GPL-3.0-or-later)",
         "を使う権限がありません"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "GNU General Public License, version 3 or later (GPL-3.0-or-later)",
         "You lack access to the data-sharing service (velmorad)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        TQTranslation::install(c.locale);
        // Built inside the loop, after install(), so that the label is read from a window made in
        // the language of this round.
        TQAboutVelmoraWindowController about;
        const auto *label = about.findChild<QLabel *>(QStringLiteral("licenseLabel"));
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->text().contains(QString::fromUtf8(c.licence))) << label->text().toStdString();
        const QString reason = TQServerProxy::accessDeniedReason().shown();
        EXPECT_TRUE(reason.contains(QString::fromUtf8(c.refused))) << reason.toStdString();
        // The command is the same in both languages. VELMORA_GROUP must be a string literal, since
        // it is pasted between its neighbours at compile time; the space after it makes sure that
        // the group name ends there.
        EXPECT_TRUE(reason.contains(QStringLiteral("sudo usermod -a -G " VELMORA_GROUP " "))) << reason.toStdString();
    }
    TQTranslation::install(QLocale(QLocale::Japanese, QLocale::Japan));
}

// Checks the way from a request to a box and back to an answer without running a modal loop:
// makeAlert() builds the box, a click on a button that was never shown picks one, and answerOf()
// reads the choice.
TEST_F(WindowsTest, AlertButtonsAnswerAsTheCoreExpects)
{
    TQAlertRequest r;
    r.style = TQAlertRequest::Critical;
    r.title = QStringLiteral("ネットワーク切断");
    r.message = QStringLiteral("ネットワークが切断されました。");
    r.defaultButton = QStringLiteral("そのまま待機");
    r.alternateButton = QStringLiteral("ネットワーク再構築");
    r.otherButton = QStringLiteral("キャンセル");
    for (TQAlertAnswer answer : {TQAlertAnswer::Default, TQAlertAnswer::Alternate, TQAlertAnswer::Other}) {
        // Each round takes a new box and owns it, so the click of one answer cannot carry over
        // into the next.
        std::unique_ptr<QMessageBox> box(TQQtFrontEnd::makeAlert(r));
        EXPECT_EQ(box->windowTitle(), r.title);
        EXPECT_EQ(box->text(), r.message);
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        ASSERT_EQ(box->buttons().size(), 3);
        EXPECT_EQ(box->defaultButton()->text(), r.defaultButton);
        EXPECT_EQ(box->escapeButton()->text(), r.otherButton) << "Escape presses Cancel";
        // The button is found by its velmoraAnswer property, not by its caption or place, so this
        // property has to hold the number of the TQAlertAnswer that the button stands for.
        for (QAbstractButton *b : box->buttons())
            if (b->property("velmoraAnswer").toInt() == tqValue(answer))
                b->click();
        EXPECT_EQ(TQQtFrontEnd::answerOf(*box), answer);
    }
    // The format question: the default is "いいえ", and Escape says no too.
    TQAlertRequest q;
    // No otherButton is given here, so there is no Cancel for Escape to press. The Reject role on
    // the default button is what has to make it the escape button as well.
    q.style = TQAlertRequest::Critical;
    q.title = QStringLiteral("フォーマット");
    q.message = QStringLiteral("本当にフォーマットを実行しますか？");
    q.defaultButton = QStringLiteral("いいえ");
    q.defaultRole = TQAlertRequest::Reject;
    q.alternateButton = QStringLiteral("はい");
    q.alternateRole = TQAlertRequest::Destructive;
    std::unique_ptr<QMessageBox> box(TQQtFrontEnd::makeAlert(q));
    // Compares the button objects, not their captions: Enter and Escape must both land on the
    // button that does not format.
    EXPECT_EQ(box->escapeButton(), box->defaultButton());
    // One button and no title: "OK", which Escape presses.
    std::unique_ptr<QMessageBox> ok(TQQtFrontEnd::makeAlert(TQAlertRequest{1, QStringLiteral("ヴェルモラ"), QStringLiteral("x")}));
    // An ASSERT, because first() below may not be called on an empty list.
    ASSERT_EQ(ok->buttons().size(), 1);
    EXPECT_EQ(ok->buttons().first()->text(), QStringLiteral("OK"));
    EXPECT_EQ(ok->escapeButton(), ok->buttons().first());
}

// Drives checkAndClose() directly. The fixture's frontEnd takes the alerts, so no message box
// blocks the case, and the last recorded alert shows why a name was refused. The same dialog is
// used throughout, which also proves that a refusal leaves it usable.
TEST_F(WindowsTest, UserNameWindowRefusesTooLongAndBlankNamesAndStaysOpen)
{
    TQUserNameChangeWindowController dialog(QStringLiteral("user"));
    dialog.show();
    const struct
    {
        // 21 characters is one more than the limit of 20, and the 20 further down are just
        // accepted, so both sides of the limit are covered. The titles are compared exactly, and
        // the two refusals spell theirs differently (ユーザ and ユーザー).
        QString text;
        QString title;
        QString message;
    } refused[] = {
        {QString(21, QChar(0x6F22)), QStringLiteral("ユーザ名変更"), QStringLiteral("ユーザー名は全角２０文字以内で入力してください。")},
        {QStringLiteral("   "), QStringLiteral("ユーザー名変更"), QStringLiteral("ユーザー名を入力してください")},
    };
    for (const auto &r : refused) {
        dialog.userNameTextField()->setText(r.text);
        dialog.checkAndClose();
        ASSERT_FALSE(frontEnd.alerts().isEmpty());
        EXPECT_EQ(frontEnd.alerts().last().title, r.title);
        EXPECT_EQ(frontEnd.alerts().last().message, r.message);
        EXPECT_FALSE(dialog.closed());
    }
    dialog.userNameTextField()->setText(QString(20, QChar(0x6F22)));
    dialog.checkAndClose();
    EXPECT_TRUE(dialog.closed());
    EXPECT_EQ(dialog.answer(), TQWindowAnswer::Ok);
    EXPECT_EQ(dialog.userName(), QString(20, QChar(0x6F22)));
}

// accountSettingOnFirstStartUp() does not return until its window is closed, so every answer is
// prepared beforehand with whenModal(), whose timer fires inside the modal event loop. The real
// front end replaces the recording one so that the windows truly open.
TEST_F(WindowsTest, FirstStartAccountWindowTakesTheNameFromItsChangeButton)
{
    TQMainWindowController main;
    TQSplashWindowController splash;
    TQQtFrontEnd qt(&main, &splash);
    TQFrontEnd::setInstance(&qt);
    QStringList shown;
    // The account window, then the user name window over it.
    whenModal(QStringLiteral("AccountSettingOnFirstStartUpWindow"), [&](QWidget *account) {
        shown << account->objectName();
        // Set up before the change button is clicked below, because that click returns only after
        // the user name window has closed.
        whenModal(QStringLiteral("UserNameChangeWindow"), [&, account](QWidget *name) {
            shown << name->objectName();
            name->findChild<QLineEdit *>(QStringLiteral("userNameTextField"))->setText(QStringLiteral("花子"));
            name->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
            // The click on the account window's OK waits for a later turn of the event loop, when
            // the user name window has ended and its name has been taken over. With account as
            // context object, the call is dropped if that window is gone by then.
            QTimer::singleShot(0, account, [account] {
                account->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
            });
        });
        account->findChild<QPushButton *>(QStringLiteral("changeUserNameButton"))->click();
    });
    QString userName = QStringLiteral("user");
    // userName goes in as the name shown and comes back as the one chosen: "user" becomes "花子"
    // only because the account window itself was ended with OK.
    EXPECT_EQ(qt.accountSettingOnFirstStartUp(userName), TQWindowAnswer::Ok);
    EXPECT_EQ(userName, QStringLiteral("花子"));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("AccountSettingOnFirstStartUpWindow"), QStringLiteral("UserNameChangeWindow")}));

    // Closed: the name stays.
    whenModal(QStringLiteral("AccountSettingOnFirstStartUpWindow"), [](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    userName = QStringLiteral("user");
    EXPECT_EQ(qt.accountSettingOnFirstStartUp(userName), TQWindowAnswer::Cancel);
    EXPECT_EQ(userName, QStringLiteral("user"));
    // qt is a local object, so the instance must point back at the fixture's front end before qt
    // is destroyed.
    TQFrontEnd::setInstance(&frontEnd);
}

// The box is ticked in both runs and only the way the window ends differs, so the difference in
// the result comes from OK alone.
TEST_F(WindowsTest, ClientNoticeRecordsTheBoxOnlyWithOK)
{
    TQMainWindowController main;
    TQSplashWindowController splash;
    TQQtFrontEnd qt(&main, &splash);
    whenModal(QStringLiteral("ClientSoftStartUpWindow"), [](QWidget *w) {
        w->findChild<QCheckBox *>(QStringLiteral("notConfirmThisMessageCheckBox"))->setChecked(true);
        w->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    });
    // Starts at -1, which is neither of the expected results 0 and 1, so a call that leaves the
    // variable untouched fails the check.
    int ticked = -1;
    EXPECT_EQ(qt.clientSoftStartUp(ticked), TQWindowAnswer::Ok);
    EXPECT_EQ(ticked, 1);
    whenModal(QStringLiteral("ClientSoftStartUpWindow"), [](QWidget *w) {
        w->findChild<QCheckBox *>(QStringLiteral("notConfirmThisMessageCheckBox"))->setChecked(true);
        static_cast<QDialog *>(w)->reject();
    });
    ticked = -1;
    EXPECT_EQ(qt.clientSoftStartUp(ticked), TQWindowAnswer::Cancel);
    EXPECT_EQ(ticked, 0) << "closing is not OK: the box does not count";
}

// The controller is used from two threads: the monitor sets the texts, shows and closes, while
// this thread turns the event loop, in which the window appears and Cancel is clicked.
TEST_F(WindowsTest, CutOffWindowFollowsItsControllerAndCancelReachesIt)
{
    TQMainWindowController main;
    TQSplashWindowController splash;
    TQQtFrontEnd qt(&main, &splash);
    TQFrontEnd::setInstance(&qt);
    TQConnectCutOffControllerWindowController controller;
    // Written by the monitor thread and read by this one, hence atomic. It is set only after
    // close() has returned.
    std::atomic<bool> done{false};
    // The monitor thread shows the window and waits for Cancel, as the
    // recovery steps do.
    std::thread monitor([&] {
        controller.setWindowTitle(QStringLiteral("ネットワーク待機中"));
        controller.setMessage(QStringLiteral("待機中です"));
        controller.showWindow();
        while (!controller.cancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        controller.close();
        done = true;
    });
    pump([&] { return qt.cutOffWindow(&controller) != nullptr; });
    TQConnectCutOffWindow *window = qt.cutOffWindow(&controller);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("ネットワーク待機中"));
    // The expected text is the message plus one "．", so this waits until the window has added at
    // least the first dot to what the monitor set.
    pump([&] { return window->messageText().startsWith(QStringLiteral("待機中です．")); });
    EXPECT_TRUE(window->messageText().startsWith(QStringLiteral("待機中です．")));
    ASSERT_TRUE(window->cancelButton()->isEnabled());
    window->cancelButton()->click();
    // Waits for done before join(), because join() blocks this thread and turns no events, while
    // the monitor may still be inside close().
    pump([&] { return done.load(); });
    monitor.join();
    EXPECT_TRUE(controller.cancelled());
    // Asks the front end again instead of using the old window pointer, which may no longer be
    // valid once the controller is closed.
    EXPECT_EQ(qt.cutOffWindow(&controller), nullptr) << "closing the controller takes the window away";
    TQFrontEnd::setInstance(&frontEnd);
}

// Needs no front end: the window is built straight on the controller. Cancel is disabled before
// that, so the button's first state must come from the controller.
TEST_F(WindowsTest, CutOffWindowCancelIsDisabledWhenTheControllerSaysSo)
{
    TQConnectCutOffControllerWindowController controller;
    controller.setCancellEnabled(false);
    TQConnectCutOffWindow window(&controller);
    EXPECT_FALSE(window.cancelButton()->isEnabled());
    window.reject(); // the close box is Cancel, and Cancel may not be pressed now
    EXPECT_FALSE(controller.cancelled());
}

// run() carries out the work and returns its outcome. The busy window answers Ok once the work is
// over, and the format window passes on the answer of the work, be it Failed or Ok.
TEST_F(WindowsTest, BusyAndFormatWindowsEndWithTheirWork)
{
    TQProcessingWindow busy;
    std::atomic<bool> ran{false};
    EXPECT_EQ(busy.run([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        ran = true;
    }), TQWindowAnswer::Ok);
    EXPECT_TRUE(ran);
    // Rests on the 250 ms sleep above: the work has to last until the first image has been
    // replaced, or this check fails.
    EXPECT_NE(busy.shownImage(), QStringLiteral("wait_anime_01.png")) << "the images turned while it worked";

    TQFormattingWindowController format;
    EXPECT_EQ(format.run([] { return TQWindowAnswer::Failed; }), TQWindowAnswer::Failed);
    TQFormattingWindowController formatted;
    EXPECT_EQ(formatted.run([] { return TQWindowAnswer::Ok; }), TQWindowAnswer::Ok);
}

// The button and selectedUrl() depend on the selection, not on the record alone: after
// setVersionCheckData() the table has its row, yet nothing can be opened until that row is
// selected. Clearing the selection has to disable the button again.
TEST_F(WindowsTest, UpdateWindowOpensOnlyWithARowSelected)
{
    TQSoftwareUpdateWindowController window;
    TQVersionCheckData record;
    record.softwareName = QStringLiteral("ヴェルモラ専用ソフト for Linux");
    record.latestVersion = QStringLiteral("2.0");
    record.updateUrl = QStringLiteral("https://www.velmora.example/download");
    window.setVersionCheckData(record);
    EXPECT_FALSE(window.openWebSiteButton()->isEnabled());
    EXPECT_TRUE(window.selectedUrl().isEmpty());
    window.versionTableView()->selectRow(0);
    EXPECT_TRUE(window.openWebSiteButton()->isEnabled());
    EXPECT_EQ(window.selectedUrl(), record.updateUrl);
    EXPECT_EQ(window.versionTableView()->item(0, 1)->text(), QStringLiteral("2.0"));
    window.versionTableView()->clearSelection();
    EXPECT_FALSE(window.openWebSiteButton()->isEnabled());
}

// Ties colour numbers to preview images: 2 is orange and 5 is light blue. changeUserColor() must
// move the chosen number and the preview together, and a number without a preview gives an empty
// image name.
TEST_F(WindowsTest, ServerAccountWindowShowsTheChosenColour)
{
    TQAccountSettingWindowController window(TQAccountSettingWindowController::Server, QStringLiteral("太郎"), 2);
    EXPECT_EQ(window.sampleImage(), QStringLiteral("color_preview_orange"));
    window.changeUserColor(5);
    EXPECT_EQ(window.selectColor(), 5);
    EXPECT_EQ(window.sampleImage(), QStringLiteral("color_preview_lightblue"));
    TQAccountSettingWindowController outside(TQAccountSettingWindowController::Server, QStringLiteral("太郎"), 7);
    EXPECT_TRUE(outside.sampleImage().isEmpty()) << "index 7 is never offered and shows no preview";
    EXPECT_EQ(window.currentUserNameText(), QStringLiteral("太郎"));
}

// Follows the menu entry to the file on disk: trigger() opens a file URL, the handler passes it to
// the browser, and the page behind that URL is read and checked for its language, title and
// sections.
TEST_F(WindowsTest, HelpMenuOpensTheBundledPageOfTheLanguageShown)
{
    // The browser stands in: a text browser's setSource() takes what would
    // have been opened.
    QTextBrowser browser;
    // Qt calls the handler by its name, so it has to be a slot or invokable method taking a QUrl,
    // as setSource() is.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &browser, "setSource");
    for (const auto &[locale, lang, title] :
         {std::tuple{QLocale(QLocale::English, QLocale::UnitedStates), "en", "Velmora for Linux Help"},
          std::tuple{QLocale(QLocale::Japanese, QLocale::Japan), "ja", "ヴェルモラ for Linux ヘルプ"}}) {
        SCOPED_TRACE(lang);
        TQTranslation::install(locale);
        // Empties the source first, so that the page of the previous round cannot pass for this
        // one: if the menu entry opened nothing, the empty URL would fail the isLocalFile() check.
        browser.setSource(QUrl());
        TQMainWindowController window;
        QAction *help = window.menuBar()->findChild<QAction *>(QStringLiteral("helpPages"));
        ASSERT_NE(help, nullptr);
        help->trigger();
        const QUrl opened = browser.source();
        ASSERT_TRUE(opened.isLocalFile()) << qPrintable(opened.toString());
        EXPECT_TRUE(opened.path().endsWith(QStringLiteral("/%1/index.html").arg(QLatin1String(lang))));
        QFile page(opened.toLocalFile());
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(page.readAll());
        EXPECT_TRUE(html.contains(QStringLiteral("<html lang=\"%1\">").arg(QLatin1String(lang))));
        EXPECT_TRUE(html.contains(QString::fromUtf8(title)));
        // The section ids are the same in both languages, so a translated page has to keep them as
        // they are.
        for (const char *section : {"id=\"connect\"", "id=\"boxes\"", "id=\"copy\"", "id=\"chat\"", "id=\"multicast\"",
                                    "id=\"alerts\""})
            EXPECT_TRUE(html.contains(QLatin1String(section))) << section;
    }
    // The handler is registered for the whole process, so it is removed while the browser it
    // points to still exists.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    TQTranslation::install(QLocale(QLocale::Japanese, QLocale::Japan));
}
