/*
 * Builds one explorer pane and keeps its location, state note and search results in step with its
 * models. The constructor creates the models, lays the controls over them and then loads the
 * boxes. Choosing a box or a folder leads to a listing in the file model, whose signals bring
 * control back here to update the error, the watched folders, the state label and the status bar.
 * A search puts its hits into that same file model, so leaving the results must restore the
 * column, the title and the listing. Widgets and models are touched on the window's thread, and
 * only the search work runs off it.
 */
#include "ui/explorer/explorerview.h"

#include "boxes/fileoperationmanager.h"
#include "boxes/filesearch.h"
#include "core/deviceinfo.h"
#include "core/globaldata.h"
#include "core/tasks.h"
#include "core/usersetting.h"
#include "members/memberfoldersearch.h"
#include "ui/controls/images.h"
#include "ui/controls/panecolors.h"
#include "ui/controls/plaintext.h"
#include "ui/explorer/boxbarmodel.h"
#include "ui/explorer/explorerviews.h"
#include "ui/explorer/fileitemmodel.h"
#include "ui/explorer/locationbar.h"
#include "ui/frontend/translation.h"

#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QList<QPointer<TQExplorerViewController>> &livePanes()
{
    // Created on first use. The entries are QPointers, which turn null by themselves when a pane
    // is destroyed, so readers test each one before using it.
    static QList<QPointer<TQExplorerViewController>> panes;
    return panes;
}

constexpr int WideBoxBar = 140;
// The width taken when the bar is narrowed from its full width; toggleOutline keeps a bar that is
// already below the wide width as it is.
constexpr int NarrowBoxBar = 28;
} // namespace

// The order matters: the models must exist before makeControls gives them to the views, and the
// labels must exist before a listing signal or showState writes to them. The placeholder kind
// starts disabled.
TQExplorerViewController::TQExplorerViewController(Kind kind, const QString &memberIp, int colorIndex,
                                                   QWidget *parent)
    : QWidget(parent), m_kind(kind), m_memberIp(memberIp), m_colorIndex(colorIndex),
      m_disable(kind == Placeholder)
{
    setObjectName(QStringLiteral("ExplorerView"));
    livePanes().append(this);
    m_model = new TQFileItemModel(this);
    m_sort = new TQExplorerSortModel(this);
    m_sort->setSourceModel(m_model);
    m_boxModel = new TQBoxBarModel(this);
    m_boxModel->setReorderable(kind == Own);
    m_boxModel->setColorIndex(colorIndex);
    // The model asks the pane for drag data and for renames through these two hooks, because the
    // pane knows the member and runs the file commands.
    m_model->makeMimeData = [this](const TQFileSystemItemList &items) { return mimeDataFor(items); };
    m_model->renameItem = [this](const QString &name, const TQFileSystemItemPtr &item) {
        // The rename shows once the fresh listing is merged.
        endPathEditing(name, item);
        return false;
    };
    makeControls();
    connect(m_model, &TQFileItemModel::loadingChanged, this, &TQExplorerViewController::showState);
    connect(m_model, &TQFileItemModel::listed, this,
            [this](const TQFileSystemItemPtr &folder, int code, const QString &message) {
                // Only the shown folder's failure is the pane's; a vanished
                // sub-folder simply shows no rows.
                if (folder == m_model->root()) {
                    // A code of 0 clears the previous failure. The remembered new name is emptied
                    // as it is taken, so it is selected once; a failed listing leaves it for the
                    // next one that succeeds.
                    m_error = code == 0 ? QString() : message;
                    // A file renamed here stays the one selected under its new name.
                    if (code == 0 && !m_renamedTo.isEmpty())
                        selectNames({std::exchange(m_renamedTo, QString())}, true);
                    // Every listing of the folder shown weighs the disk
                    // again: a copy or a deletion may have changed it.
                    refreshFreeSpace();
                }
                // Only the own pane has a watcher. A sub-folder's listing counts here too, since
                // it can change which folders have rows shown.
                if (m_watcher)
                    watchShownFolders();
                showState();
                Q_EMIT statusChanged();
            });
    if (kind == Own) {
        m_watcher = new QFileSystemWatcher(this);
        m_watchDelay = new QTimer(this);
        // Each start() of a running timer begins its 150 ms again, so a burst gives one relisting.
        // Changes at 0, 100 and 200 ms lead to a single relist at about 350 ms.
        m_watchDelay->setSingleShot(true);
        m_watchDelay->setInterval(150);
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_watchDelay, qOverload<>(&QTimer::start));
        // Uses the default restart of false: a change on the disk does not interrupt a listing
        // already under way.
        connect(m_watchDelay, &QTimer::timeout, this, [this] { relist(); });
        followCatalogue();
    }
    // Folder grouping and sort order are set before the first load, so the rows arrive in their
    // final order.
    m_sort->setFoldersFirst(TQUserSetting::foldersFirst());
    sortBy(TQFileSystemItem::SortByName, true);
    reloadBox();
    clearUndoHistory();
    // A pane without a member says so from the start.
    showState();
}

