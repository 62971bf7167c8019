/*
 * Turns the program's front-end calls into real Qt windows on the GUI thread. Calls without an
 * answer go through queued, which carries copies and guarded pointers; calls whose caller needs
 * the result or must wait go through blocking, which falls back on a second lambda when the GUI
 * thread cannot take the work. Modal questions build their window inside the blocking lambda, run
 * it and copy its fields into the caller's references before it is destroyed. Cut-off windows are
 * modeless instead and stay in m_cutOff, keyed by controller, from shown to closed. Alerts pass
 * through makeAlert and answerOf, which share two dynamic properties.
 */
#include "ui/frontend/qtfrontend.h"
#include "ui/about/helppages.h"

#include "boxes/diskformat.h"
#include "core/globaldata.h"
#include "device/ssidinfo.h"
#include "core/chatmsgmanager.h"
#include "core/log.h"
#include "core/mainthread.h"
#include "device/versioncheckdata.h"
#include "network/connectcutoffcontroller.h"
#include "ui/about/aboutwindow.h"
#include "ui/disk/formattingwindow.h"
#include "ui/frontend/translation.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/mainwindow/panewidget.h"
#include "ui/messages/desktopnotifier.h"
#include "ui/messages/messagewindow.h"
#include "ui/messages/messagewindows.h"
#include "ui/messages/toolwindows.h"
#include "ui/network/networknamewindows.h"
#include "ui/network/networkpropertywindow.h"
#include "ui/network/targetselectionwindow.h"
#include "ui/settings/accountsettingwindows.h"
#include "ui/startup/clientsoftstartupwindow.h"
#include "ui/startup/connectcutoffwindow.h"
#include "ui/startup/processingwindow.h"
#include "ui/startup/splashwindow.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFontMetricsF>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <type_traits>

namespace {
// The seam (core/frontendcall.h) brings every call here on the GUI thread
// already: a [queued] call through TQMainThread::post, a [blocking] one
// through TQMainThread::run. A caller that reaches this front end directly
// from another thread is carried over the same way, never by a second
// hand-over of this file's own, so the threading contract of
// core/frontend.h holds for it too.

// A [queued] call: runs at once on the GUI thread, else is posted. The work
// holds copies (and guarded pointers), never references to the caller's
// values.
template <class F>
void queued(F work)
{
    // std::function needs a copyable callable, so a lambda that captures a std::unique_ptr does
    // not compile here; capture QPointer or value types.
    TQMainThread::post(std::function<void()>(std::move(work)));
}

// A [blocking] call: its caller waits for the GUI thread; while the GUI
// thread joins the caller, the window is not shown and closingAnswer (what
// TQFrontEnd::closing() says) answers instead.
template <class F, class C>
auto blocking(F work, C closingAnswer)
{
    using R = decltype(work());
    // The void case stands apart because no variable of type void can hold a result; whatever
    // closingAnswer returns is dropped there.
    if constexpr (std::is_void_v<R>) {
        // False means the work was not run, so closingAnswer runs here, on the caller's own
        // thread, and must not touch a widget.
        if (!TQMainThread::run(work))
            closingAnswer();
    } else {
        // The lambda writes into this local by reference, which holds only because run comes back
        // after the work is over. R must be default constructible, and closingAnswer's result must
        // convert to it.
        R result{};
        if (!TQMainThread::run([&] { result = work(); }))
            result = closingAnswer();
        return result;
    }
}

// Each button made by makeAlert carries its TQAlertAnswer as a number under this name, and
// answerOf reads it back, so the answer depends on neither the title nor the place of the button.
const char *const answerProperty = "velmoraAnswer";
// What a box closed without a button answers.
const char *const backOutProperty = "velmoraBackOut";
} // namespace

// Neither window is owned: both are kept as QPointer and turn null when the window is destroyed,
// which is why the calls below test them at the moment they run.
TQQtFrontEnd::TQQtFrontEnd(TQMainWindowController *mainWindow, TQSplashWindowController *splash)
    : m_mainWindow(mainWindow), m_splash(splash), m_notifier(std::make_unique<TQDesktopNotifier>())
{
}

// Deletes widgets, so it must run on the GUI thread, and before the main window goes. A
// conversation window of another type gives null from the cast, and deleting null does nothing.
TQQtFrontEnd::~TQQtFrontEnd()
{
    // m_cutOff holds QPointers, which own nothing, and a window made while dialogParent gave null
    // has no parent to delete it.
    closeCutOffWindows();
    // The conversation windows this front end made go with it.
    for (TQChatWindowController *c : TQChatMsgManager::openedWindow())
        delete dynamic_cast<TQVelmoraMessageWindowController *>(c);
}

