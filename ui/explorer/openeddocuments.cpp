/*
 * Keeps a record of each local copy of a member's file that was opened, notices when an
 * application changes the copy, and saves it back to the member. The file watcher feeds a short
 * delay, then checkCopy compares size and time with the record and offer asks the user. saveBack
 * first lists the member's folder to detect a conflict, and upload does the copying and brings the
 * record up to date. Records are found by local path, and are looked up again after each question,
 * window or listing because the list may have changed meanwhile. beforeQuit runs the same save for
 * all changed copies, one after another, before it lets the application end.
 */
#include "ui/explorer/openeddocuments.h"

#include "boxes/fileoperationmanager.h"
#include "boxes/folderlisting.h"
#include "core/alert.h"
#include "core/globaldata.h"
#include "core/log.h"
#include "ui/copy/copywindow.h"
#include "ui/explorer/explorerview.h"

#include <QApplication>
#include <QFileInfo>
#include <QWidget>

namespace {
// "/a/b" gives "/a"; "/a", and a path without a slash, give "/".
QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString nameOf(const QString &path) { return path.section(u'/', -1, -1, QString::SectionSkipEmpty); }

// What tells one saved state of a copy from another: its size and modification time. The defaults
// stand for a file that is not there.
struct Stamp
{
    bool exists = false;
    qint64 size = -1;
    QDateTime time;
};

// Reads the disk anew at each call. A folder at that path counts as missing.
Stamp stampOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    return {true, info.size(), info.lastModified()};
}

} // namespace

TQOpenedDocuments *TQOpenedDocuments::instance()
{
    // The application object owns the instance. The QPointer turns null when that object deletes
    // it, so no dangling pointer is handed out.
    static QPointer<TQOpenedDocuments> shared;
    if (!shared)
        shared = new TQOpenedDocuments(QCoreApplication::instance());
    return shared;
}

TQOpenedDocuments::TQOpenedDocuments(QObject *parent) : QObject(parent)
{
    // An application saves in steps (a new file, then a rename over the
    // old one): the copy is looked at once the steps have settled.
    m_delay.setSingleShot(true);
    m_delay.setInterval(300);
    // The path may be the copy or its folder; a folder change puts each copy recorded in that
    // folder on the list, once. Each event starts the 300 ms anew: events at 0 and 200 ms lead to
    // one check at 500 ms.
    auto touched = [this](const QString &path) {
        for (const Document &doc : std::as_const(m_documents))
            if ((doc.localPath == path || doc.folder == path) && !m_pending.contains(doc.localPath))
                m_pending << doc.localPath;
        m_delay.start();
    };
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, touched);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, touched);
    connect(&m_delay, &QTimer::timeout, this, [this] {
        // The list is emptied before the loop, because checkCopy can put up a question and changes
        // noticed meanwhile must gather in a fresh list.
        for (const QString &path : std::exchange(m_pending, {}))
            checkCopy(path);
    });
}

// Call this when the copy is completely written: the stamp taken here is what counts as unchanged,
// so later writing by the fetch itself would look like an edit.
void TQOpenedDocuments::track(const TQFileSystemItemPtr &item, const QString &memberName, const QString &localPath,
                              const QString &folder)
{
    if (!item || localPath.isEmpty())
        return;
    // Opening the same file again fetches it again: the older copy keeps
    // its own record until it is saved back or discarded.
    Document doc;
    doc.memberIp = item->ipAddress();
    doc.memberName = memberName.isEmpty() ? item->ipAddress() : memberName;
    doc.memberPath = item->fullPath();
    doc.localPath = localPath;
    doc.folder = folder;
    // The member's size and date as fetched; saveBack compares them with a new listing to see
    // whether the member's file has changed since.
    doc.memberSize = item->fileSizeInt();
    doc.memberDate = item->modifiedDateDate();
    const Stamp now = stampOf(localPath);
    // The saved stamp tells whether the copy has edits, the asked stamp whether the user was
    // already asked about them. Both start at the fetched state.
    doc.savedSize = doc.askedSize = now.size;
    doc.savedTime = doc.askedTime = now.time;
    m_documents << doc;
    rewatch(doc);
}

QList<TQOpenedDocuments::Document> TQOpenedDocuments::documents() const { return m_documents; }

QStringList TQOpenedDocuments::unsaved() const
{
    QStringList out;
    for (const Document &doc : m_documents)
        if (doc.changed)
            out << doc.localPath;
    return out;
}