TQExplorerViewController::~TQExplorerViewController()
{
    // The pane must leave the list while it is still whole, so that all() cannot hand out a pane
    // being torn down. Entries that have turned null are swept out as well.
    livePanes().removeAll(this);
    livePanes().removeAll(nullptr);
}

QList<TQExplorerViewController *> TQExplorerViewController::all()
{
    // Returns a copy, so a pane opened or closed while the caller loops does not disturb the loop.
    // The pointers in it are plain ones and do not turn null, so the result is for immediate use.
    QList<TQExplorerViewController *> out;
    for (const auto &p : livePanes())
        if (p)
            out << p;
    return out;
}

void TQExplorerViewController::makeControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    layout->addLayout(makeButtonBar());
    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addLayout(makeBoxColumn());
    body->addWidget(makeFolderViews(), 1);
    layout->addLayout(body, 1);
    // Comes after makeFolderViews, because setIconSize writes to the icon view created there.
    setIconSize(32);
    changeViewToList();
}

// The box's name as the location bar's second part, and its publish state.
QWidget *TQExplorerViewController::makeHeader()
{
    m_header = new QWidget;
    m_header->setObjectName(QStringLiteral("explorerHeader"));
    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(6, 2, 6, 2);
    m_boxName = new QLabel;
    m_boxName->setObjectName(QStringLiteral("boxNameTextField"));
    // Plain text keeps a name holding characters such as < or & from being read as markup.
    m_boxName->setTextFormat(Qt::PlainText);
    m_boxPublish = new QLabel;
    m_boxPublish->setObjectName(QStringLiteral("boxPublishTextField"));
    m_boxPublish->setTextFormat(Qt::PlainText);
    // This label is in no layout, so the explicit parent is what ties its lifetime to the header.
    // It stays hidden but still holds the name that accountName() returns.
    m_accountName = TQPlainText::label({}, m_header);
    m_accountName->setObjectName(QStringLiteral("accountNameTextField"));
    m_accountName->hide(); // the pane's own header shows the member's name
    // The box's name is the location bar's second part; the label keeps
    // the text the header names (the box, or the folder searched).
    m_boxName->hide();
    m_location = new TQLocationBar;
    connect(m_location, &TQLocationBar::partClicked, this, &TQExplorerViewController::locationClicked);
    header->addWidget(m_boxName);
    header->addWidget(m_location, 1);
    header->addWidget(m_boxPublish);
    return m_header;
}

