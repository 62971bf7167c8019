// The file commands of a pane, its clipboard, its drops and its box bar
// commands.
#include "ui/explorer/explorerview.h"

#include "boxes/boxmanager.h"
#include "boxes/fileoperationmanager.h"
#include "boxes/scratchfolder.h"
#include "core/alert.h"
#include "core/deviceinfo.h"
#include "core/globaldata.h"
#include "ui/boxes/boxdeletion.h"
#include "ui/boxes/boxdialogs.h"
#include "ui/boxes/getinfowindow.h"
#include "ui/copy/copywindow.h"
#include "ui/explorer/appchooser.h"
#include "ui/explorer/boxbarmodel.h"
#include "ui/explorer/explorerclipboard.h"
#include "ui/explorer/explorerviews.h"
#include "ui/explorer/fileitemmodel.h"
#include "core/tasks.h"
#include "ui/explorer/openeddocuments.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <functional>

namespace {
// Takes both kinds of separator and skips empty parts at the end, so /a/b/ and \a\b both give b.
QString lastComponent(const QString &path)
{
    const QString p = QString(path).replace(u'\\', u'/');
    return p.section(u'/', -1, -1, QString::SectionSkipEmpty);
}

// /a/b gives /a, while /a and a bare name both give /. A slash at the end counts as the separator,
// so /a/b/ gives /a/b; pass paths without one.
QString parentFolder(const QString &path)
{
    const QString p = QString(path).replace(u'\\', u'/');
    const qsizetype slash = p.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : p.left(slash);
}
} // namespace

// Runs work as the pane's single background command and hands its answer to done. Nothing here
// refuses a second command: callers must test fileCommandRunning first, or the running task's
// handle is overwritten. The callers let work capture plain values only and leave whatever touches
// the pane to done.
template <typename Work, typename Done>
void TQExplorerViewController::runFileCommand(Work work, Done done)
{
    // One at a time per pane: the next waits until this one has answered
    // (its menu entries are off meanwhile).
    m_fileCommand = TQTasks::run(this, std::move(work), [this, done = std::move(done)](auto &&...answer) mutable {
        // The finished task is let go before done runs, because done may open a window that stays
        // up for long, and the pane's commands should be available again by then.
        m_fileCommand = TQTask();
        showState();
        Q_EMIT fileCommandChanged();
        // The pack is empty when work returns nothing, as in moveToTrush, and otherwise holds its
        // result.
        done(std::forward<decltype(answer)>(answer)...);
    });
    showState();
    Q_EMIT fileCommandChanged();
}

// Tells whether opening the item means entering a folder. Whatever the answer, target is left with
// a path to use: the item's own, or for a local alias the place it points to. For a member's item
// the listing's own folder flag decides, since its path means nothing to this disk.
bool TQExplorerViewController::isFolderTarget(const TQFileSystemItemPtr &item, QString &target) const
{
    target = item->fullPath();
    if (isRemote())
        return item->isDir();
    // On this computer the disk decides, through aliases.
    if (TQFileOperationManager::isAlias(target))
        if (const auto dest = TQFileOperationManager::destinationPath(target))
            target = QDir::isAbsolutePath(*dest) ? *dest : QFileInfo(target).absolutePath() + u'/' + *dest;
    return QFileInfo(target).isDir();
}