// The pointer leads into m_documents and holds only until that list changes. Do not keep it across
// a question, a window or a signal; look the path up again.
TQOpenedDocuments::Document *TQOpenedDocuments::find(const QString &localPath)
{
    for (Document &doc : m_documents)
        if (doc.localPath == localPath)
            return &doc;
    return nullptr;
}

// The watcher drops a file that is removed or replaced, so checkCopy calls this each time. The
// folder's watch reports the new file's arrival even while the file itself is not watched.
void TQOpenedDocuments::rewatch(const Document &doc)
{
    // A save by rename replaces the file the watch was on.
    if (QFileInfo::exists(doc.localPath) && !m_watcher.files().contains(doc.localPath))
        m_watcher.addPath(doc.localPath);
    if (!m_watcher.directories().contains(doc.folder))
        m_watcher.addPath(doc.folder);
}

// Drops all records and watches. A save still waiting for its listing then finds no record and
// reports false to its callback. The watcher is asked for its paths first because Qt warns when
// told to remove an empty list.
void TQOpenedDocuments::forgetAll()
{
    m_delay.stop();
    m_pending.clear();
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    m_documents.clear();
    m_quitting = false;
}

// Marks the copy as changed if it differs from the saved stamp, then asks if this state is new.
// With 100 bytes saved, a save of 120 asks; another event at 120 stays quiet; a save of 130 asks
// again.
void TQOpenedDocuments::checkCopy(const QString &localPath)
{
    Document *doc = find(localPath);
    if (!doc)
        return;
    rewatch(*doc);
    const Stamp now = stampOf(localPath);
    // Missing: the application is between the steps of its save.
    if (!now.exists || (now.size == doc->savedSize && now.time == doc->savedTime))
        return;
    if (!doc->changed) {
        doc->changed = true;
        // Kept through an end nobody was asked about, until saved back or
        // discarded.
        TQGlobalData::sharedManager()->removeDlFile(doc->folder);
        TQLog::info(QStringLiteral("opened document changed: %1 (of %2 on %3)").arg(doc->localPath, doc->memberPath, doc->memberIp));
    }
    // Asked once per save of the application, and one question at a time.
    if (doc->busy || m_quitting || (now.size == doc->askedSize && now.time == doc->askedTime))
        return;
    // Set only when the question really follows. A check turned away because the copy is busy or
    // the application is quitting leaves the old stamp, so a later check can still ask.
    doc->askedSize = now.size;
    doc->askedTime = now.time;
    offer(localPath);
}

void TQOpenedDocuments::offer(const QString &localPath)
{
    Document *doc = find(localPath);
    if (!doc)
        return;
    // While busy is set, checkCopy puts up no second question for this copy and saveBack refuses
    // it.
    doc->busy = true;
    const TQAlertAnswer answer = TQAlert::question(
        tr("書類の保存"),
        tr("\"%1\"が変更されました。メンバー「%2」に保存しますか？").arg(nameOf(doc->memberPath), doc->memberName),
        tr("置き換える"), tr("両方残す"), tr("保存しない"),
        tr("「両方残す」を選ぶと、メンバーの元の書類はそのままで、変更した書類が別の名前で保存されます。"));
    doc = find(localPath); // the list may have changed while the question was up
    if (!doc)
        return;
    // Must be cleared before saveBack, which turns a busy copy away. After "don't save" the copy
    // stays marked as changed, so beforeQuit still names it.
    doc->busy = false;
    if (answer == TQAlertAnswer::Other)
        return;
    saveBack(localPath, answer == TQAlertAnswer::Default ? SaveChoice::Replace : SaveChoice::KeepBoth);
}