// Back, next, up, refresh, the view modes and the search field.
QLayout *TQExplorerViewController::makeButtonBar()
{
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(4, 2, 4, 2);
    bar->setSpacing(2);
    // Buttons stand in the bar in the order of these calls. The object name is what a style sheet
    // or findChild finds them by.
    auto tool = [&](const char *name, const QString &text, QStyle::StandardPixmap icon) {
        auto *b = new QToolButton;
        b->setObjectName(QLatin1String(name));
        b->setToolTip(text);
        b->setIcon(style()->standardIcon(icon));
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    m_boxToggle = tool("boxNameButton", tr("ボックス名非表示"), QStyle::SP_ArrowLeft);
    m_boxToggle->setIcon(TQImages::icon(QStringLiteral("hide_box_enable")));
    m_boxToggle->setCheckable(true);
    // The checked state is passed on as narrow, so a pressed button means a narrowed box bar.
    connect(m_boxToggle, &QToolButton::toggled, this, &TQExplorerViewController::toggleOutline);
    m_back = tool("moveBackButton", tr("戻る"), QStyle::SP_ArrowBack);
    m_next = tool("moveNextButton", tr("進む"), QStyle::SP_ArrowForward);
    m_parent = tool("moveParentButton", tr("上の階層へ"), QStyle::SP_ArrowUp);
    // The focus request goes out before the move, so receivers connected directly already know
    // this pane as the active one when its folder changes. The other buttons here that navigate or
    // refresh do the same.
    connect(m_back, &QToolButton::clicked, this, [this] { Q_EMIT focusRequested(); moveBack(); });
    connect(m_next, &QToolButton::clicked, this, [this] { Q_EMIT focusRequested(); moveNext(); });
    connect(m_parent, &QToolButton::clicked, this, [this] { Q_EMIT focusRequested(); moveParent(); });
    auto *refreshButton = tool("refreshTabButton", tr("再読み込み"), QStyle::SP_BrowserReload);
    connect(refreshButton, &QToolButton::clicked, this, [this] { Q_EMIT focusRequested(); refresh(); });
    m_iconSegment = tool("iconSegment", tr("アイコン"), QStyle::SP_FileDialogContentsView);
    m_listSegment = tool("listSegment", tr("リスト"), QStyle::SP_FileDialogDetailedView);
    connect(m_iconSegment, &QToolButton::clicked, this, &TQExplorerViewController::changeViewToIcon);
    connect(m_listSegment, &QToolButton::clicked, this, &TQExplorerViewController::changeViewToList);
    bar->addStretch();
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setPlaceholderText(tr("検索"));
    m_search->setClearButtonEnabled(true);
    m_search->setMaximumWidth(160);
    // A search starts on Return, not while typing. Emptying the field does not by itself bring the
    // listing back; Return in the empty field does, through beginSearch.
    connect(m_search, &QLineEdit::returnPressed, this, [this] { beginSearch(m_search->text()); });
    bar->addWidget(m_search);
    // Ctrl+F anywhere in the pane goes to its search field.
    auto *find = new QShortcut(QKeySequence::Find, this);
    // Limits the shortcut to the pane holding the focus. With the default window-wide context, two
    // panes in one window would make Ctrl+F ambiguous and neither would get it.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, &TQExplorerViewController::focusSearch);
    return bar;
}

// The box bar with the own pane's New button under it.
QLayout *TQExplorerViewController::makeBoxColumn()
{
    auto *boxColumn = new QVBoxLayout;
    boxColumn->setSpacing(0);
    m_boxBar = new TQBoxBarView(this);
    // The model is set before selectionModel() is used below, because setModel gives the view a
    // new selection model and a connection to the earlier one would hear nothing.
    m_boxBar->setModel(m_boxModel);
    m_boxBar->setFixedWidth(WideBoxBar);
    boxColumn->addWidget(m_boxBar, 1);
    m_newBox = new QToolButton;
    m_newBox->setObjectName(QStringLiteral("createNewBoxButton"));
    m_newBox->setText(tr("新規作成"));
    m_newBox->setVisible(m_kind == Own);
    connect(m_newBox, &QToolButton::clicked, this, [this] {
        Q_EMIT focusRequested();
        Q_EMIT newBoxRequested();
    });
    boxColumn->addWidget(m_newBox);
    connect(m_boxBar->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                // The current index turns invalid when the rows are reset or removed, and then the
                // selected box is left as it was. The row is also checked against the list before
                // it is read.
                if (current.isValid() && current.row() < m_boxModel->boxes().size())
                    setSelectedBoxInfo(m_boxModel->boxes().at(current.row()));
            });
    return boxColumn;
}

