/*
 * Runs one search at a time and shows its hits in a sorted, filtered tree. startSearch gives up
 * the previous search, binds the model to a new one and only then starts it; the hits pass from
 * the search through the model and the proxy to the view. Indexes that come from the view belong
 * to the proxy, so they are mapped to the source before the model is asked for a hit. Copying and
 * dragging share one path, from the selected rows through hitsOf to mimeDataFor.
 */
#include "ui/search/searchwindow.h"

#include "core/tasks.h"
#include "ui/explorer/explorerclipboard.h"
#include "ui/search/searchresultsmodel.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDrag>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

void TQSearchResultsView::keyPressEvent(QKeyEvent *event)
{
    // Both Return keys are consumed here while a row is current; without one they go on to the
    // base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        Q_EMIT openPressed(currentIndex());
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TQSearchResultsView::startDrag(Qt::DropActions)
{
    // selectedRows gives one index per selected row, so a hit is carried once and not once per
    // column. No function, or a null answer from it, means no drag.
    QMimeData *data = dragData ? dragData(selectionModel()->selectedRows()) : nullptr;
    if (!data)
        return;
    // The drag takes ownership of the data in setMimeData, and Qt deletes the drag itself when it
    // is over.
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    // The hits stay where they are: a drop copies them.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

TQSearchWindow::TQSearchWindow(QWidget *parent)
    : QWidget(parent, Qt::Window), m_targets(&TQMemberSearch::everyone), m_model(new TQSearchResultsModel(this)),
      m_proxy(new TQSearchResultsProxy(this))
{
    setObjectName(QStringLiteral("SearchAllWindow"));
    setWindowTitle(tr("すべてのメンバーから検索"));
    m_proxy->setSourceModel(m_model);

    m_text = new QLineEdit;
    m_text->setObjectName(QStringLiteral("searchText"));
    m_text->setPlaceholderText(tr("ファイル名"));
    m_text->setClearButtonEnabled(true);
    m_start = new QPushButton(tr("検索"));
    m_start->setObjectName(QStringLiteral("searchButton"));
    m_stop = new QPushButton(tr("中止"));
    m_stop->setObjectName(QStringLiteral("stopButton"));
    m_stop->setEnabled(false);
    m_kind = new QComboBox;
    m_kind->setObjectName(QStringLiteral("kindFilter"));
    const std::pair<TQSearchResultsProxy::Filter, QString> kinds[] = {
        {TQSearchResultsProxy::AllKinds, tr("すべての種類")}, {TQSearchResultsProxy::Folders, tr("フォルダ")},
        {TQSearchResultsProxy::Documents, tr("書類")},        {TQSearchResultsProxy::Images, tr("画像")},
        {TQSearchResultsProxy::Audio, tr("音楽")},            {TQSearchResultsProxy::Video, tr("ムービー")},
        {TQSearchResultsProxy::OtherFiles, tr("その他のファイル")}};
    // The filter travels as the entry's data, so the entries can be reordered without changing
    // what each one selects.
    for (const auto &[filter, text] : kinds)
        m_kind->addItem(text, int(filter));
    // Connected only after the entries are in: the first addItem makes entry 0 current and emits
    // currentIndexChanged, and this slot uses m_view, which is not created until further down.
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this](int i) {
        m_proxy->setKindFilter(TQSearchResultsProxy::Filter(m_kind->itemData(i).toInt()));
        m_view->expandAll();
    });

    m_view = new TQSearchResultsView;
    m_view->setObjectName(QStringLiteral("resultsView"));
    m_view->setModel(m_proxy);
    m_view->setSortingEnabled(true);
    // Enabling sorting already sorts by whatever the header indicates, so the wanted column and
    // order are set after it.
    m_view->sortByColumn(TQSearchResultsModel::Name, Qt::AscendingOrder);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setDragEnabled(true);
    m_view->setDragDropMode(QAbstractItemView::DragOnly);
    m_view->setUniformRowHeights(true);
    m_view->setAllColumnsShowFocus(true);
    // A double click means open. On a member's row openIndex finds no hit, so the group simply
    // stays as it is.
    m_view->setExpandsOnDoubleClick(false);
    m_view->header()->setStretchLastSection(false);
    // The names first and wide; the folder takes what is left.
    m_view->header()->setSectionResizeMode(TQSearchResultsModel::Folder, QHeaderView::Stretch);
    // At the 820 pixels of sizeHint, 200 + 70 + 130 = 400 go to these three columns, leaving the
    // folder somewhat under 420 after the margins.
    m_view->header()->resizeSection(TQSearchResultsModel::Name, 200);
    m_view->header()->resizeSection(TQSearchResultsModel::Size, 70);
    m_view->header()->resizeSection(TQSearchResultsModel::Modified, 130);
    m_view->dragData = [this](const QModelIndexList &rows) { return mimeDataFor(hitsOf(rows)); };
    connect(m_view, &QAbstractItemView::doubleClicked, this, &TQSearchWindow::openIndex);
    connect(m_view, &TQSearchResultsView::openPressed, this, &TQSearchWindow::openIndex);
    // New rows of a member show at once.
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parent) {
        // A valid parent is a member that received hits; an invalid one means the members' own
        // rows were inserted, so there is no single row to expand.
        if (parent.isValid())
            m_view->expand(parent);
        else
            m_view->expandAll();
    });
    // A reset drops the expanded state. This connection is made after setModel, so the view's own
    // reset slot runs first and does not undo the expanding.
    connect(m_proxy, &QAbstractItemModel::modelReset, m_view, &QTreeView::expandAll);

    m_counts = new QLabel;
    m_counts->setObjectName(QStringLiteral("countsLabel"));
    m_counts->setTextFormat(Qt::PlainText);

    auto *top = new QHBoxLayout;
    top->addWidget(m_text, 1);
    top->addWidget(m_start);
    top->addWidget(m_stop);
    top->addWidget(m_kind);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_counts);

    connect(m_text, &QLineEdit::returnPressed, this, [this] { startSearch(m_text->text()); });
    connect(m_start, &QPushButton::clicked, this, [this] { startSearch(m_text->text()); });
    connect(m_stop, &QPushButton::clicked, this, &TQSearchWindow::stopSearch);
    connect(m_model, &TQSearchResultsModel::countsChanged, this, &TQSearchWindow::refreshCounts);
    // The widget context limits the shortcut to the view having the focus, so the copy key in the
    // text field still copies text.
    auto *copy = new QShortcut(QKeySequence::Copy, m_view, nullptr, nullptr, Qt::WidgetShortcut);
    connect(copy, &QShortcut::activated, this, &TQSearchWindow::copySelection);
    resize(sizeHint());
    refreshCounts();
}

