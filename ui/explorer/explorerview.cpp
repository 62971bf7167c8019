#include "ui/explorer/explorerview.h"

#include "boxes/boxmanager.h"
#include "boxes/boxnotifier.h"
#include "boxes/fileoperationmanager.h"
#include "boxes/folderlisting.h"
#include "core/deviceinfo.h"
#include "core/globaldata.h"
#include "ui/controls/images.h"
#include "ui/controls/panecolors.h"
#include "ui/controls/plaintext.h"
#include "ui/frontend/translation.h"
#include "ui/explorer/boxbarmodel.h"
#include "ui/explorer/explorerviews.h"
#include "ui/explorer/fileitemmodel.h"
#include "ui/explorer/locationbar.h"
#include "core/tasks.h"
#include "core/usersetting.h"
#include "boxes/filesearch.h"
#include "core/config.h"
#include "core/alert.h"
#include "members/membermanager.h"
#include "core/memberinfo.h"
#include "members/memberfoldersearch.h"
#include "members/memberfileoperations.h"

#include <QApplication>
#include <QDir>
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
#include <QXmlStreamReader>
#include <algorithm>
#include <functional>

namespace {
QList<QPointer<TQExplorerViewController>> &livePanes()
{
    static QList<QPointer<TQExplorerViewController>> panes;
    return panes;
}

// A path in the one form paths of a pane are compared in: "/" separators,
// no "." or ".." steps, no trailing separator.
QString standard(const QString &path)
{
    QString p = QDir::cleanPath(QString(path).replace(u'\\', u'/'));
    if (p.isEmpty() || p == u".")
        return QStringLiteral("/");
    return p.startsWith(u'/') ? p : u'/' + p;
}

QString parentOf(const QString &path)
{
    const QString p = standard(path);
    const qsizetype slash = p.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : p.left(slash);
}

constexpr int WideBoxBar = 140;
constexpr int NarrowBoxBar = 28;
} // namespace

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
                    m_error = code == 0 ? QString() : message;
                    // Every listing of the folder shown weighs the disk
                    // again: a copy or a deletion may have changed it.
                    refreshFreeSpace();
                }
                if (m_watcher)
                    watchShownFolders();
                showState();
                Q_EMIT statusChanged();
            });
    if (kind == Own) {
        m_watcher = new QFileSystemWatcher(this);
        m_watchDelay = new QTimer(this);
        m_watchDelay->setSingleShot(true);
        m_watchDelay->setInterval(150);
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_watchDelay, qOverload<>(&QTimer::start));
        connect(m_watchDelay, &QTimer::timeout, this, [this] { relist(); });
        followCatalogue();
    }
    m_sort->setFoldersFirst(TQUserSetting::foldersFirst());
    sortBy(TQFileSystemItem::SortByName, true);
    reloadBox();
    clearUndoHistory();
    // A pane without a member says so from the start.
    showState();
}

TQExplorerViewController::~TQExplorerViewController()
{
    livePanes().removeAll(this);
    livePanes().removeAll(nullptr);
}