TQChatWindowController *TQQtFrontEnd::newChatWindow(const QList<std::shared_ptr<TQMemberInfo>> &members,
                                                    const QString &chatKey)
{
    // The return type is spelled out because blocking takes its result type from this lambda, and
    // both lambdas must yield the base pointer.
    return blocking([&]() -> TQChatWindowController * { return TQMessageWindows::make(members, std::nullopt, chatKey); },
                    [&] { return TQFrontEnd::closing()->newChatWindow(members, chatKey); });
}

TQAlertRequest TQQtFrontEnd::chatResendAlert(const QStringList &memberNames)
{
    QString list;
    for (const QString &name : memberNames)
        list += name + u'\n';
    TQAlertRequest r;
    r.style = TQAlertRequest::Critical;
    // The macro only marks the literal for the translation catalogue; the request keeps the source
    // text, and makeAlert asks for the displayed form through shown().
    r.title = QT_TRANSLATE_NOOP("core", "ヴェルモラメッセージ");
    r.message = TQFrontEnd::chatResendText(memberNames);
    // "はい" has to stay the default button: chatResendQuestion takes Default, and no other answer,
    // as consent to resend.
    r.defaultButton = QStringLiteral("はい");
    r.alternateButton = QStringLiteral("いいえ");
    return r;
}

// Needs no hand-over of its own: alert goes to the GUI thread or supplies the closing answer, and
// either result passes through the same mapping.
TQAlertAnswer TQQtFrontEnd::chatResendQuestion(const QStringList &memberNames)
{
    // Any button but "はい" gives up.
    return alert(chatResendAlert(memberNames)) == TQAlertAnswer::Default ? TQAlertAnswer::Default
                                                                         : TQAlertAnswer::Alternate;
}

// Both references are written only on Ok, so after any other answer the caller still has the
// values it passed in. Capturing them by reference is possible because blocking keeps the caller
// waiting.
TQWindowAnswer TQQtFrontEnd::networkSettingOnFirstStartUp(QString &mynetSsid, QString &mynetPassword)
{
    return blocking(
        [&] {
            TQNetworkSettingOnFirstStartUpWindowController window(dialogParent());
            const TQWindowAnswer answer = window.runModal();
            if (answer == TQWindowAnswer::Ok) {
                mynetSsid = window.mynetSsid();
                mynetPassword = window.mynetPassword();
            }
            return answer;
        },
        [&] { return TQFrontEnd::closing()->networkSettingOnFirstStartUp(mynetSsid, mynetPassword); });
}

// The password is both the value first given to the window and the result; it is replaced only on
// Ok.
TQWindowAnswer TQQtFrontEnd::networkProperty(const TQSsidInfo &ssidInfo, QString &password)
{
    return blocking(
        [&] {
            TQNetworkPropertyWindowController window(ssidInfo.ssidName(), password, dialogParent());
            const TQWindowAnswer answer = window.runModal();
            if (answer == TQWindowAnswer::Ok)
                password = window.password();
            return answer;
        },
        [&] { return TQFrontEnd::closing()->networkProperty(ssidInfo, password); });
}

TQWindowAnswer TQQtFrontEnd::networkSettingTargetSelection(QString &networkName, QString &password,
                                                           std::shared_ptr<TQSsidInfo> &ssidInfo,
                                                           TQConnectionMode &connectionMode)
{
    // The name, password and mode the caller passes in are given to the window as its starting
    // values; ssidInfo is not, and serves only as output.
    return blocking(
        [&] {
            const bool server = TQGlobalData::sharedManager()->softType() == TQSoftType::Server;
            TQNetworkSettingTargetSelectionWindowController window(server, connectionMode, networkName, password,
                                                                   dialogParent());
            const TQWindowAnswer answer = window.runModal();
            // The four values describe one choice and are taken together, so a cancelled window
            // never leaves a mixture of old and new.
            if (answer == TQWindowAnswer::Ok) {
                networkName = window.networkName();
                password = window.password();
                ssidInfo = window.ssidInfo();
                connectionMode = window.connectionMode();
            }
            return answer;
        },
        [&] {
            return TQFrontEnd::closing()->networkSettingTargetSelection(networkName, password, ssidInfo,
                                                                        connectionMode);
        });
}

void TQQtFrontEnd::openHelpAndAboutNetwork()
{
    // The QPointer is copied now but tested when the work runs, since the main window may be
    // destroyed while the call is waiting in the queue. The help opens even then.
    queued([mainWindow = m_mainWindow] {
        TQHelpPages::open();
        if (mainWindow)
            mainWindow->toolWindows()->aboutNetwork();
    });
}