// The icon view and the folder list, one shown at a time, under the
// pane's state (loading, a failure).
QWidget *TQExplorerViewController::makeFolderViews()
{
    m_stack = new QStackedWidget;
    m_icons = new TQExplorerIconView(this);
    // Both views show the same sort model, so sorting and folder grouping apply to both, while
    // each view keeps a selection model of its own.
    m_icons->setModel(m_sort);
    m_list = new TQExplorerListView(this);
    m_list->setModel(m_sort);
    m_stack->addWidget(m_icons);
    m_stack->addWidget(m_list);
    m_stack->setCurrentWidget(m_list);
    // Set before the connection below, so this first indicator does not call sortBy. The column
    // number is handed to sortBy as the key, so the columns up to KindColumn must keep the
    // numbering of the sort keys.
    m_list->header()->setSortIndicator(0, Qt::AscendingOrder);
    m_list->setColumnHidden(TQFileItemModel::FolderColumn, true);
    connect(m_list->header(), &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) {
                // The folder of a search result is no sort key: the
                // header keeps showing the sort in effect.
                if (column > TQFileItemModel::KindColumn)
                    sortBy(sortKey(), sortAscending());
                else
                    sortBy(column, order == Qt::AscendingOrder);
            });
    connect(m_list, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        // The index belongs to the sort model and must be mapped back before the file model can
        // name its item. The item is held only while open() runs, so a later command does not act
        // on it.
        m_clicked = m_model->itemAt(m_sort->mapToSource(index));
        open();
        m_clicked.reset();
    });
    // Both selection models are followed, because either view can be the one shown.
    for (auto *sel : {m_list->selectionModel(), m_icons->selectionModel()})
        connect(sel, &QItemSelectionModel::selectionChanged, this, &TQExplorerViewController::statusChanged);
    // Expanding or collapsing changes the number of rows shown, which the status bar counts.
    connect(m_list, &QTreeView::expanded, this, &TQExplorerViewController::statusChanged);
    connect(m_list, &QTreeView::collapsed, this, &TQExplorerViewController::statusChanged);

    auto *stackHolder = new QWidget;
    auto *stackLayout = new QVBoxLayout(stackHolder);
    stackLayout->setContentsMargins(0, 0, 0, 0);
    stackLayout->setSpacing(0);
    m_state = new QLabel;
    m_state->setObjectName(QStringLiteral("paneState"));
    m_state->setAlignment(Qt::AlignCenter);
    m_state->setWordWrap(true);
    m_state->setTextFormat(Qt::PlainText);
    m_state->setContentsMargins(6, 4, 6, 4);
    // Hidden explicitly, so that showing the pane does not show the label too. It sits above the
    // stack, and while hidden the views take its space.
    m_state->hide();
    stackLayout->addWidget(m_state);
    stackLayout->addWidget(m_stack, 1);
    return stackHolder;
}

void TQExplorerViewController::setDisable(bool v)
{
    m_disable = v;
    setControlsEnabled();
    showState();
}

void TQExplorerViewController::setAccountName(const QString &name)
{
    m_accountName->setText(name);
    m_accountName->setToolTip(TQPlainText::toolTip(name));
    // The member's name is part of the location bar, which therefore has to be rebuilt.
    refreshLocation();
}

