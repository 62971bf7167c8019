#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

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
// Core code never calls a window directly: it asks the current front end.
// When a front end says it needs the main thread, every call made from a
// background thread is run on the main thread while the caller waits
// (TQMainThread::run), so a background thread blocks until the user answers.

struct TQAlertRequest
{
    enum Style { Warning = 0, Informational = 1, Critical = 2 };

    int style = Informational;
    QString title;
    QString message;
    QString defaultButton;   // empty: the platform's "OK"
    QString alternateButton; // empty: no such button
    QString otherButton;     // empty: no such button
    QString informativeText;
};

class TQFrontEnd
{
public:
    virtual ~TQFrontEnd();

    // True when the calls must run on the main thread (real windows).
    virtual bool needsMainThread() const { return false; }

    // A modal alert. Answers 1 for the default button, 0 for the alternate
    // button, -1 for the other button.
    virtual int alert(const TQAlertRequest &request) = 0;

    // --- chat store (members/chatmsgmanager) ---
    // Makes the message window of a conversation with these members (the
    // sender last), showing today's messages; not shown yet. The front end
    // keeps ownership. nullptr: no windows here (the headless default).
    virtual TQChatWindowController *newChatWindow(const QList<std::shared_ptr<TQMemberInfo>> &members,
                                                  const QString &chatKey);
    // The number on the application icon; the empty text clears it.
    virtual void setBadgeText(const QString &text);
    // --- end chat store ---

    // --- start-up, monitors, connection procedure, disk format (runtime, network, boxes) ---
    // Each window answers as a modal window does: 0 OK, 1 cancel or closed
    // (the format window: 0 formatted, 4 failed, 1 closed). The headless
    // defaults log what the window would show and answer as a user who
    // closes it would, except where noted.

    // The splash window's progress text.
    virtual void setProgressMessage(const QString &text);
    // The splash window closes and the main window comes to the front.
    virtual void closeSplash();
    // The client-start notice; notConfirmThisMessage is 1 when "do not show
    // again" was ticked. Headless: 0 (OK), box not ticked.
    virtual int clientSoftStartUp(int &notConfirmThisMessage);
    // The first-start account window, filled with userName.
    virtual int accountSettingOnFirstStartUp(QString &userName);
    // The first-start network window (server software).
    virtual int networkSettingOnFirstStartUp(QString &mynetSsid, QString &mynetPassword);
    // The network property dialog: the pass phrase of a network being joined.
    virtual int networkProperty(const TQSsidInfo &ssidInfo, QString &password);
    // The network target selection dialog, given the saved own network.
    // On 0: the target's name, pass phrase, record (mode 3) and mode.
    virtual int networkSettingTargetSelection(QString &networkName, QString &password,
                                              std::shared_ptr<TQSsidInfo> &ssidInfo,
                                              int &connectionMode);
    // The main window sets itself up (end of the start-up).
    virtual void mainWindowInitialize();
    // The application's help and the network explanation window.
    virtual void openHelpAndAboutNetwork();
    // The software update window for a newer version.
    virtual int softwareUpdate(const TQVersionCheckData &record);
    // The toolbar and the connection button show the current state again.
    virtual void refreshToolBar();
    // The connection button: title (already fitted), tooltip, image name.
    virtual void changeConnectButtonCaption(const QString &title, const QString &toolTip);
    virtual void changeConnectButtonImage(const QString &imageName);
    // The width of a text in the connection button's font (the system font
    // at 11 points), in points. Headless: an estimate from the characters.
    virtual double connectButtonTextWidth(const QString &text);
    // The cut-off progress window: shown in front, changed (title,
    // message, cancel button), closed. The window reads the controller's
    // state; its Cancel button calls cancelClicked().
    virtual void cutOffWindowShown(TQConnectCutOffControllerWindowController *window);
    virtual void cutOffWindowChanged(TQConnectCutOffControllerWindowController *window);
    virtual void cutOffWindowClosed(TQConnectCutOffControllerWindowController *window);
    // The format window, run modally while formatJob runs on a background
    // thread; the job's answer ends the modal run. Headless: runs the job
    // and answers its result.
    virtual int formattingWindow(const std::function<int()> &formatJob);
    // The free-space window with its figures.
    virtual int freeSpaceConfirmWindow(const TQFreeSpaceFigures &figures);
    // The first explorer pane reloads its boxes.
    virtual void reloadBox();
    // The application is asked to terminate (after finish).
    virtual void terminateApplication();
    // The busy window, run modally while work runs on a background thread;
    // it closes when the work has ended. Headless: runs the work.
    virtual int processingWindow(const std::function<void()> &work);
    // --- end start-up, monitors, connection procedure, disk format ---

    // The front end in use; the headless one until another is installed.
    static TQFrontEnd *instance();
    // Installs a front end (not owned) or, with nullptr, the headless one.
    static void setInstance(TQFrontEnd *frontEnd);
};

// Logs every request at level info and answers with the default.
class TQHeadlessFrontEnd : public TQFrontEnd
{
public:
    int alert(const TQAlertRequest &request) override;

    static QString describe(const TQAlertRequest &request);
};