// Looks at live widgets, so it is called inside the work lambdas, on the GUI thread. An active
// modal window comes first: a dialog opened from it must sit above it, not behind it on the main
// window.
QWidget *TQQtFrontEnd::dialogParent() const
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    // A main window that is not shown is passed over, so a dialog opened during start-up becomes a
    // top-level window of its own.
    if (m_mainWindow && m_mainWindow->isVisible())
        return m_mainWindow;
    return nullptr;
}

// Builds the box without running it. The caller owns the result, even when a parent is given;
// alert holds it in a unique_ptr.
QMessageBox *TQQtFrontEnd::makeAlert(const TQAlertRequest &r, QWidget *parent)
{
    auto *box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("alert"));
    switch (r.style) {
    case TQAlertRequest::Warning:
        box->setIcon(QMessageBox::Warning);
        break;
    case TQAlertRequest::Critical:
        box->setIcon(QMessageBox::Critical);
        break;
    default:
        box->setIcon(QMessageBox::Information);
        break;
    }
    box->setWindowTitle(r.title.shown());
    box->setText(r.message.shown());
    // Without this Qt guesses the format, and a member name such as "<b>x</b>" in the message
    // would be drawn as markup.
    box->setTextFormat(Qt::PlainText);
    if (!r.informativeText.isEmpty()) {
        // Qt creates the informative label in this call, so the search for it by name has to come
        // afterwards.
        box->setInformativeText(r.informativeText.shown());
        // Names from other members may be in it: plain text, as the message.
        for (QLabel *label : box->findChildren<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
            label->setTextFormat(Qt::PlainText);
    }
    // A request with no default title still gets a readable button: its Default answer is shown as
    // "OK".
    const TQText defaultTitle = r.defaultButton.isEmpty() ? TQText(QStringLiteral("OK")) : r.defaultButton;
    // The role lets the platform style place the button; it does not decide the answer, which
    // comes from the property set below.
    const auto roleOf = [&](TQAlertAnswer answer) {
        switch (r.roleOf(answer)) {
        case TQAlertRequest::Reject:
            return QMessageBox::RejectRole;
        case TQAlertRequest::Destructive:
            return QMessageBox::DestructiveRole;
        default:
            return QMessageBox::AcceptRole;
        }
    };
    // The look-up below dereferences its match without testing for the end, so each answer that
    // answers() can return needs an entry here.
    const std::pair<TQAlertAnswer, TQText> titles[] = {{TQAlertAnswer::Default, defaultTitle},
                                                        {TQAlertAnswer::Alternate, r.alternateButton},
                                                        {TQAlertAnswer::Other, r.otherButton}};
    const auto returnAnswer = r.returnAnswer();
    const auto backOut = r.backOutAnswer();
    for (const TQAlertAnswer answer : r.answers()) {
        const TQText title = std::find_if(std::begin(titles), std::end(titles),
                                           [answer](const auto &t) { return t.first == answer; })->second;
        QPushButton *button = box->addButton(title.shown(), roleOf(answer));
        // Must be set on every button: a missing property would read as 0 in answerOf and pass for
        // whichever answer has that value.
        button->setProperty(answerProperty, tqValue(answer));
        if (returnAnswer == answer)
            box->setDefaultButton(button);
        // Escape and the close box press the button that backs out; with
        // none the alert stays until a button is pressed.
        if (backOut == answer)
            box->setEscapeButton(button);
    }
    // With no answer that backs out, Default is stored, so answerOf finds a number even when no
    // button was clicked.
    box->setProperty(backOutProperty, backOut ? tqValue(*backOut) : tqValue(TQAlertAnswer::Default));
    return box;
}

// Escape normally arrives as a click on the escape button; the box's own property serves when
// clickedButton is null. For the resend alert, pressing "いいえ" reads Alternate from the button, and
// chatResendQuestion returns Alternate.
TQAlertAnswer TQQtFrontEnd::answerOf(const QMessageBox &box)
{
    const QAbstractButton *clicked = box.clickedButton();
    return tqFromValue<TQAlertAnswer>(clicked ? clicked->property(answerProperty).toInt()
                                              : box.property(backOutProperty).toInt());
}

TQAlertAnswer TQQtFrontEnd::alert(const TQAlertRequest &request)
{
    // Logged before the hand-over, so the request is on record even when the closing answer
    // replaces the box.
    TQLog::info(TQHeadlessFrontEnd::describe(request));
    return blocking(
        [&] {
            // The box is deleted when the lambda ends, after answerOf has read it; a parented box
            // left alone would stay until its parent is destroyed.
            std::unique_ptr<QMessageBox> box(makeAlert(request, dialogParent()));
            box->exec();
            return answerOf(*box);
        },
        [&] { return TQFrontEnd::closing()->alert(request); });
}