// Returns before the save is over; done gets the outcome. An unknown or busy copy, or DontSave,
// calls done(false) at once, without the savedBack signal.
void TQOpenedDocuments::saveBack(const QString &localPath, SaveChoice choice, std::function<void(bool)> done)
{
    if (!done)
        done = [](bool) {};
    Document *doc = find(localPath);
    if (!doc || doc->busy || choice == SaveChoice::DontSave) {
        return done(false);
    }
    doc->busy = true;
    // The member's folder is listed again, off the window's thread: its
    // file must be the one that was fetched.
    TQFileSystemItemPtr folder = TQFileSystemItem::create(parentOf(doc->memberPath), nullptr, doc->memberIp);
    folder->setIsDir(true);
    auto *listing = new TQFolderListing(this);
    const QString name = nameOf(doc->memberPath);
    // The lambda holds the folder item, which keeps it alive until the listing has filled it.
    connect(listing, &TQFolderListing::finished, this,
            [this, listing, folder, name, localPath, choice, done](const TQFolderListResult &result,
                                                                    const TQFileSystemItem::ChildrenChange &) {
                listing->deleteLater();
                Document *doc = find(localPath);
                if (!doc)
                    return done(false);
                doc->busy = false;
                if (!result.ok()) {
                    TQAlert::error(tr("エラー"),
                                   tr("\"%1\"をメンバーに保存できませんでした。").arg(name), tr("OK"), {}, {},
                                   result.message);
                    Q_EMIT savedBack(localPath, false);
                    return done(false);
                }
                TQFileSystemItemPtr there;
                if (folder->listed() && folder->children())
                    for (const auto &child : *folder->children())
                        if (child->relativePath() == name && !child->isDir())
                            there = child;
                // Size and date must both match. If 100 bytes were fetched and the member now has
                // 120, or no file of that name, the user is asked, whatever choice the caller
                // passed.
                const bool same = there && there->fileSizeInt() == doc->memberSize
                                  && there->modifiedDateDate() == doc->memberDate;
                SaveChoice how = choice;
                if (!same) {
                    // Set again for the time of the question, so an edit saved meanwhile does not
                    // bring up another one.
                    doc->busy = true;
                    const TQAlertAnswer answer = TQAlert::question(
                        tr("書類の保存"),
                        there ? tr("\"%1\"は、開いた後にメンバー側で変更されています。").arg(name)
                              : tr("\"%1\"は、開いた後にメンバー側で削除または移動されています。").arg(name),
                        tr("両方残す"), tr("置き換える"), tr("保存しない"),
                        tr("「置き換える」を選ぶと、メンバー側の変更は失われます。"));
                    doc = find(localPath);
                    if (!doc)
                        return done(false);
                    doc->busy = false;
                    if (answer == TQAlertAnswer::Other) {
                        // Has to be set before done runs: saveNext reads it there to tell a
                        // refusal by the user from a failure.
                        doc->declined = true;
                        Q_EMIT savedBack(localPath, false);
                        return done(false);
                    }
                    // The buttons are in the other order than in offer: keeping both is the
                    // default here and replacing the alternate, so the answers map the other way
                    // round.
                    how = answer == TQAlertAnswer::Alternate ? SaveChoice::Replace : SaveChoice::KeepBoth;
                }
                upload(localPath, how, done);
            });
    listing->start(folder);
}

// Copies the file to the member's folder in a copying window and waits for it to end. If the copy
// does not finish, the stamps and the changed mark stay as they were, so the edits still count as
// unsaved.
void TQOpenedDocuments::upload(const QString &localPath, SaveChoice choice, std::function<void(bool)> done)
{
    if (!done)
        done = [](bool) {};
    Document *doc = find(localPath);
    if (!doc)
        return done(false);
    doc->busy = true;
    // Taken before the copying starts. If 120 bytes are sent and the application saves 130
    // meanwhile, the record says 120 and the next check sees an edit; a stamp taken afterwards
    // would hide it.
    const Stamp sent = stampOf(localPath);
    const QString ip = doc->memberIp;
    const QString toDir = parentOf(doc->memberPath);
    QWidget *parent = QApplication::activeWindow();
    TQCopyingWindowController window({TQFileSystemItem::create(localPath)}, QString(), toDir, ip, false, parent);
    // Settles a name clash in advance from the choice: Yes for Replace, No for KeepBoth.
    window.setClashAnswer(TQCopyClashAnswer{choice == SaveChoice::Replace ? TQCopyClashAnswer::Yes : TQCopyClashAnswer::No, true});
    const bool ok = window.exec() == TQCopyJob::Done;
    doc = find(localPath);
    if (!doc)
        return done(false);
    doc->busy = false;
    TQExplorerViewController::foldersChanged(ip, {toDir});
    if (!ok) {
        Q_EMIT savedBack(localPath, false);
        return done(false);
    }
    doc->savedSize = sent.size;
    doc->savedTime = sent.time;
    markSaved(*doc);
    // After KeepBoth the member's original is still the file that was fetched, so its recorded
    // size and date stay valid.
    if (choice == SaveChoice::Replace) {
        // What the member holds now is ours: its listing is what a later
        // save back compares with.
        doc->memberSize = sent.size;
        doc->memberDate.reset();
        // Held until the listing is back, so no new save compares with the half-known record. If
        // the listing fails the date stays empty, and the next save back asks about a conflict
        // when the member's file has a date.
        doc->busy = true;
        TQFileSystemItemPtr folder = TQFileSystemItem::create(toDir, nullptr, ip);
        folder->setIsDir(true);
        auto *listing = new TQFolderListing(this);
        const QString name = nameOf(doc->memberPath);
        connect(listing, &TQFolderListing::finished, this,
                [this, listing, folder, name, localPath](const TQFolderListResult &result, const TQFileSystemItem::ChildrenChange &) {
                    listing->deleteLater();
                    Document *doc = find(localPath);
                    if (!doc)
                        return;
                    doc->busy = false;
                    if (result.ok() && folder->listed() && folder->children())
                        for (const auto &child : *folder->children())
                            if (child->relativePath() == name && !child->isDir()) {
                                doc->memberSize = child->fileSizeInt();
                                doc->memberDate = child->modifiedDateDate();
                            }
                    // Edits made while this was under way are asked about now.
                    checkCopy(localPath);
                });
        listing->start(folder);
    }
    // Sent while the new listing may still be under way; the copy itself has already reached the
    // member.
    Q_EMIT savedBack(localPath, true);
    done(true);
}