// Copies a member's item into a scratch folder of its own and returns the local path. An empty
// result means that no folder could be made or that the file did not arrive; callers stop there.
QString TQExplorerViewController::fetchForOpening(const TQFileSystemItemPtr &item)
{
    // A folder of the private scratch area per fetch, removed at the end.
    const QString scratch = TQScratchFolder::path();
    if (scratch.isEmpty())
        return {};
    QString folder;
    // mkdir fails on a name already taken, so two fetches never share a folder. A retry takes the
    // current time again and adds -1, -2 and so on, giving up after 100 attempts.
    for (int i = 0; i < 100 && folder.isEmpty(); ++i) {
        const QString name = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"))
                             + (i ? QStringLiteral("-%1").arg(i) : QString());
        if (QDir(scratch).mkdir(name))
            folder = scratch + u'/' + name;
    }
    if (folder.isEmpty())
        return {};
    // Registered before the copy starts, so a folder left by a failed or partial copy is known for
    // removal too.
    TQGlobalData::sharedManager()->addDlFile(folder);
    TQCopyingWindowController::copyFilesFromPathList({item}, memberIp(), folder, QString(), false, window());
    // The copy's own result is not consulted; whether the file exists decides.
    const QString local = folder + u'/' + item->relativePath();
    if (!QFileInfo::exists(local))
        return {};
    // What the application saves is offered back to the member.
    TQOpenedDocuments::instance()->track(item, accountName(), local, folder);
    return local;
}

void TQExplorerViewController::runChooser(const QString &file)
{
    TQApplicationChooser chooser(file, window());
    if (chooser.runModal() == TQWindowAnswer::Ok)
        chooser.openWithChosen();
}

// Enters a folder in the pane, or passes a file to the desktop's default application, with a
// member's file fetched first. Only when the desktop cannot open it is the user asked for an
// application.
void TQExplorerViewController::open()
{
    const TQFileSystemItemPtr item = selectedFileInfo();
    if (m_disable || !item)
        return;
    QString target;
    if (isFolderTarget(item, target)) {
        openDir(target);
        return;
    }
    QString file = item->fullPath();
    if (isRemote()) {
        file = fetchForOpening(item);
        if (file.isEmpty())
            return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(isRemote() ? file : target))) {
        // The member's file is already here, so the chooser gets that copy; going through
        // openByApplication would fetch it a second time.
        if (isRemote())
            runChooser(file);
        else
            openByApplication();
    }
}

void TQExplorerViewController::openByApplication()
{
    const TQFileSystemItemPtr item = selectedFileInfo();
    if (m_disable || !item)
        return;
    QString target;
    // A folder needs no application: open repeats this test and shows it in the pane.
    if (isFolderTarget(item, target)) {
        open();
        return;
    }
    QString file = isRemote() ? fetchForOpening(item) : target;
    if (!file.isEmpty())
        runChooser(file);
}

void TQExplorerViewController::getInfo()
{
    const TQFileSystemItemPtr item = selectedFileInfo();
    if (!item || fileCommandRunning())
        return;
    // The desktop's file manager cannot reach a member's path, so our own window is used straight
    // away.
    if (isRemote()) {
        TQGetInfoWindowController info(item, memberIp(), window());
        info.exec();
        return;
    }
    // The desktop's file manager shows its own window; without one
    // answering, ours does. The bus may take its time to answer.
    const QString url = QUrl::fromLocalFile(item->fullPath()).toString();
    runFileCommand(
        [url] {
            QDBusMessage call = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
                QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItemProperties"));
            call << QStringList{url} << QString();
            // An error reply, or none within 3000 ms, counts as not shown and leads to our own
            // window.
            return QDBusConnection::sessionBus().call(call, QDBus::Block, 3000).type() == QDBusMessage::ReplyMessage;
        },
        [this, item](bool shown) {
            if (shown)
                return;
            // The item was captured when the command began, so the window describes it even if the
            // selection has changed during the wait.
            TQGetInfoWindowController info(item, QString(), window());
            info.exec();
        });
}

void TQExplorerViewController::createFolder()
{
    if (m_disable || m_currentDir.isEmpty() || fileCommandRunning())
        return;
    // Folder and address are fixed now, because the pane may show another folder by the time the
    // answer comes.
    const QString folder = m_currentDir;
    const QString path = TQFileOperationManager::joinPath(folder, tr("名称未設定フォルダ"));
    const QString ip = memberIp();
    runFileCommand([path, ip] { return TQFileOperationManager::makeDirectory(path, true, false, ip); },
                   [this, folder, ip](const TQFileSystemItemPtr &made) {
                       if (!made)
                           return;
                       // A pane that has gone elsewhere meanwhile meets the
                       // folder when it comes back.
                       if (folder == m_currentDir)
                           m_model->appendChild(m_model->root(), made);
                       // Sent even if this pane has moved on, since another pane may still be
                       // showing the folder.
                       foldersChanged(ip, {folder});
                   });
}