void TQQtFrontEnd::setBadgeText(const QString &text)
{
    queued([mainWindow = m_mainWindow, text] {
        if (mainWindow)
            mainWindow->setBadgeText(text);
        // Docks that follow the launcher-entry signal show the count on the
        // icon. A signal is only sent, never waited for.
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/com/velmora/Velmora"),
                                                         QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                         QStringLiteral("Update"));
        // Text that is not a whole number gives 0: "3" shows a count of 3, while "" or "99+" gives
        // 0 and hides the count. The main window receives the text unchanged.
        const qint64 count = text.toLongLong();
        signal << QStringLiteral("application://com.velmora.Velmora.desktop")
               << QVariantMap{{QStringLiteral("count"), count}, {QStringLiteral("count-visible"), count > 0}};
        QDBusConnection::sessionBus().send(signal);
    });
}

void TQQtFrontEnd::setProgressMessage(const QString &text)
{
    queued([splash = m_splash, text] {
        // Callers pass the source text; it is translated here, when it is about to be shown.
        if (splash)
            splash->setProgressMessage(TQTranslation::core(text));
    });
}

void TQQtFrontEnd::closeSplash()
{
    // For a moment neither window is visible. That does not end the run, because
    // TQWindowApplication turns off quitting on the last window closed. Each pointer is tested
    // alone, so the main window appears even if the splash is already gone.
    queued([splash = m_splash, mainWindow = m_mainWindow] {
        if (splash)
            splash->close();
        if (mainWindow) {
            mainWindow->show();
            mainWindow->raise();
            mainWindow->activateWindow();
        }
    });
}

TQWindowAnswer TQQtFrontEnd::clientSoftStartUp(int &notConfirmThisMessage)
{
    return blocking(
        [&] {
            TQClientSoftStartUpWindowController window(dialogParent());
            const TQWindowAnswer answer = window.runModal();
            // Copied whatever the answer, unlike the other start-up windows' values, so the user's
            // choice about this message counts even when the window is not answered with Ok.
            notConfirmThisMessage = window.notConfirmThisMessage();
            return answer;
        },
        [&] { return TQFrontEnd::closing()->clientSoftStartUp(notConfirmThisMessage); });
}

TQWindowAnswer TQQtFrontEnd::accountSettingOnFirstStartUp(QString &userName)
{
    return blocking(
        [&] {
            TQAccountSettingWindowController window(TQAccountSettingWindowController::FirstStartUp, userName, 0,
                                                    dialogParent());
            const TQWindowAnswer answer = window.runModal();
            // On any other answer the name the caller passed in stays as it was.
            if (answer == TQWindowAnswer::Ok)
                userName = window.userName();
            return answer;
        },
        [&] { return TQFrontEnd::closing()->accountSettingOnFirstStartUp(userName); });
}

void TQQtFrontEnd::mainWindowInitialize()
{
    // A caller on another thread gets control back before initialize has run, and nothing reports
    // when it is done.
    queued([mainWindow = m_mainWindow] {
        if (mainWindow)
            mainWindow->initialize();
    });
}

TQWindowAnswer TQQtFrontEnd::softwareUpdate(const TQVersionCheckData &record)
{
    return blocking(
        [&] {
            TQSoftwareUpdateWindowController window(dialogParent());
            window.setVersionCheckData(record);
            return window.runModal();
        },
        [&] { return TQFrontEnd::closing()->softwareUpdate(record); });
}

void TQQtFrontEnd::refreshToolBar()
{
    queued([mainWindow = m_mainWindow] {
        if (mainWindow)
            mainWindow->refreshToolBar();
    });
}

void TQQtFrontEnd::changeConnectButtonCaption(const QString &title, const QString &toolTip)
{
    queued([mainWindow = m_mainWindow, title, toolTip] {
        if (mainWindow)
            mainWindow->changeConnectButtonCaption(title, toolTip);
    });
}

void TQQtFrontEnd::changeConnectButtonImage(const QString &imageName)
{
    queued([mainWindow = m_mainWindow, imageName] {
        if (mainWindow)
            mainWindow->changeConnectButtonImage(imageName);
    });
}

double TQQtFrontEnd::connectButtonTextWidth(const QString &text)
{
    return blocking(
        [&] {
            // A copy of the application font is resized to 11 points, so the application's own
            // font stays unchanged. The result is in Qt's logical pixels.
            QFont font = QApplication::font();
            font.setPointSizeF(11);
            return QFontMetricsF(font).horizontalAdvance(text);
        },
        [&] { return TQFrontEnd::closing()->connectButtonTextWidth(text); });
}

