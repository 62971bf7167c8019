#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class TQChatWindowController;
class TQMemberInfo;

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