TQSearchWindow::~TQSearchWindow() { retire(std::move(m_search)); }

// A search given up is stopped and let go of off this thread: a member
// still being connected to holds its thread until the connection's time
// limit, and the window must not wait for that. What it still sends
// reaches nobody (the model counts only its own search's answers).
void TQSearchWindow::retire(std::unique_ptr<TQMemberSearch> search)
{
    if (!search)
        return;
    // A null receiver cuts every connection of the signal, the model's as well as this window's.
    // It is done before cancel, so that nothing emitted by it calls back here.
    disconnect(search.get(), &TQMemberSearch::hitsArrived, nullptr, nullptr);
    disconnect(search.get(), &TQMemberSearch::memberEnded, nullptr, nullptr);
    disconnect(search.get(), &TQMemberSearch::finished, nullptr, nullptr);
    search->cancel();
    // An object can only be moved from the thread it lives in, which is this one. Without a thread
    // it gets no more events, and the pool's thread can delete it.
    search->moveToThread(nullptr);
    TQMemberSearch *old = search.release();
    // The run's task pool; once it has ended (the application is going)
    // the search is let go of here.
    if (!TQTasks::pool().start([old] { delete old; }, nullptr))
        delete old;
}

void TQSearchWindow::startSearch(const QString &text)
{
    // Blank text leaves a running search and its hits untouched.
    if (text.trimmed().isEmpty())
        return;
    // Skipped for equal text, because setText clears the undo history and moves the cursor to the
    // end.
    if (m_text->text() != text)
        m_text->setText(text);
    // Moved out first: assigning over m_search would destroy the old search on this thread.
    retire(std::move(m_search));
    // The text is passed on untrimmed; only the blank test above trims it. Without a target source
    // the search gets an empty list.
    m_search = std::make_unique<TQMemberSearch>(text, m_targets ? m_targets() : QList<TQSearchTarget>{}, m_options);
    // The model is bound before start, so an answer sent at once is not missed.
    m_model->reset(m_search.get());
    connect(m_search.get(), &TQMemberSearch::finished, this, &TQSearchWindow::refreshCounts);
    setWindowTitle(tr("検索：%1").arg(text));
    m_search->start();
    refreshCounts();
}

void TQSearchWindow::stopSearch()
{
    // The search object is kept, so the hits found so far stay listed until the next startSearch.
    if (m_search)
        m_search->cancel();
}

QSize TQSearchWindow::sizeHint() const { return {820, 460}; }

bool TQSearchWindow::searching() const { return m_search && !m_search->isFinished(); }

QString TQSearchWindow::countsText() const { return m_counts->text(); }

void TQSearchWindow::refreshCounts()
{
    // The || binds tighter than the ?:, so either condition is enough to show the counts. Before
    // the first search the label stays blank.
    m_counts->setText(m_search || m_model->memberCount() > 0 ? m_model->countsText() : QString());
    m_stop->setEnabled(m_model->searchingCount() > 0 && searching());
}

TQSearchHitList TQSearchWindow::hitsOf(const QModelIndexList &rows) const
{
    TQSearchHitList hits;
    for (const QModelIndex &row : rows) {
        const TQSearchHit *h = m_model->hit(m_proxy->mapToSource(row));
        // The first hit decides the member: for rows with targets 0, 1, 0 the middle one is
        // skipped and two hits are returned. A member's row gives no hit and decides nothing.
        if (h && (hits.isEmpty() || h->target == hits.first().target))
            hits << *h;
    }
    return hits;
}

QMimeData *TQSearchWindow::mimeDataFor(const TQSearchHitList &hits) const
{
    // Null tells both callers that there is nothing to carry.
    if (hits.isEmpty())
        return nullptr;
    TQFileSystemItemList items;
    for (const TQSearchHit &h : hits)
        items << h.item;
    // The first item answers for all of them, so the list must come from one member, as hitsOf
    // ensures.
    return TQExplorerClipboard::mimeData(items, !items.first()->isRemote());
}

void TQSearchWindow::copySelection()
{
    // The clipboard takes ownership of the data. A selection of members' rows alone gives null and
    // leaves the clipboard as it was.
    if (QMimeData *data = mimeDataFor(hitsOf(m_view->selectionModel()->selectedRows())))
        QApplication::clipboard()->setMimeData(data);
}

void TQSearchWindow::openIndex(const QModelIndex &index)
{
    // The click can fall on any column, so the row is looked up through its first one.
    const TQSearchHit *h = m_model->hit(m_proxy->mapToSource(index.siblingAtColumn(0)));
    if (!h)
        return;
    if (const TQSearchTarget *t = m_model->target(h->target))
        Q_EMIT openRequested(*h, *t);
}
