#pragma once

#include "core/kinds.h"
#include "core/text.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TQChatWindowController;
class TQMemberInfo;
class TQSsidInfo;
class TQVersionCheckData;
class TQConnectCutOffControllerWindowController;
struct TQFreeSpaceFigures;

// The seam between the core and whatever shows windows. The Qt user
// interface implements it with real windows; the headless front end (for
// --headless, the command-line tool and tests) logs what a window would show
// and answers with the default.
//
// Core code never calls a window directly: it asks the current front end
// (through onFrontEnd() and onFrontEndAndWait() of core/frontendcall.h,
// TQAlert, the chat store).
//
// Threading contract. When needsMainThread() is false (headless), every call
// runs on the caller's thread at once. When it is true (real windows), every
// call runs on the main thread, in one of two ways, marked on each call below:
//
// - [queued] A call without an answer (badge, progress text, toolbar and
//   button refresh, pane marks, a chat message's arrival). The caller hands
//   it over (TQMainThread::post) and goes on; it never waits for the main
//   thread. Queued calls run in the order they were made, and in order with
//   the blocking calls of the same thread. Their arguments are copies; a
//   queued call still waiting when the event loop has ended for good does
//   not run.
// - [blocking] A call with an answer (alerts, dialogs, the chat window the
//   store asks for) and the cut-off window calls, which hand over the
//   caller's own controller. The caller waits until the main thread has run
//   it (TQMainThread::run). While the main thread joins a thread
//   (TQMainThread::join, the one join helper) it keeps serving events, so the
//   blocking calls of every other thread are still answered, and those of
//   the thread being joined are not shown at all: they are answered at once
//   by TQFrontEnd::closing(), as a user closing the window would answer. So
//   a thread the main thread waits for can never wait for the main thread
//   in turn, and the waiting takes no CPU.
//
// A front end with windows may therefore block in a modal window on the
// main thread (its answer comes when the window closes) but must never wait
// for a background thread other than through TQMainThread::join. A join that
// stops threads (the lifecycle's finish) runs after the event loop has ended,
// not from inside a modal window that a joined thread is waiting for.

struct TQAlertRequest
{
    enum Style { Warning = 0, Informational = 1, Critical = 2 };
    // What a button does. Escape, the close box and the window manager's
    // close press the one that backs out (Reject); Return never presses a
    // destructive one. Decided by role, never by the button's title, which
    // differs in every language.
    enum Role { Accept = 0, Reject = 1, Destructive = 2 };

    // Each text is a source text with its values; the front end shows it
    // in the user's language (TQText::shown).
    int style = Informational;
    TQText title;
    TQText message;
    TQText defaultButton;   // empty: the platform's "OK"
    TQText alternateButton; // empty: no such button
    TQText otherButton;     // empty: no such button
    TQText informativeText;
    Role defaultRole = Accept;
    Role alternateRole = Reject;
    Role otherRole = Reject;

    // The answers of the buttons shown, in the order default, alternate, other.
    QList<TQAlertAnswer> answers() const;
    Role roleOf(TQAlertAnswer answer) const;
    // The answer that backs out: the first Reject button in the order
    // other, alternate, default; with none, the only button when there is
    // one; else nothing (the alert cannot be closed but by a button).
    std::optional<TQAlertAnswer> backOutAnswer() const;
    // The button Return presses: the default button unless it is
    // destructive, then the one that backs out.
    std::optional<TQAlertAnswer> returnAnswer() const;
};

class TQFrontEnd
{
public:
    virtual ~TQFrontEnd();

    // True when the calls must run on the main thread (real windows).
    virtual bool needsMainThread() const { return false; }

    // [blocking] A modal alert. Answers the button that closed it.
    virtual TQAlertAnswer alert(const TQAlertRequest &request) = 0;

    // --- chat store (members/chatmsgmanager) ---
    // [blocking, from the queued arrival of a message: already on the main
    // thread] Makes the message window of a conversation with these members (the
    // sender last), showing today's messages; not shown yet. The front end
    // keeps ownership. nullptr: no windows here (the headless default).
    virtual TQChatWindowController *newChatWindow(const QList<std::shared_ptr<TQMemberInfo>> &members,
                                                  const QString &chatKey);
    // [queued] The number on the application icon; the empty text clears it.
    virtual void setBadgeText(const QString &text);
    // --- end chat store ---

    // --- message sending (members/chatsender) ---
    // [blocking] A message did not reach these members (their names, in
    // the order of the conversation), asked as an alert: the default button
    // ("はい") sends it to them again, the alternate ("いいえ") gives up. The
    // default answers the alternate: with nobody to ask, sending again
    // unasked would repeat the wait for ever.
    virtual TQAlertAnswer chatResendQuestion(const QStringList &memberNames);
    // The text of that question, as the alert shows it.
    static TQText chatResendText(const QStringList &memberNames);
    // --- end message sending ---

