// The folders the pane shows: listing, history, the view modes and sort
// order, the selection, the location bar and the figures of the status
// bar (items shown, free space).
#include "ui/explorer/explorerview.h"

#include "boxes/fileoperationmanager.h"
#include "core/deviceinfo.h"
#include "core/globaldata.h"
#include "core/memberinfo.h"
#include "core/tasks.h"
#include "members/memberfileoperations.h"
#include "members/membermanager.h"
#include "ui/controls/images.h"
#include "ui/explorer/boxbarmodel.h"
#include "ui/explorer/explorerviews.h"
#include "ui/explorer/fileitemmodel.h"
#include "ui/explorer/locationbar.h"
#include "ui/explorer/panepaths.h"
#include "ui/frontend/translation.h"

#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolButton>
#include <algorithm>
#include <functional>

// Keeps one pane's current folder, history, buttons and listing in step. openDir is the way into
// another folder: back and forward, the step to the parent and clicks in the location bar all end
// there. It records the folder left, drops a running search, gives the model a new root and emits
// statusChanged. reloadFileSystem and relist read the folder already shown again, and
// foldersChanged picks the panes that need it. Questions that may take long, who a member is and
// how much space is free, run through TQTasks behind a flag that admits one at a time. Folders are
// compared in the form TQPanePaths::standard gives, never as raw strings.
QString TQExplorerViewController::boxFolder(const TQBoxInfo &box) const
{
    if (m_kind == Own) {
        const auto device = TQGlobalData::sharedManager()->deviceInfo();
        return TQFileOperationManager::joinPath(device ? device->mountPath() : QString(), box.name());
    }
    // A member's paths start at its boxes, so a box named "Docs" is "/Docs"; refreshFreeSpace
    // builds the same form.
    return u'/' + box.name();
}

TQFileSystemItemPtr TQExplorerViewController::folderItem(const QString &path) const
{
    TQFileSystemItemPtr item = TQFileSystemItem::create(path, nullptr, memberIp());
    // A member's folder made for its path knows nothing yet but that it
    // is a folder, which has no size.
    item->setIsDir(true);
    item->setFileSizeInt(-1);
    item->setFileSize(QStringLiteral("--"));
    return item;
}

void TQExplorerViewController::openDir(const QString &folder)
{
    if (folder.isEmpty() || m_disable)
        return;
    // An own folder that is gone leaves the pane where it is, with only the buttons brought up to
    // date. A member's folder is not checked here.
    if (m_kind == Own && !TQFileOperationManager::exists(folder)) {
        setControlsEnabled();
        return;
    }
    // Must run before m_currentDir is overwritten, since the folder being left is what goes on the
    // back list. apply() raises m_boxChanging because recording a back or forward step would empty
    // the forward list. The empty box in the entry means the selected box stays as it is.
    if (!m_currentDir.isEmpty() && !m_boxChanging && TQPanePaths::standard(folder) != TQPanePaths::standard(m_currentDir))
        m_history.record({m_currentDir, {}});
    m_currentDir = folder;
    m_error.clear();
    ++m_searchRun; // a search of the folder left behind answers nowhere
    m_searchTask.cancel();
    m_searching = false;
    m_inResults = false;
    m_model->setShowsFolders(false);
    m_list->setColumnHidden(TQFileItemModel::FolderColumn, true);
    // Puts the box's own name back; during a search refreshLocation hands this label's text to the
    // location bar.
    if (m_hasSelectedBox)
        m_boxName->setText(m_selectedBox.displayName());
    m_model->setRoot(folderItem(folder));
    setControlsEnabled();
    showState();
    Q_EMIT statusChanged();
}

void TQExplorerViewController::reloadFileSystem()
{
    if (m_disable)
        return;
    if (m_inResults) {
        // After a command on a result the folder's listing comes back.
        leaveResults();
        showState();
        Q_EMIT statusChanged();
        return;
    }
    // Without a root there is nothing to refresh, so the folder is opened afresh. It equals
    // m_currentDir, so openDir records no history step.
    if (!m_model->root()) {
        openDir(m_currentDir);
        return;
    }
    m_model->refresh();
    showState();
    Q_EMIT statusChanged();
}