void TQExplorerViewController::setColorIndex(int index)
{
    m_colorIndex = TQPaneColorIndex::bounded(index);
    m_boxModel->setColorIndex(m_colorIndex);
    // The image names count from 1 while the index counts from 0: index 0 asks for
    // mb_boxbar_c01_01. Without a path the style sheet is cleared, which also removes an earlier
    // colour's image.
    const QString bar = TQImages::path(QStringLiteral("mb_boxbar_c0%1_01").arg(m_colorIndex + 1));
    m_boxBar->setStyleSheet(bar.isEmpty() ? QString()
                                          : QStringLiteral("TQBoxBarView { border-image: url(%1) 0 0 0 0 stretch stretch; }").arg(bar));
}

QList<TQBoxInfo> TQExplorerViewController::boxes() const { return m_boxModel->boxes(); }

bool TQExplorerViewController::loading() const
{
    // Any one of these keeps the pane loading, so a finished listing does not hide the note while
    // a file command still runs.
    return m_boxesLoading || m_searching || m_checkingMember || fileCommandRunning() || m_model->loading();
}

QString TQExplorerViewController::errorText() const { return m_error; }

void TQExplorerViewController::showState()
{
    // The first matching case wins: placeholder, error, search, other loading, nothing. An error
    // therefore stays visible while a new listing runs, until something clears m_error.
    refreshLocation();
    if (m_kind == Placeholder) {
        m_state->setText(tr("メンバーを選択してください。\n「設定」メニューの「メンバーリスト」から選べます。"));
        m_state->show();
    } else if (!m_error.isEmpty()) {
        m_state->setText(TQTranslation::core(m_error));
        m_state->setStyleSheet(QStringLiteral("color: #b00020;"));
        m_state->show();
    } else if (m_searching) {
        m_state->setText(tr("検索中..."));
        // Undoes the red an earlier error may have left on the shared label.
        m_state->setStyleSheet(QString());
        m_state->show();
    } else if (loading()) {
        m_state->setText(tr("読み込み中..."));
        m_state->setStyleSheet(QString());
        m_state->show();
    } else {
        m_state->hide();
    }
}

namespace {
// Carries the hits and the error text together from the search work to the window's thread. An
// empty error means success.
struct SearchAnswer
{
    TQFileSystemItemList items;
    QString error;
};
} // namespace

void TQExplorerViewController::beginSearch(const QString &text)
{
    Q_EMIT focusRequested();
    ++m_searchRun; // an answer still under way no longer counts
    m_searchTask.cancel();
    // An empty text ends the search: the results are left first, so the reload works on an
    // ordinary listing again.
    if (text.isEmpty()) {
        m_searching = false;
        leaveResults();
        reloadBox();
        showState();
        return;
    }
    if (m_disable || m_currentDir.isEmpty())
        return;
    // The work gets copies of the folder and address, since the pane may move elsewhere meanwhile.
    // The run number marks the answer: if search 4 is followed by search 5, the answer carrying 4
    // no longer equals m_searchRun and is dropped.
    const quint64 run = m_searchRun;
    const QString folder = m_currentDir;
    const QString ip = memberIp();
    m_searching = true;
    // Cleared before showState, which would otherwise show the old error instead of the search
    // note.
    m_error.clear();
    m_boxName->setText(tr("検索結果：（%1）").arg(searchedFolderText()));
    showState();
    m_searchTask = TQTasks::run(this,
        [folder, ip, text](const std::atomic<bool> &cancel) {
            // An empty address means this computer's own disk. That search is not given the cancel
            // flag, so for it the run number alone keeps a late answer out.
            if (ip.isEmpty())
                return SearchAnswer{TQFileSearch::execSearch(text, folder), {}};
            // A member searches its own tree in one conversation.
            const TQFolderListResult found = TQMemberFolderSearch::searchFolder(folder, text, ip, &cancel);
            return SearchAnswer{found.items, found.message};
        },
        [this, run](const SearchAnswer &answer) {
            if (run != m_searchRun)
                return;
            showSearchResults(answer.items, answer.error);
        });
}