    // --- start-up, monitors, connection procedure, disk format (runtime, network, boxes) ---
    // Each window answers as a modal window does: Ok, or Cancel when it was
    // cancelled or closed (the format window: Ok formatted, Failed, Cancel
    // closed). The headless
    // defaults log what the window would show and answer as a user who
    // closes it would, except where noted.

    // [queued] The splash window's progress text.
    virtual void setProgressMessage(const QString &text);
    // [queued] What is missing for the start-up and what to do about it, in
    // plain words, said just before the start-up's own alert. A window
    // needs no more than the alert; a terminal user gets the cause first.
    virtual void startupProblem(const TQText &text);
    // [queued] The splash window closes and the main window comes to the front.
    virtual void closeSplash();
    // [blocking] The client-start notice; notConfirmThisMessage is 1 when "do not show
    // again" was ticked. Headless: Ok, box not ticked.
    virtual TQWindowAnswer clientSoftStartUp(int &notConfirmThisMessage);
    // [blocking] The first-start account window, filled with userName.
    virtual TQWindowAnswer accountSettingOnFirstStartUp(QString &userName);
    // [blocking] The first-start network window (server software).
    virtual TQWindowAnswer networkSettingOnFirstStartUp(QString &mynetSsid, QString &mynetPassword);
    // [blocking] The network property dialog: the pass phrase of a network being joined.
    virtual TQWindowAnswer networkProperty(const TQSsidInfo &ssidInfo, QString &password);
    // [blocking] The network target selection dialog, given the saved own network.
    // On Ok: the target's name, pass phrase, record (another network) and mode.
    virtual TQWindowAnswer networkSettingTargetSelection(QString &networkName, QString &password,
                                                         std::shared_ptr<TQSsidInfo> &ssidInfo,
                                                         TQConnectionMode &connectionMode);
    // [queued] The main window sets itself up (end of the start-up).
    virtual void mainWindowInitialize();
    // [queued] The application's help and the network explanation window.
    virtual void openHelpAndAboutNetwork();
    // [blocking] The software update window for a newer version.
    virtual TQWindowAnswer softwareUpdate(const TQVersionCheckData &record);
    // [queued] The toolbar and the connection button show the current state again.
    virtual void refreshToolBar();
    // [queued] The connection button: title (already fitted), tooltip, image name.
    virtual void changeConnectButtonCaption(const QString &title, const QString &toolTip);
    virtual void changeConnectButtonImage(const QString &imageName);
    // [blocking; called inside the queued button change above] The width
    // of a text in the connection button's font (the system font
    // at 11 points), in points. Headless: an estimate from the characters.
    virtual double connectButtonTextWidth(const QString &text);
    // [blocking: the window reads the caller's controller, which must
    // outlive the call] The cut-off progress window: shown in front, changed (title,
    // message, cancel button), closed. The window reads the controller's
    // state; its Cancel button calls cancelClicked().
    virtual void cutOffWindowShown(TQConnectCutOffControllerWindowController *window);
    virtual void cutOffWindowChanged(TQConnectCutOffControllerWindowController *window);
    virtual void cutOffWindowClosed(TQConnectCutOffControllerWindowController *window);
    // [blocking] The format window, run modally while formatJob runs on a background
    // thread; the job's answer ends the modal run. Headless: runs the job
    // and answers its result.
    virtual TQWindowAnswer formattingWindow(const std::function<TQWindowAnswer()> &formatJob);
    // [blocking] The free-space window with its figures.
    virtual TQWindowAnswer freeSpaceConfirmWindow(const TQFreeSpaceFigures &figures);
    // [queued] The first explorer pane reloads its boxes.
    virtual void reloadBox();
    // [queued] The application is asked to terminate (after finish).
    virtual void terminateApplication();
    // [blocking] The busy window, run modally while work runs on a background thread;
    // it closes when the work has ended. Headless: runs the work.
    virtual TQWindowAnswer processingWindow(const std::function<void()> &work);
    // --- end start-up, monitors, connection procedure, disk format ---

    // The front end in use; the headless one until another is installed.
    static TQFrontEnd *instance();
    // Installs a front end (not owned) or, with nullptr, the headless one.
    static void setInstance(TQFrontEnd *frontEnd);
    // The headless front end, used when none is installed.
    static TQFrontEnd *headless();
    // Answers a blocking call that the main thread dropped: as the headless
    // front end does (a user closing each window), except that the format
    // window formats nothing and answers Cancel (closed).
    static TQFrontEnd *closing();
};

// Logs every request at level info and answers with the default.
class TQHeadlessFrontEnd : public TQFrontEnd
{
public:
    TQAlertAnswer alert(const TQAlertRequest &request) override;

    static QString describe(const TQAlertRequest &request);
};