// Reads the shown folder again without emitting statusChanged itself. Search results and a running
// search are left alone, as they are not the folder's listing. With restart false a listing
// already under way is left to finish; with true the model is asked even then.
void TQExplorerViewController::relist(bool restart)
{
    if (m_disable || m_inResults || m_searching || m_currentDir.isEmpty() || !m_model->root())
        return;
    if (!restart && loading())
        return;
    m_model->refresh(true, restart);
}

// True for the current folder and also for the others the model shows, so a change inside an
// expanded subfolder reaches the pane too.
bool TQExplorerViewController::showsFolder(const QString &folder) const
{
    if (m_currentDir.isEmpty())
        return false;
    const QString wanted = TQPanePaths::standard(folder);
    if (wanted == TQPanePaths::standard(m_currentDir))
        return true;
    const TQFileSystemItemList shown = m_model->shownFolders();
    return std::any_of(shown.begin(), shown.end(),
                       [&](const TQFileSystemItemPtr &f) { return TQPanePaths::standard(f->fullPath()) == wanted; });
}

void TQExplorerViewController::foldersChanged(const QString &ip, const QStringList &folders)
{
    for (TQExplorerViewController *pane : all()) {
        if (pane->memberIp() != ip)
            continue;
        // An empty list stands for a change anywhere, so every pane of that address is listed
        // again. The restart is forced because a listing under way may have read the folder before
        // the change.
        if (folders.isEmpty()
            || std::any_of(folders.begin(), folders.end(), [pane](const QString &f) { return pane->showsFolder(f); }))
            pane->relist(true);
    }
}

// Brings the watcher in line with the listed folders by applying only the difference. Watching A
// and B while B and C are wanted removes A, adds C and leaves B undisturbed.
void TQExplorerViewController::watchShownFolders()
{
    QStringList wanted;
    for (const auto &folder : m_model->shownFolders())
        if (folder->listed())
            wanted << folder->fullPath();
    const QStringList watched = m_watcher->directories();
    QStringList gone;
    for (const QString &path : watched)
        if (!wanted.contains(path))
            gone << path;
    // QFileSystemWatcher warns when given an empty list, hence the test here and before addPaths.
    if (!gone.isEmpty())
        m_watcher->removePaths(gone);
    QStringList fresh;
    for (const QString &path : wanted)
        if (!watched.contains(path))
            fresh << path;
    if (!fresh.isEmpty())
        m_watcher->addPaths(fresh);
}

void TQExplorerViewController::refresh()
{
    // A member's pane disabled because the member stopped answering asks
    // it again: once it answers the pane is usable again.
    const bool quiet = m_disable && m_kind == Member;
    if (m_disable && !quiet)
        return;
    if (!quiet)
        reloadBox();
    // A question still open is not asked a second time; m_checkingMember falls when the answer
    // arrives.
    if (m_kind != Member || m_memberIp.isEmpty() || m_checkingMember)
        return;
    // The member is asked again who it is; it may take the registry's full
    // time limits, so the window goes on meanwhile.
    struct Checked
    {
        bool answered = false;
        QString name;
        int tabColor = 0;
    };
    m_checkingMember = true;
    showState();
    const QString ip = m_memberIp;
    // The work takes a copy of the address and does not touch the pane; only the second function,
    // which receives the result, changes its state. A member that does not answer yields a default
    // Checked, with answered false.
    TQTasks::run(this,
        [ip] {
            const auto member = TQMemberManager::getZuvoMember(ip);
            return member ? Checked{true, member->memberName(), member->tabColor()} : Checked{};
        },
        [this](const Checked &checked) {
            m_checkingMember = false;
            memberChecked(checked.answered, checked.name, checked.tabColor);
        });
}

// Re-applies a history entry: first the box, if the entry names another one, then the folder.
// m_boxChanging stays up for the whole step so that openDir does not record it as a new one.
void TQExplorerViewController::apply(const TQExplorerHistory::Entry &entry)
{
    m_boxChanging = true;
    if (!entry.box.isEmpty() && entry.box != m_selectedBox.name()) {
        const int row = m_boxModel->rowOf(entry.box);
        if (row >= 0) {
            m_isSkip = true;
            m_selectedBox = m_boxModel->boxes().at(row);
            m_boxBar->selectionModel()->setCurrentIndex(m_boxModel->index(row), QItemSelectionModel::ClearAndSelect);
            m_boxName->setText(m_selectedBox.displayName());
            m_boxPublish->setText(TQTranslation::core(m_selectedBox.publishText()));
            // Has to be set before openDir, whose setControlsEnabled asks hasParent, which
            // measures the folder against this root.
            m_rootDir = boxFolder(m_selectedBox);
            m_isSkip = false;
        }
    }
    openDir(entry.dir);
    m_boxChanging = false;
}