void TQExplorerViewController::showSearchResults(const TQFileSystemItemList &items, const QString &error)
{
    m_searching = false;
    m_inResults = true;
    m_error = error;
    // Each hit names its folder, from the box down.
    m_model->setFolderBase(m_kind == Own ? zuvoDrivePath() : QString());
    // Folder base and column are set before the items go in, so the rows are built with their
    // folder text. The folder searched stays the model's root.
    m_model->setShowsFolders(true);
    m_model->showItems(folderItem(m_currentDir), items);
    m_list->setColumnHidden(TQFileItemModel::FolderColumn, false);
    showState();
    Q_EMIT statusChanged();
}

void TQExplorerViewController::leaveResults()
{
    // Makes the call harmless when no results are shown, so an ordinary listing is not started
    // afresh.
    if (!m_inResults)
        return;
    m_inResults = false;
    m_model->setShowsFolders(false);
    m_list->setColumnHidden(TQFileItemModel::FolderColumn, true);
    m_boxName->setText(m_hasSelectedBox ? m_selectedBox.displayName() : QString());
    // The results came from many folders: the listing starts afresh rather
    // than merging into them.
    if (!m_currentDir.isEmpty())
        m_model->setRoot(folderItem(m_currentDir));
}

QString TQExplorerViewController::searchedFolderText() const
{
    if (isRemote())
        return m_currentDir;
    // The own disk's folders are named from the drive down.
    const qsizetype n = zuvoDrivePath().size();
    // The extra 1 skips the separator: with a drive path of 10 characters, the folder Box/a below
    // it starts at position 11. The drive itself gives an empty text. This relies on the current
    // folder lying under the drive path.
    return m_currentDir.size() > n ? m_currentDir.mid(n + 1) : QString();
}

QString TQExplorerViewController::accountName() const { return m_accountName->text(); }

QString TQExplorerViewController::boxNameText() const { return m_boxName->text(); }

TQFileSystemItemList TQExplorerViewController::searchResultItems(const QString &document,
                                                                 const QString &searchedFolder,
                                                                 const QString &ipAddress)
{
    return TQMemberFolderSearch::resultItems(document, searchedFolder, ipAddress);
}

void TQExplorerViewController::setIconSize(int v)
{
    m_icons->setIconSize(QSize(v, v));
    // A cell is four icons wide, and two icons plus one text line and 8 pixels high. Size 32 with
    // a 16 pixel font gives 128 by 88.
    m_icons->setGridSize(QSize(4 * v, 2 * v + fontMetrics().height() + 8));
}

void TQExplorerViewController::toggleOutline(bool narrow)
{
    Q_EMIT focusRequested();
    m_narrow = narrow;
    const int w = m_boxBar->width();
    // At the full 140 the bar goes to 28. A bar already narrower keeps its width, so narrowing
    // twice changes nothing.
    const int k = w < WideBoxBar ? w : NarrowBoxBar;
    m_boxBar->setFixedWidth(narrow ? k : WideBoxBar);
    m_boxToggle->setIcon(TQImages::icon(narrow ? QStringLiteral("show_box_enable") : QStringLiteral("hide_box_enable")));
    m_boxToggle->setToolTip(narrow ? tr("ボックス名表示") : tr("ボックス名非表示"));
    // The text is removed because the column is as wide as its widest widget, and the button would
    // hold it open.
    m_newBox->setText(narrow ? QString() : tr("新規作成"));
    m_boxBar->viewport()->update();
}

int TQExplorerViewController::boxBarWidth() const { return m_boxBar->width(); }

void TQExplorerViewController::focusSearch()
{
    m_search->setFocus(Qt::ShortcutFocusReason);
    // With the old text selected, typing replaces it at once.
    m_search->selectAll();
}

void TQExplorerViewController::setFoldersFirst(bool first) { m_sort->setFoldersFirst(first); }