void TQExplorerViewController::createAlias()
{
    const TQFileSystemItemPtr item = selectedFileInfo();
    if (m_disable || !item || fileCommandRunning())
        return;
    const QString path = item->fullPath();
    const QString folder = m_currentDir;
    const QString ip = memberIp();
    runFileCommand([path, folder, ip] { return bool(TQFileOperationManager::makeAlias(path, folder, ip)); },
                   [this, folder, ip](bool made) {
                       if (!made)
                           return;
                       // The answer says only whether the alias was made and brings no item to
                       // append, so the folder is read again.
                       reloadFileSystem();
                       foldersChanged(ip, {folder});
                   });
}

void TQExplorerViewController::beginRename()
{
    const TQFileSystemItemPtr item = selectedFileInfo();
    if (m_disable || !item || fileCommandRunning())
        return;
    // The model answers in its own indexes while the views work on the sorted ones, so the index
    // has to be mapped. An item no longer in the model gives an invalid index, and no editor
    // opens.
    const QModelIndex index = m_sort->mapFromSource(m_model->indexOf(item));
    if (!index.isValid())
        return;
    QAbstractItemView *view = isListViewMode() ? static_cast<QAbstractItemView *>(m_list) : m_icons;
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->edit(index);
}

void TQExplorerViewController::endPathEditing(const QString &name)
{
    endPathEditing(name, selectedFileInfo());
}

// Renames the item within its own folder. An empty name, or one equal to the present last
// component, ends the edit without a command: entering a.txt for /box/a.txt does nothing.
void TQExplorerViewController::endPathEditing(const QString &name, const TQFileSystemItemPtr &item)
{
    if (!item || name.isEmpty() || name == lastComponent(item->fullPath()) || fileCommandRunning())
        return;
    const QString from = item->fullPath();
    const QString folder = parentFolder(from);
    const QString to = TQFileOperationManager::joinPath(folder, name);
    const QString ip = memberIp();
    // shownRow is worked out as the command starts. It is true for a row directly in the shown
    // folder and false for one inside an expanded subfolder.
    runFileCommand([from, to, ip] { return bool(TQFileOperationManager::renameFile(from, to, ip)); },
                   [this, folder, ip, name, shownRow = item->parent() == m_model->root()](bool renamed) {
                       if (!renamed)
                           return;
                       if (shownRow)
                           m_renamedTo = name;
                       // The new name has to be in m_renamedTo before this reload begins.
                       reloadFileSystem();
                       foldersChanged(ip, {folder});
                   });
}

void TQExplorerViewController::moveToTrush()
{
    // Taken before the question and used after it, so what gets deleted is exactly what the
    // question named or counted, whatever is selected by then.
    const TQFileSystemItemList items = selectedFileList();
    if (m_disable || items.isEmpty() || fileCommandRunning())
        return;
    const QString question = items.size() == 1
                                 ? tr("\"%1\"を削除してもよろしいですか？").arg(items.first()->relativePath())
                                 : tr("%1 個の項目を削除してもよろしいですか？").arg(items.size());
    TQAlertRequest ask;
    ask.style = TQAlertRequest::Informational;
    ask.title = tr("データの削除");
    ask.message = question;
    ask.informativeText = tr("この項目はすぐに削除されます。この操作は取り消せません。");
    // Cancel is the default button, so pressing Enter without reading deletes nothing.
    ask.defaultButton = tr("キャンセル");
    ask.defaultRole = TQAlertRequest::Reject;
    ask.alternateButton = tr("削除");
    ask.alternateRole = TQAlertRequest::Destructive;
    // Tested a second time because another command may have started while the question was open.
    if (TQAlert::ask(ask) != TQAlertAnswer::Alternate || fileCommandRunning())
        return;
    const QString ip = memberIp();
    QStringList folders;
    // Items picked in expanded subfolders can have different parents, and each parent is listed
    // once: /box/a, /box/b and /box/c/d give /box and /box/c.
    for (const auto &item : items)
        if (!folders.contains(parentFolder(item->fullPath())))
            folders << parentFolder(item->fullPath());
    runFileCommand([items, ip] { TQFileOperationManager::removeFiles(items, ip); },
                   [this, ip, folders] {
                       reloadFileSystem();
                       foldersChanged(ip, folders);
                   });
}