void TQQtFrontEnd::cutOffWindowShown(TQConnectCutOffControllerWindowController *controller)
{
    // Waits only until the window is up, not until it closes: show returns at once. The window
    // reads the controller from then on, so the controller must live until cutOffWindowClosed.
    blocking(
        [&] {
            auto *window = new TQConnectCutOffWindow(controller, dialogParent());
            // One window per controller: inserting under a key already present replaces the entry,
            // and the earlier window could no longer be reached through the table. Pair each shown
            // with a closed.
            m_cutOff.insert(controller, window);
            window->show();
            window->raise();
        },
        [&] { TQFrontEnd::closing()->cutOffWindowShown(controller); });
}

void TQQtFrontEnd::cutOffWindowChanged(TQConnectCutOffControllerWindowController *controller)
{
    blocking(
        [&] {
            // Null both for a controller never shown and for a window already destroyed, for
            // example with its parent; either way there is nothing to refresh.
            if (auto window = m_cutOff.value(controller))
                window->refresh();
        },
        [&] { TQFrontEnd::closing()->cutOffWindowChanged(controller); });
}

void TQQtFrontEnd::cutOffWindowClosed(TQConnectCutOffControllerWindowController *controller)
{
    // The window must not outlive the controller it reads: when the close
    // cannot wait for the GUI thread, the window still goes there, named
    // by the controller's address only.
    blocking([&] { forgetCutOffWindow(controller); },
             [&] {
                 // By the time this runs the controller may be gone, so the pointer serves only as
                 // a hash key and must never be dereferenced.
                 queued([self = QPointer<TQQtFrontEnd>(this), controller] {
                     if (self)
                         self->forgetCutOffWindow(controller);
                 });
             });
}

// take removes the entry before the window is deleted, so a second call, or one after
// closeCutOffWindows, finds nothing and does nothing. GUI thread only.
void TQQtFrontEnd::forgetCutOffWindow(TQConnectCutOffControllerWindowController *controller)
{
    if (auto window = m_cutOff.take(controller))
        delete window.data();
}

void TQQtFrontEnd::closeCutOffWindows()
{
    // as_const keeps the loop from detaching the implicitly shared hash. An entry whose window is
    // already gone is null, and deleting it does nothing.
    for (const auto &w : std::as_const(m_cutOff))
        delete w.data();
    m_cutOff.clear();
}

// Returns null when the controller has no window or the window was destroyed. The table still
// manages the window, so the caller must not delete it.
TQConnectCutOffWindow *TQQtFrontEnd::cutOffWindow(TQConnectCutOffControllerWindowController *controller) const
{
    return m_cutOff.value(controller);
}

TQWindowAnswer TQQtFrontEnd::formattingWindow(const std::function<TQWindowAnswer()> &formatJob)
{
    // The job is passed on by reference, without a copy, because the caller waits until the
    // window's run has returned its answer.
    return blocking(
        [&] {
            TQFormattingWindowController window(dialogParent());
            return window.run(formatJob);
        },
        [&] { return TQFrontEnd::closing()->formattingWindow(formatJob); });
}

TQWindowAnswer TQQtFrontEnd::freeSpaceConfirmWindow(const TQFreeSpaceFigures &figures)
{
    return blocking(
        [&] {
            TQFreeSpaceConfirmWindowController window(figures, dialogParent());
            return window.runModal();
        },
        [&] { return TQFrontEnd::closing()->freeSpaceConfirmWindow(figures); });
}

void TQQtFrontEnd::reloadBox()
{
    queued([mainWindow = m_mainWindow] {
        // Only the first pane is reloaded. The list is tested when the work runs, because first()
        // on an empty list is not allowed.
        if (mainWindow && !mainWindow->panes().isEmpty())
            mainWindow->panes().first()->reloadBox();
    });
}

void TQQtFrontEnd::terminateApplication()
{
    // m_terminate is read through self when the work runs, not copied now, so the latest
    // setTerminate counts, and a front end already destroyed quits nothing.
    queued([self = QPointer<TQQtFrontEnd>(this)] {
        if (self && self->m_terminate)
            self->m_terminate();
    });
}

TQWindowAnswer TQQtFrontEnd::processingWindow(const std::function<void()> &work)
{
    return blocking(
        [&] {
            TQProcessingWindow window(dialogParent());
            return window.run(work);
        },
        [&] { return TQFrontEnd::closing()->processingWindow(work); });
}