void TQExplorerViewController::moveBack()
{
    TQExplorerHistory::Entry target;
    // The current state goes on the forward list as the target comes off the back list. With A on
    // the back list and B shown, A is opened and B becomes the forward step.
    if (m_history.back({m_currentDir, m_selectedBox.name()}, target))
        apply(target);
    setControlsEnabled();
}

void TQExplorerViewController::moveNext()
{
    TQExplorerHistory::Entry target;
    if (m_history.next({m_currentDir, m_selectedBox.name()}, target))
        apply(target);
    setControlsEnabled();
}

bool TQExplorerViewController::hasParent() const
{
    if (m_disable || m_currentDir.isEmpty() || m_rootDir.isEmpty())
        return false;
    const QString current = TQPanePaths::standard(m_currentDir);
    const QString root = TQPanePaths::standard(m_rootDir);
    // With the root "/vol/Box", the folder "/vol/Box/a" has a parent of 8 characters, as long as
    // the root, so going up is allowed. At the root itself the parent "/vol" has 4 and the answer
    // is no. Lengths suffice only because the current folder is taken to lie under the root; the
    // second test refuses the root even if its parent is not shorter.
    return TQPanePaths::parentOf(current).size() >= root.size() && current != root;
}

void TQExplorerViewController::moveParent()
{
    if (hasParent())
        openDir(TQPanePaths::parentOf(m_currentDir));
}

void TQExplorerViewController::setControlsEnabled()
{
    if (m_disable)
        return;
    m_back->setEnabled(canBack());
    m_next->setEnabled(canNext());
    m_parent->setEnabled(hasParent());
}

void TQExplorerViewController::clearUndoHistory()
{
    m_history.clear();
    setControlsEnabled();
    // setControlsEnabled returns early for a disabled pane and would leave the buttons as they
    // were, so they are switched off here.
    if (m_disable) {
        m_back->setEnabled(false);
        m_next->setEnabled(false);
        m_parent->setEnabled(false);
    }
}

bool TQExplorerViewController::isListViewMode() const { return m_stack->currentWidget() == m_list; }

void TQExplorerViewController::changeViewToIcon()
{
    m_stack->setCurrentWidget(m_icons);
    m_iconSegment->setIcon(TQImages::icon(QStringLiteral("display_icon_selected")));
    m_listSegment->setIcon(TQImages::icon(QStringLiteral("display_list_enable")));
    // The number of items shown depends on the view: displayCount counts expanded folders' rows in
    // the list only.
    Q_EMIT statusChanged();
}

void TQExplorerViewController::changeViewToList()
{
    m_stack->setCurrentWidget(m_list);
    m_iconSegment->setIcon(TQImages::icon(QStringLiteral("display_icon_enable")));
    m_listSegment->setIcon(TQImages::icon(QStringLiteral("display_list_selected")));
    Q_EMIT statusChanged();
}

void TQExplorerViewController::sortBy(int key, bool ascending)
{
    // The sort keys are the columns 0 to 3; another value leaves the order unchanged.
    if (key < 0 || key > 3)
        return;
    const Qt::SortOrder order = ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
    if (m_sort->sortColumn() != key || m_sort->sortOrder() != order)
        m_sort->sort(key, order);
    if (m_list) {
        // Setting the indicator makes the header emit sortIndicatorChanged; blocking it keeps the
        // arrow's update from being taken for a click that asks for a sort.
        QSignalBlocker block(m_list->header());
        m_list->header()->setSortIndicator(key, order);
    }
}

// The proxy's sort column is -1 until something is sorted; callers then get 0.
int TQExplorerViewController::sortKey() const { return qMax(0, m_sort->sortColumn()); }

bool TQExplorerViewController::sortAscending() const { return m_sort->sortOrder() == Qt::AscendingOrder; }