// Puts the folder back among the fetched copies that go at the end, undoing what checkCopy did at
// the first edit. It leaves the stamps alone, so upload sets them before the call.
void TQOpenedDocuments::markSaved(Document &doc)
{
    doc.changed = false;
    TQGlobalData::sharedManager()->removeDlFile(doc.folder);
    TQGlobalData::sharedManager()->addDlFile(doc.folder);
}

// Calls quit at once when nothing is unsaved or the user gives up the changes, later when the
// saves succeed, and not at all on cancel or failure. A second call while the saves are running is
// ignored.
void TQOpenedDocuments::beforeQuit(QWidget *window, std::function<void()> quit)
{
    if (m_quitting)
        return;
    // Edits saved a moment ago and not yet looked at count too.
    for (Document &doc : m_documents) {
        const Stamp now = stampOf(doc.localPath);
        // A missing copy is not counted, as there is nothing to send. The mark is set without a
        // question of its own, because one question below covers all copies.
        if (now.exists && (now.size != doc.savedSize || now.time != doc.savedTime) && !doc.changed) {
            doc.changed = true;
            TQGlobalData::sharedManager()->removeDlFile(doc.folder);
        }
    }
    const QStringList left = unsaved();
    if (left.isEmpty()) {
        quit();
        return;
    }
    QStringList names;
    for (const Document &doc : std::as_const(m_documents))
        if (doc.changed)
            names << tr("%1（%2）").arg(nameOf(doc.memberPath), doc.memberName);
    const TQAlertAnswer answer = TQAlert::question(
        tr("終了"), tr("次の書類は変更されていますが、メンバーに保存されていません。\n%1").arg(names.join(u'\n')),
        tr("保存して終了"), tr("保存せずに終了"), tr("キャンセル"),
        tr("保存せずに終了すると、変更は失われます。"));
    if (answer == TQAlertAnswer::Other)
        return;
    if (answer == TQAlertAnswer::Alternate) {
        // The copies go with the other fetched copies at the end.
        for (Document &doc : m_documents)
            if (doc.changed)
                markSaved(doc);
        quit();
        return;
    }
    // Stops checkCopy from asking about single copies while the saves run; saveNext clears it at
    // the end.
    m_quitting = true;
    saveNext(left, true, window, std::move(quit));
}

// Saves the first path of the list and calls itself with the rest from the callback, so one save
// runs at a time. A failure does not stop the others: if the second of three fails, the third is
// still tried, but quit is not called.
void TQOpenedDocuments::saveNext(QStringList left, bool allOk, QPointer<QWidget> window, std::function<void()> quit)
{
    if (left.isEmpty()) {
        m_quitting = false;
        if (allOk) {
            quit();
            return;
        }
        TQAlert::error(tr("エラー"), tr("メンバーに保存できなかった書類があるため、終了を取り消しました。"), tr("OK"));
        return;
    }
    const QString next = left.takeFirst();
    // Clears a refusal from an earlier save, which would otherwise make a failure now look like
    // the user's answer.
    if (Document *doc = find(next))
        doc->declined = false;
    // Replace needs no further question unless saveBack finds the member's file changed or gone. A
    // copy that is busy at this moment comes back as false and so cancels the quit.
    saveBack(next, SaveChoice::Replace, [this, left, allOk, window, quit, next](bool ok) {
        // "Don't save" in a conflict is the user's answer for that copy:
        // it goes at the end with the others.
        Document *doc = find(next);
        const bool declined = !ok && doc && doc->declined;
        if (declined)
            markSaved(*doc);
        saveNext(left, allOk && (ok || declined), window, quit);
    });
}