// Builds the data for a drag. Local items carry their file URLs from the start; for a member's
// items a callback does the copying when the drop target asks for files.
QMimeData *TQExplorerViewController::mimeDataFor(const TQFileSystemItemList &items) const
{
    if (!isRemote())
        return TQExplorerClipboard::mimeData(items, true);
    // The data can outlive the pane. Through the guarded pointer the callback notices that and
    // returns no paths instead of using a destroyed pane.
    const QPointer<TQExplorerViewController> self(const_cast<TQExplorerViewController *>(this));
    const QString ip = memberIp();
    return new TQPromisedFilesMimeData(items, [self, ip](const TQFileSystemItemList &list) {
        QStringList paths;
        if (!self)
            return paths;
        const QString scratch = TQScratchFolder::path();
        const QString folder = scratch + u'/' + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
        if (scratch.isEmpty() || !QDir().mkdir(folder))
            return paths;
        TQGlobalData::sharedManager()->addDlFile(folder);
        TQCopyingWindowController::copyFilesFromPathList(list, ip, folder, QString(), false, self->window());
        // Only what arrived is offered, so a copy that stopped halfway gives the target a shorter
        // list rather than paths to missing files.
        for (const auto &item : list)
            if (QFileInfo::exists(folder + u'/' + item->relativePath()))
                paths << folder + u'/' + item->relativePath();
        return paths;
    });
}

void TQExplorerViewController::doCopy()
{
    const TQFileSystemItemList items = selectedFileList();
    if (items.isEmpty())
        return;
    // Records alone for a member's items: no file manager can take them.
    QApplication::clipboard()->setMimeData(TQExplorerClipboard::mimeData(items, !isRemote()));
}

void TQExplorerViewController::doCut()
{
    const TQFileSystemItemList items = selectedFileList();
    if (m_disable || items.isEmpty())
        return;
    // Nothing is moved yet; the cut mark only makes a later paste a move instead of a copy.
    QApplication::clipboard()->setMimeData(TQExplorerClipboard::mimeData(items, !isRemote(), true));
}

void TQExplorerViewController::paste()
{
    const QMimeData *clip = QApplication::clipboard()->mimeData();
    if (!clip)
        return;
    // The clipboard may change while the copy window runs: a copy of it.
    QMimeData mime;
    // Every format is taken along, because the cut marks, the records and the file URLs are each
    // looked up under their own type.
    for (const QString &f : clip->formats())
        mime.setData(f, clip->data(f));
    const bool cut = TQExplorerClipboard::isCut(&mime);
    // Cut items move once; then they are gone from where the clipboard
    // names them, so it is emptied, as file managers do.
    if (doPaste(&mime, m_currentDir, cut) && cut)
        QApplication::clipboard()->clear();
}

void TQExplorerViewController::refreshPanesOf(const QString &sourceIp, const QString &toDir)
{
    // The source's panes all (a move took items away wherever they were
    // shown), the target's where they show the folder that received.
    reloadFileSystem();
    // An empty folder list addresses all panes of that computer, whichever folder they show.
    foldersChanged(sourceIp, {});
    // When source and target are the same computer, the call above has already reached the
    // target's panes.
    if (sourceIp != memberIp())
        foldersChanged(memberIp(), {toDir});
}