// Replaces the selection in the visible view with the top-level rows whose shown text is in names.
// Rows inside expanded folders are not searched, and names without a row are passed over.
void TQExplorerViewController::selectNames(const QStringList &names, bool makeCurrent)
{
    QAbstractItemView *view = isListViewMode() ? static_cast<QAbstractItemView *>(m_list) : m_icons;
    view->selectionModel()->clear();
    for (int row = 0; row < m_sort->rowCount(); ++row) {
        const QModelIndex i = m_sort->index(row, 0);
        if (!names.contains(i.data().toString()))
            continue;
        // Only the first match finds the selection empty, so it becomes current and is scrolled
        // to; later matches just join the selection.
        if (makeCurrent && !view->selectionModel()->hasSelection()) {
            view->selectionModel()->setCurrentIndex(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            view->scrollTo(i);
        } else {
            view->selectionModel()->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
}

void TQExplorerViewController::selectAll()
{
    (isListViewMode() ? static_cast<QAbstractItemView *>(m_list) : m_icons)->selectAll();
}

void TQExplorerViewController::invertSelection()
{
    QAbstractItemView *view = isListViewMode() ? static_cast<QAbstractItemView *>(m_list) : m_icons;
    QItemSelection rows;
    // The rows shown: the top level, and in the list those of expanded folders.
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        const int n = m_sort->rowCount(parent);
        if (n == 0)
            return;
        // One range spans all columns of this parent's rows, so whole rows are toggled.
        rows.select(m_sort->index(0, 0, parent), m_sort->index(n - 1, m_sort->columnCount(parent) - 1, parent));
        if (view != m_list)
            return;
        for (int row = 0; row < n; ++row) {
            const QModelIndex i = m_sort->index(row, 0, parent);
            if (m_list->isExpanded(i))
                walk(i);
        }
    };
    walk({});
    // Toggling everything in one call does the inversion: of rows 0 to 4 with 1 and 3 selected, 0,
    // 2 and 4 end up selected.
    view->selectionModel()->select(rows, QItemSelectionModel::Toggle);
}

// The item under an open context menu comes first, then the list's current row, then the first
// selected item as shown. With nothing selected the result is null.
TQFileSystemItemPtr TQExplorerViewController::selectedFileInfo() const
{
    if (m_clicked)
        return m_clicked;
    const TQFileSystemItemList list = selectedFileList();
    if (isListViewMode()) {
        const QModelIndex current = m_list->selectionModel()->currentIndex();
        // The current row can be unselected, for instance after a Ctrl-click on it, and must not
        // count then.
        if (current.isValid() && m_list->selectionModel()->isSelected(current.siblingAtColumn(0)))
            return m_model->itemAt(m_sort->mapToSource(current.siblingAtColumn(0)));
    }
    return list.value(0);
}

TQFileSystemItemList TQExplorerViewController::selectedFileList() const
{
    if (m_clicked) {
        const TQFileSystemItemList selected = [&] {
            TQFileSystemItemList l;
            QAbstractItemView *view = isListViewMode() ? static_cast<QAbstractItemView *>(m_list) : m_icons;
            for (const QModelIndex &i : view->selectionModel()->selectedRows())
                l << m_model->itemAt(m_sort->mapToSource(i));
            return l;
        }();
        // A context menu on one of several selected items acts on them all, on another item only
        // on that one. With a and b selected, a click on a gives both, a click on c gives c alone.
        return selected.contains(m_clicked) ? selected : TQFileSystemItemList{m_clicked};
    }
    QAbstractItemView *view = isListViewMode() ? static_cast<QAbstractItemView *>(m_list) : m_icons;
    QModelIndexList rows = view->selectionModel()->selectedRows();
    // In the order shown.
    std::sort(rows.begin(), rows.end(), [view](const QModelIndex &a, const QModelIndex &b) {
        return view->visualRect(a).top() < view->visualRect(b).top()
               || (view->visualRect(a).top() == view->visualRect(b).top()
                   && view->visualRect(a).left() < view->visualRect(b).left());
    });
    TQFileSystemItemList out;
    for (const QModelIndex &i : rows)
        if (const auto item = m_model->itemAt(m_sort->mapToSource(i)))
            out << item;
    return out;
}

void TQExplorerViewController::refreshLocation()
{
    if (!m_location)
        return;
    QList<TQLocationBar::Part> parts;
    const QString member = m_accountName->text();
    if (m_kind != Placeholder && !member.isEmpty())
        parts << TQLocationBar::Part{TQLocationBar::Member, member, {}};
    if (m_hasSelectedBox && !m_rootDir.isEmpty()) {
        parts << TQLocationBar::Part{TQLocationBar::Box, m_selectedBox.displayName(), m_rootDir};
        // Each folder from the box down to the one shown.
        const QString root = TQPanePaths::standard(m_rootDir);
        const QString current = TQPanePaths::standard(m_currentDir);
        // The slash after the root keeps a box "/Docs" from claiming "/Docs2/a"; a root of "/"
        // already ends in one. For "/Docs/a/b" the rest is "/a/b", which gives the parts a at
        // "/Docs/a" and b at "/Docs/a/b". At the root itself the test fails and no folder part is
        // added.
        if (current.startsWith(root == u"/" ? root : root + u'/')) {
            QString path = m_rootDir;
            for (const QString &step : current.mid(root.size()).split(u'/', Qt::SkipEmptyParts)) {
                path = TQFileOperationManager::joinPath(path, step);
                parts << TQLocationBar::Part{TQLocationBar::Folder, step, path};
            }
        }
    }
    m_location->setParts(parts, m_searching || m_inResults ? m_boxName->text() : QString());
}

void TQExplorerViewController::locationClicked(int index)
{
    const QList<TQLocationBar::Part> parts = m_location->parts();
    if (index < 0 || index >= parts.size())
        return;
    Q_EMIT focusRequested();
    const TQLocationBar::Part part = parts[index];
    if (part.kind == TQLocationBar::Member) {
        // A member's place is the list of its boxes.
        m_boxBar->setFocus();
        return;
    }
    if (m_disable)
        return;
    if (m_inResults || m_searching) {
        // Going somewhere ends the search, as a new folder does.
        m_search->clear();
        // The folder wanted is already the current one beneath the results, so leaving them is
        // enough. The run number moves on as in openDir, so that a late answer of the search is
        // not taken up.
        if (TQPanePaths::standard(part.path) == TQPanePaths::standard(m_currentDir)) {
            ++m_searchRun;
            m_searchTask.cancel();
            m_searching = false;
            leaveResults();
            showState();
            Q_EMIT statusChanged();
            return;
        }
    }
    openDir(part.path);
}

int TQExplorerViewController::displayCount() const
{
    if (!isListViewMode())
        return m_sort->rowCount();
    // The rows of the outline: every expanded folder's rows with it.
    int n = 0;
    // A folder is queued only from a parent that is itself open, so one expanded inside a
    // collapsed folder adds nothing. Three top rows, one of them expanded with two rows, count 5.
    QList<QModelIndex> open{QModelIndex()};
    while (!open.isEmpty()) {
        const QModelIndex parent = open.takeLast();
        const int rows = m_sort->rowCount(parent);
        n += rows;
        for (int row = 0; row < rows; ++row) {
            const QModelIndex i = m_sort->index(row, 0, parent);
            if (m_list->isExpanded(i))
                open << i;
        }
    }
    return n;
}

void TQExplorerViewController::refreshFreeSpace()
{
    if (m_kind == Placeholder || m_disable)
        return;
    // Calls made while a question is open are folded into a single further one, asked when the
    // answer arrives, since the box or the disk may have changed meanwhile.
    if (m_freeSpaceAsked) {
        m_freeSpaceAgain = true;
        return;
    }
    QString path;
    if (m_kind == Own) {
        const auto device = TQGlobalData::sharedManager()->deviceInfo();
        if (!device || device->mountPath().isEmpty())
            return;
        path = device->mountPath();
    } else {
        // A member answers for its shared disk, named by a published box
        // (or its top when it publishes none).
        path = m_hasSelectedBox ? u'/' + m_selectedBox.name() : QStringLiteral("/");
    }
    m_freeSpaceAsked = true;
    const QString ip = memberIp();
    TQTasks::run(this,
        [ip, path]() -> std::optional<quint64> {
            // An empty address means this computer's own disk.
            if (ip.isEmpty())
                return TQFileOperationManager::diskFreeSpace(path);
            return TQMemberFileOperations::freeSpace(path, ip);
        },
        [this](const std::optional<quint64> &free) {
            // Must fall before the repeated call below, which would otherwise only note itself
            // again and ask nothing.
            m_freeSpaceAsked = false;
            // An answer without a figure replaces the earlier one too, so an outdated number is
            // not kept.
            m_freeSpace = free;
            Q_EMIT statusChanged();
            if (m_freeSpaceAgain) {
                m_freeSpaceAgain = false;
                refreshFreeSpace();
            }
        });
}
