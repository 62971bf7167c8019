#pragma once

#include "boxes/filesystemitem.h"

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

// The members' documents opened here: each is fetched into the scratch
// folder and opened by the user's application, which edits that copy. The
// copy is watched; when the application saves it, the user is offered to
// save it back to the member, over the original or beside it. Before
// anything is written the member's file is listed again: when it has
// changed since it was fetched (its size or its time), the user is asked
// again, and the member's version is never replaced without that answer.
//
// A copy with edits not yet on the member is taken off the list of copies
// removed at the end, so an end nobody asked about (a signal) leaves it in
// the scratch folder; the quit of the window names such copies in one
// question instead: save back, discard, or stay.
class TQOpenedDocuments : public QObject
{
    Q_OBJECT
public:
    static TQOpenedDocuments *instance();

    // How the edited copy reaches the member.
    enum class SaveChoice { Replace, KeepBoth, DontSave };

    struct Document
    {
        QString memberIp;
        QString memberName;
        QString memberPath;  // the member's file
        QString localPath;   // the copy the application edits
        QString folder;      // the scratch folder that holds it
        // The member's file as it was when it was fetched (its listing).
        qint64 memberSize = -1;
        std::optional<QDateTime> memberDate;
        // The copy as it was fetched or last saved back, and as last asked about.
        qint64 savedSize = -1;
        QDateTime savedTime;
        qint64 askedSize = -1;
        QDateTime askedTime;
        bool changed = false; // edits that are not on the member
        bool busy = false;    // a question or a save back is under way
        bool declined = false; // the user would not replace the member's changed file
    };

    // item (a member's file, as its listing showed it) was fetched to
    // localPath inside folder; the copy is watched from now on.
    void track(const TQFileSystemItemPtr &item, const QString &memberName, const QString &localPath,
               const QString &folder);
    QList<Document> documents() const;
    // The copies whose edits are not on their members.
    QStringList unsaved() const;

    // Saves the copy at localPath back to its member with this choice (the
    // member's file is checked first); done(true) once it is there.
    void saveBack(const QString &localPath, SaveChoice choice, std::function<void(bool)> done = {});

    // The quit's question about unsaved copies, then quit() when the quit
    // goes on: at once when there is nothing to ask. Stays without calling
    // quit() when the user stays or a save back failed.
    void beforeQuit(QWidget *window, std::function<void()> quit);
    bool quitting() const { return m_quitting; }

    // Forgets every document and stops watching (tests, the end).
    void forgetAll();

    // Called by the watcher; public for the tests that cannot wait for a
    // second file time.
    void checkCopy(const QString &localPath);

Q_SIGNALS:
    // The user's answer is known and the copy is on the member (ok) or not.
    void savedBack(const QString &localPath, bool ok);

private:
    explicit TQOpenedDocuments(QObject *parent = nullptr);
    Document *find(const QString &localPath);
    void offer(const QString &localPath);
    void upload(const QString &localPath, SaveChoice choice, std::function<void(bool)> done);
    void saveNext(QStringList left, bool allOk, QPointer<QWidget> window, std::function<void()> quit);
    void markSaved(Document &doc);
    void rewatch(const Document &doc);

    QList<Document> m_documents;
    QFileSystemWatcher m_watcher;
    QTimer m_delay;
    QStringList m_pending;
    bool m_quitting = false;
};