QList<TQExplorerViewController *> TQExplorerViewController::all()
{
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

    m_header = new QWidget;
    m_header->setObjectName(QStringLiteral("explorerHeader"));
    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(6, 2, 6, 2);
    m_boxName = new QLabel;
    m_boxName->setObjectName(QStringLiteral("boxNameTextField"));
    m_boxName->setTextFormat(Qt::PlainText);
    m_boxPublish = new QLabel;
    m_boxPublish->setObjectName(QStringLiteral("boxPublishTextField"));
    m_boxPublish->setTextFormat(Qt::PlainText);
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
    layout->addWidget(m_header);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(4, 2, 4, 2);
    bar->setSpacing(2);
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
    connect(m_boxToggle, &QToolButton::toggled, this, &TQExplorerViewController::toggleOutline);
    m_back = tool("moveBackButton", tr("戻る"), QStyle::SP_ArrowBack);
    m_next = tool("moveNextButton", tr("進む"), QStyle::SP_ArrowForward);
    m_parent = tool("moveParentButton", tr("上の階層へ"), QStyle::SP_ArrowUp);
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
    connect(m_search, &QLineEdit::returnPressed, this, [this] { beginSearch(m_search->text()); });
    bar->addWidget(m_search);
    layout->addLayout(bar);
    // Ctrl+F anywhere in the pane goes to its search field.
    auto *find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, &TQExplorerViewController::focusSearch);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    auto *boxColumn = new QVBoxLayout;
    boxColumn->setSpacing(0);
    m_boxBar = new TQBoxBarView(this);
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
    body->addLayout(boxColumn);
    connect(m_boxBar->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid() && current.row() < m_boxModel->boxes().size())
                    setSelectedBoxInfo(m_boxModel->boxes().at(current.row()));
            });

    m_stack = new QStackedWidget;
    m_icons = new TQExplorerIconView(this);
    m_icons->setModel(m_sort);
    m_list = new TQExplorerListView(this);
    m_list->setModel(m_sort);
    m_stack->addWidget(m_icons);
    m_stack->addWidget(m_list);
    m_stack->setCurrentWidget(m_list);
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
        m_clicked = m_model->itemAt(m_sort->mapToSource(index));
        open();
        m_clicked.reset();
    });
    for (auto *sel : {m_list->selectionModel(), m_icons->selectionModel()})
        connect(sel, &QItemSelectionModel::selectionChanged, this, &TQExplorerViewController::statusChanged);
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
    m_state->hide();
    stackLayout->addWidget(m_state);
    stackLayout->addWidget(m_stack, 1);
    body->addWidget(stackHolder, 1);
    layout->addLayout(body, 1);
    setIconSize(32);
    changeViewToList();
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
    refreshLocation();
}

void TQExplorerViewController::setColorIndex(int index)
{
    m_colorIndex = TQPaneColorIndex::bounded(index);
    m_boxModel->setColorIndex(m_colorIndex);
    const QString bar = TQImages::path(QStringLiteral("mb_boxbar_c0%1_01").arg(m_colorIndex + 1));
    m_boxBar->setStyleSheet(bar.isEmpty() ? QString()
                                          : QStringLiteral("TQBoxBarView { border-image: url(%1) 0 0 0 0 stretch stretch; }").arg(bar));
}

QList<TQBoxInfo> TQExplorerViewController::boxes() const { return m_boxModel->boxes(); }

bool TQExplorerViewController::loading() const
{
    return m_boxesLoading || m_searching || m_checkingMember || fileCommandRunning() || m_model->loading();
}

QString TQExplorerViewController::errorText() const { return m_error; }