// Copies or moves the items in mime into toDir. False also covers the cases where nothing was
// tried: a disabled pane, no target folder or no usable items. paste relies on this to keep the
// clipboard when a move did not succeed.
bool TQExplorerViewController::doPaste(const QMimeData *mime, const QString &toDir, bool isMove)
{
    if (m_disable || toDir.isEmpty())
        return false;
    const TQFileSystemItemList items = TQExplorerClipboard::items(mime);
    if (items.isEmpty())
        return false;
    // The first item's address is used for the whole list, so the items must all come from one
    // computer.
    const QString from = items.first()->ipAddress();
    const bool ok = TQCopyingWindowController::copyFilesFromPathList(items, from, toDir, memberIp(), isMove, window());
    // Done whatever the result, since a copy that failed partway may already have changed either
    // folder.
    refreshPanesOf(from, toDir);
    return ok;
}

// An alias can be pasted only from item records of the same computer, and only when they come from
// the box shown. The first item stands for the list; the others are not looked at.
bool TQExplorerViewController::canPasteAlias() const
{
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    if (!TQExplorerClipboard::hasRecords(mime) || m_rootDir.isEmpty())
        return false;
    const auto items = TQExplorerClipboard::items(mime);
    if (items.isEmpty() || items.first()->ipAddress() != memberIp())
        return false;
    const QString root = QDir::cleanPath(m_rootDir);
    const QString first = QDir::cleanPath(items.first()->fullPath());
    // The added slash keeps out boxes whose names merely begin alike: with the root /mnt/Box,
    // /mnt/Box/a passes and /mnt/Box2/a does not. The root itself fails as well.
    return first.startsWith(root + u'/');
}

void TQExplorerViewController::pasteAsArias()
{
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    if (m_disable || !TQExplorerClipboard::hasRecords(mime) || fileCommandRunning())
        return;
    const TQFileSystemItemList items = TQExplorerClipboard::items(mime);
    if (items.isEmpty())
        return;
    const TQFileSystemItemPtr acted = selectedFileInfo();
    const TQFileSystemItemPtr up = acted ? acted->parent() : nullptr;
    // Aliases go beside the selected item: with /box/sub/x selected in an expanded subfolder they
    // land in /box/sub. Without a selection, or without a parent, they go into the folder shown.
    const QString target = up ? up->fullPath() : m_currentDir;
    QStringList paths;
    for (const auto &item : items)
        paths << item->fullPath();
    const QString ip = memberIp();
    runFileCommand(
        [paths, target, ip] {
            // Each alias is tried on its own, so one that cannot be made does not stop the rest,
            // and the folder is read again either way.
            for (const QString &path : paths)
                TQFileOperationManager::makeAlias(path, target, ip);
        },
        [this, ip, target] {
            reloadFileSystem();
            foldersChanged(ip, {target});
        });
}

int TQExplorerViewController::dropOperation(const QMimeData *mime, Qt::KeyboardModifiers modifiers) const
{
    if (m_disable || !mime)
        return TQDropRule::Refused;
    const bool records = TQExplorerClipboard::hasRecords(mime);
    if (!records && !TQExplorerClipboard::hasFiles(mime))
        return TQDropRule::Refused;
    // Bits such as the keypad's are masked off, since they would spoil the comparison with Control
    // below. Control counts only when held alone, Shift also in company: Ctrl+Shift passes false
    // for the first flag and true for the second.
    const Qt::KeyboardModifiers keys = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return TQDropRule::operation(records, records ? TQExplorerClipboard::recordCount(mime) : 0,
                                 TQExplorerClipboard::firstRecordIp(mime), memberIp(),
                                 keys == Qt::ControlModifier, keys.testFlag(Qt::ShiftModifier));
}