void TQExplorerViewController::showState()
{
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

QString TQExplorerViewController::boxFolder(const TQBoxInfo &box) const
{
    if (m_kind == Own) {
        const auto device = TQGlobalData::sharedManager()->deviceInfo();
        return TQFileOperationManager::joinPath(device ? device->mountPath() : QString(), box.name());
    }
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

void TQExplorerViewController::reloadBox()
{
    if (m_disable)
        return;
    const QString keep = m_currentDir;
    if (m_kind == Own) {
        QList<TQBoxInfo> list{TQBoxInfo(TQBoxInfo::recvBoxName(), 0)};
        list += TQBoxManager::sharedManager()->list();
        applyBoxes(list, keep);
        return;
    }
    // A member's boxes are its top folder's entries.
    if (!m_boxListing) {
        m_boxListing = new TQFolderListing(this);
        connect(m_boxListing, &TQFolderListing::finished, this,
                [this](const TQFolderListResult &result, const TQFileSystemItem::ChildrenChange &) {
                    m_boxesLoading = false;
                    if (!result.ok()) {
                        m_error = result.message;
                        showState();
                        return;
                    }
                    m_error.clear();
                    QList<TQBoxInfo> list;
                    for (const auto &item : *m_boxesRoot->children())
                        list << TQBoxInfo(item->relativePath(), 1);
                    applyBoxes(list, m_pendingKeep);
                });
    }
    m_pendingKeep = keep;
    m_boxesRoot = folderItem(QString());
    m_boxesLoading = true;
    showState();
    m_boxListing->start(m_boxesRoot);
}

void TQExplorerViewController::applyBoxes(const QList<TQBoxInfo> &list, const QString &keepDir)
{
    const int r = m_hasSelectedBox ? m_boxModel->rowOf(m_selectedBox.name()) : -1;
    const QString previousBox = m_hasSelectedBox ? m_selectedBox.name() : QString();
    m_isSkip = true;
    m_boxModel->setBoxes(list);
    const int n = int(list.size());
    int s = 0;
    const int again = previousBox.isEmpty() ? -1 : m_boxModel->rowOf(previousBox);
    if (again >= 0)
        s = again;
    else if (r >= 0 && r < n)
        s = r;
    else if (n >= 2 && m_kind == Own && TQGlobalData::sharedManager()->softType() == TQSoftType::Server)
        s = 1;
    if (n == 0) {
        // A member without published boxes: nothing to show.
        m_hasSelectedBox = false;
        m_rootDir.clear();
        m_currentDir.clear();
        m_model->setRoot(nullptr);
        m_boxName->clear();
        m_boxPublish->clear();
        m_isSkip = false;
        setControlsEnabled();
        showState();
        Q_EMIT statusChanged();
        return;
    }
    const bool sameBox = again >= 0 && again == s && m_model->root();
    if (sameBox) {
        // The same box stays: its shown folders take their fresh entries in
        // place, so the selection and the expanded rows stay.
        m_boxBar->selectionModel()->setCurrentIndex(m_boxModel->index(s), QItemSelectionModel::ClearAndSelect);
        m_selectedBox = list[s];
        m_boxName->setText(m_selectedBox.displayName());
        m_boxPublish->setText(TQTranslation::core(m_selectedBox.publishText()));
        m_isSkip = false;
        reloadFileSystem();
        return;
    }
    m_isSkip = (r == s);
    m_boxBar->selectionModel()->clear();
    m_boxBar->selectionModel()->setCurrentIndex(m_boxModel->index(s), QItemSelectionModel::ClearAndSelect);
    // The folder shown before comes back when it still lies in the box.
    if (!keepDir.isEmpty() && keepDir != m_currentDir && standard(keepDir).startsWith(standard(m_rootDir) + u'/'))
        openDir(keepDir);
    m_isSkip = false;
    Q_EMIT statusChanged();
}

void TQExplorerViewController::setSelectedBoxInfo(const TQBoxInfo &box)
{
    if (m_hasSelectedBox && box.name() == m_selectedBox.name() && !m_currentDir.isEmpty())
        return;
    m_boxChanging = true;
    if (m_hasSelectedBox && !m_isSkip && m_selectedBox.name() != box.name())
        recordBoxChange(m_selectedBox);
    m_selectedBox = box;
    m_hasSelectedBox = true;
    const int row = m_boxModel->rowOf(box.name());
    if (row < 0) {
        setControlsEnabled();
        m_boxChanging = false;
        return;
    }
    const bool skip = m_isSkip;
    m_isSkip = true;
    if (m_boxBar->currentIndex().row() != row)
        m_boxBar->selectionModel()->setCurrentIndex(m_boxModel->index(row), QItemSelectionModel::ClearAndSelect);
    m_isSkip = skip;
    m_boxName->setText(box.displayName());
    m_boxPublish->setText(TQTranslation::core(box.publishText()));
    m_rootDir = boxFolder(box);
    m_currentDir = m_rootDir;
    openDir(m_rootDir);
    setControlsEnabled();
    m_boxChanging = false;
    Q_EMIT statusChanged();
}

void TQExplorerViewController::recordBoxChange(const TQBoxInfo &previous)
{
    m_history.record({m_currentDir, previous.name()});
}

void TQExplorerViewController::openDir(const QString &folder)
{
    if (folder.isEmpty() || m_disable)
        return;
    if (m_kind == Own && !TQFileOperationManager::exists(folder)) {
        setControlsEnabled();
        return;
    }
    if (!m_currentDir.isEmpty() && !m_boxChanging && standard(folder) != standard(m_currentDir))
        m_history.record({m_currentDir, {}});
    m_currentDir = folder;
    m_error.clear();
    ++m_searchRun; // a search of the folder left behind answers nowhere
    m_searchTask.cancel();
    m_searching = false;
    m_inResults = false;
    m_model->setShowsFolders(false);
    m_list->setColumnHidden(TQFileItemModel::FolderColumn, true);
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
    if (!m_model->root()) {
        openDir(m_currentDir);
        return;
    }
    m_model->refresh();
    showState();
    Q_EMIT statusChanged();
}

void TQExplorerViewController::relist(bool restart)
{
    if (m_disable || m_inResults || m_searching || m_currentDir.isEmpty() || !m_model->root())
        return;
    if (!restart && loading())
        return;
    m_model->refresh(true, restart);
}

bool TQExplorerViewController::showsFolder(const QString &folder) const
{
    if (m_currentDir.isEmpty())
        return false;
    const QString wanted = standard(folder);
    if (wanted == standard(m_currentDir))
        return true;
    const TQFileSystemItemList shown = m_model->shownFolders();
    return std::any_of(shown.begin(), shown.end(),
                       [&](const TQFileSystemItemPtr &f) { return standard(f->fullPath()) == wanted; });
}

void TQExplorerViewController::foldersChanged(const QString &ip, const QStringList &folders)
{
    for (TQExplorerViewController *pane : all()) {
        if (pane->memberIp() != ip)
            continue;
        if (folders.isEmpty()
            || std::any_of(folders.begin(), folders.end(), [pane](const QString &f) { return pane->showsFolder(f); }))
            pane->relist(true);
    }
}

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
    if (!gone.isEmpty())
        m_watcher->removePaths(gone);
    QStringList fresh;
    for (const QString &path : wanted)
        if (!watched.contains(path))
            fresh << path;
    if (!fresh.isEmpty())
        m_watcher->addPaths(fresh);
}

void TQExplorerViewController::followCatalogue()
{
    // Whoever changes the catalogue (a box command here, the New Box
    // window, the publish selection, a member's request), the box bar
    // follows: at once when the change was made on this thread, so a box
    // command ends with its box bar right, queued from any other.
    TQBoxCatalogueNotifier *n = TQBoxManager::notifier();
    auto again = [this] { reloadBox(); };
    connect(n, &TQBoxCatalogueNotifier::catalogueLoaded, this, again);
    connect(n, &TQBoxCatalogueNotifier::boxAdded, this, again);
    connect(n, &TQBoxCatalogueNotifier::boxRemoved, this, again);
    connect(n, &TQBoxCatalogueNotifier::boxRenamed, this, again);
    connect(n, &TQBoxCatalogueNotifier::boxPublishChanged, this, again);
    connect(n, &TQBoxCatalogueNotifier::boxesReordered, this, again);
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

void TQExplorerViewController::memberChecked(bool answered, const QString &name, int tabColor)
{
    showState();
    if (answered) {
        TQMemberManager::answeredAgain(m_memberIp);
        setAccountName(name);
        setColorIndex(tabColor);
        if (m_disable) {
            setDisable(false);
            reloadBox();
        }
        Q_EMIT statusChanged();
        return;
    }
    if (m_disable)
        return;
    // Told once, naming the member, whoever finds it quiet first.
    TQMemberManager::tellNotAnswering(m_memberIp, accountName());
    setDisable(true);
    setColorIndex(TQPaneColorIndex::MemberGone);
    Q_EMIT statusChanged();
}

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
    const QString current = standard(m_currentDir);
    const QString root = standard(m_rootDir);
    return parentOf(current).size() >= root.size() && current != root;
}

void TQExplorerViewController::moveParent()
{
    if (hasParent())
        openDir(parentOf(m_currentDir));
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
    if (key < 0 || key > 3)
        return;
    const Qt::SortOrder order = ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
    if (m_sort->sortColumn() != key || m_sort->sortOrder() != order)
        m_sort->sort(key, order);
    if (m_list) {
        QSignalBlocker block(m_list->header());
        m_list->header()->setSortIndicator(key, order);
    }
}

int TQExplorerViewController::sortKey() const { return qMax(0, m_sort->sortColumn()); }

bool TQExplorerViewController::sortAscending() const { return m_sort->sortOrder() == Qt::AscendingOrder; }

namespace {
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
    if (text.isEmpty()) {
        m_searching = false;
        leaveResults();
        reloadBox();
        showState();
        return;
    }
    if (m_disable || m_currentDir.isEmpty())
        return;
    const quint64 run = m_searchRun;
    const QString folder = m_currentDir;
    const QString ip = memberIp();
    m_searching = true;
    m_error.clear();
    m_boxName->setText(tr("検索結果：（%1）").arg(searchedFolderText()));
    showState();
    m_searchTask = TQTasks::run(this,
        [folder, ip, text](const std::atomic<bool> &cancel) {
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
    m_model->setShowsFolders(true);
    m_model->showItems(folderItem(m_currentDir), items);
    m_list->setColumnHidden(TQFileItemModel::FolderColumn, false);
    showState();
    Q_EMIT statusChanged();
}

void TQExplorerViewController::leaveResults()
{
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
    m_icons->setGridSize(QSize(4 * v, 2 * v + fontMetrics().height() + 8));
}

void TQExplorerViewController::toggleOutline(bool narrow)
{
    Q_EMIT focusRequested();
    m_narrow = narrow;
    const int w = m_boxBar->width();
    const int k = w < WideBoxBar ? w : NarrowBoxBar;
    m_boxBar->setFixedWidth(narrow ? k : WideBoxBar);
    m_boxToggle->setIcon(TQImages::icon(narrow ? QStringLiteral("show_box_enable") : QStringLiteral("hide_box_enable")));
    m_boxToggle->setToolTip(narrow ? tr("ボックス名表示") : tr("ボックス名非表示"));
    m_newBox->setText(narrow ? QString() : tr("新規作成"));
    m_boxBar->viewport()->update();
}

int TQExplorerViewController::boxBarWidth() const { return m_boxBar->width(); }

void TQExplorerViewController::selectNames(const QStringList &names)
{
    QAbstractItemView *view = isListViewMode() ? static_cast<QAbstractItemView *>(m_list) : m_icons;
    view->selectionModel()->clear();
    for (int row = 0; row < m_sort->rowCount(); ++row) {
        const QModelIndex i = m_sort->index(row, 0);
        if (names.contains(i.data().toString()))
            view->selectionModel()->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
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
    view->selectionModel()->select(rows, QItemSelectionModel::Toggle);
}

void TQExplorerViewController::focusSearch()
{
    m_search->setFocus(Qt::ShortcutFocusReason);
    m_search->selectAll();
}

TQFileSystemItemPtr TQExplorerViewController::selectedFileInfo() const
{
    if (m_clicked)
        return m_clicked;
    const TQFileSystemItemList list = selectedFileList();
    if (isListViewMode()) {
        const QModelIndex current = m_list->selectionModel()->currentIndex();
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
        const QString root = standard(m_rootDir);
        const QString current = standard(m_currentDir);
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
        if (standard(part.path) == standard(m_currentDir)) {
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

void TQExplorerViewController::setFoldersFirst(bool first) { m_sort->setFoldersFirst(first); }

void TQExplorerViewController::refreshFreeSpace()
{
    if (m_kind == Placeholder || m_disable)
        return;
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
            if (ip.isEmpty())
                return TQFileOperationManager::diskFreeSpace(path);
            return TQMemberFileOperations::freeSpace(path, ip);
        },
        [this](const std::optional<quint64> &free) {
            m_freeSpaceAsked = false;
            m_freeSpace = free;
            Q_EMIT statusChanged();
            if (m_freeSpaceAgain) {
                m_freeSpaceAgain = false;
                refreshFreeSpace();
            }
        });
}