// Box bar commands.

void TQExplorerViewController::deleteBox(int row)
{
    // Row 0 of the own pane is the receive-only box, which can be neither deleted, renamed nor
    // published, hence the lower limit of 1 in these commands.
    if (m_kind != Own || row < 1 || row >= m_boxModel->boxes().size())
        return;
    // A copy, not a reference: the catalogue's notice refills the box bar during deleteBox, after
    // which the row may stand for another box, and the folder is still needed.
    const TQBoxInfo box = m_boxModel->boxes().at(row);
    TQAlertRequest ask;
    ask.style = TQAlertRequest::Informational;
    ask.title = tr("ボックス削除の確認");
    ask.message = TQBoxDeletion::question(box.displayName(), TQBoxDeletion::countItems(boxFolder(box)));
    ask.defaultButton = tr("キャンセル");
    ask.defaultRole = TQAlertRequest::Reject;
    ask.alternateButton = tr("OK");
    ask.alternateRole = TQAlertRequest::Destructive;
    if (TQAlert::ask(ask) != TQAlertAnswer::Alternate)
        return;
    // The catalogue entry goes first, so the box bar has left this box before its folder is
    // removed from the disk.
    TQBoxManager::sharedManager()->deleteBox(box.name());
    auto folder = TQFileSystemItem::create(boxFolder(box));
    TQFileOperationManager::removeFiles(TQFileSystemItemList{folder}, QString());
    // The box bar follows the catalogue's notice of the removal.
}

void TQExplorerViewController::renameBox(int row)
{
    if (m_kind != Own || row < 1 || row >= m_boxModel->boxes().size())
        return;
    const TQBoxInfo box = m_boxModel->boxes().at(row);
    TQBoxNameChangeWindowController dialog(box.name(), window());
    if (dialog.runModal() != TQWindowAnswer::Ok)
        return;
    // Looked up after the dialog has closed, as the device may have gone while it was open.
    const auto device = TQGlobalData::sharedManager()->deviceInfo();
    if (!device)
        return;
    const QString from = TQFileOperationManager::joinPath(device->mountPath(), box.name());
    const QString to = TQFileOperationManager::joinPath(device->mountPath(), dialog.boxName());
    // The folder is renamed before the catalogue. If the disk refuses, the catalogue keeps the old
    // name and still matches the folder.
    if (!TQFileOperationManager::renameFile(from, to, QString()))
        return;
    // The new name comes first here, the other way round from renameFile above.
    TQBoxManager::sharedManager()->renameBox(dialog.boxName(), box.name());
}

void TQExplorerViewController::publishBox(int row, bool publish)
{
    if (m_kind != Own || row < 1 || row >= m_boxModel->boxes().size())
        return;
    // The label is not touched here: the catalogue's publish notice makes the pane reload its
    // boxes.
    TQBoxManager::sharedManager()->changePublish(m_boxModel->boxes().at(row).name(), publish);
}

void TQExplorerViewController::boxOrderChanged()
{
    QStringList names;
    for (const TQBoxInfo &box : m_boxModel->boxes())
        names << box.displayName();
    TQBoxManager::sharedManager()->changeOrder(names);
}

bool TQExplorerViewController::moveBox(int a, int b)
{
    const int to = m_boxModel->moveBox(a, b);
    if (to < 0)
        return false;
    // The move reset the model, so the box has to be selected again. While m_isSkip is set,
    // setSelectedBoxInfo adds no entry to the history for it.
    m_isSkip = true;
    m_boxBar->selectionModel()->setCurrentIndex(m_boxModel->index(to), QItemSelectionModel::ClearAndSelect);
    m_isSkip = false;
    setSelectedBoxInfo(m_boxModel->boxes().at(to));
    // Comes last because the catalogue's notice reloads the box bar: by then the moved box is the
    // selected one, and applyBoxes finds it again by name.
    boxOrderChanged();
    return true;
}
