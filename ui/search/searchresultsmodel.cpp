#include "ui/search/searchresultsmodel.h"

#include "ui/controls/fileicons.h"
#include "ui/controls/plaintext.h"
#include "ui/explorer/fileitemmodel.h"
#include "ui/mainwindow/panewidget.h"

#include <QLocale>
#include <QMimeDatabase>
#include <QPainter>
#include <QPixmap>
#include <QPointer>

namespace {

int kindOf(const TQSearchHit &hit)
{
    if (hit.item->isDir())
        return TQFileIcons::Folder;
    static const QMimeDatabase db;
    return TQFileIcons::kindOf(db.mimeTypeForFile(hit.item->relativePath(), QMimeDatabase::MatchExtension));
}

QIcon swatch(int colorIndex)
{
    QPixmap p(14, 14);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(TQPaneWidget::color(colorIndex));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(1, 1, 12, 12), 3, 3);
    return QIcon(p);
}

} // namespace

TQSearchResultsModel::TQSearchResultsModel(QObject *parent) : QAbstractItemModel(parent) {}

void TQSearchResultsModel::reset(TQMemberSearch *search)
{
    beginResetModel();
    m_groups.clear();
    m_hits = 0;
    if (search)
        for (const TQSearchTarget &t : search->targets())
            m_groups.append(Group{t, TQMemberSearch::End::Pending, {}, {}});
    endResetModel();
    // Answers of a search before this one may still be queued: they count
    // only while their search is the model's.
    const quint64 run = ++m_run;
    if (search) {
        connect(search, &TQMemberSearch::hitsArrived, this, [this, run](const TQSearchHitList &hits) {
            if (run == m_run)
                addHits(hits);
        });
        connect(search, &TQMemberSearch::memberEnded, this,
                [this, run, search = QPointer<TQMemberSearch>(search)](int target, TQMemberSearch::End end, int) {
                    if (run != m_run)
                        return;
                    if (search && target >= 0 && target < m_groups.size())
                        m_groups[target].truncated = search->truncated(target);
                    setEnd(target, end);
                });
    }
    Q_EMIT countsChanged();
}

void TQSearchResultsModel::addHits(const TQSearchHitList &hits)
{
    if (hits.isEmpty())
        return;
    const int g = hits.first().target;
    if (g < 0 || g >= m_groups.size())
        return;
    Group &group = m_groups[g];
    const int first = int(group.hits.size());
    beginInsertRows(index(g, 0), first, first + int(hits.size()) - 1);
    for (const TQSearchHit &h : hits) {
        group.hits.append(h);
        group.kinds.append(kindOf(h));
    }
    m_hits += int(hits.size());
    endInsertRows();
    Q_EMIT dataChanged(index(g, 0), index(g, ColumnCount - 1));
    Q_EMIT countsChanged();
}

void TQSearchResultsModel::setEnd(int target, TQMemberSearch::End end)
{
    if (target < 0 || target >= m_groups.size())
        return;
    m_groups[target].end = end;
    Q_EMIT dataChanged(index(target, 0), index(target, ColumnCount - 1));
    Q_EMIT countsChanged();
}

int TQSearchResultsModel::answeredCount() const
{
    return int(std::count_if(m_groups.begin(), m_groups.end(),
                             [](const Group &g) { return TQMemberSearch::answered(g.end); }));
}

int TQSearchResultsModel::searchingCount() const
{
    return int(std::count_if(m_groups.begin(), m_groups.end(),
                             [](const Group &g) { return g.end == TQMemberSearch::End::Pending; }));
}

int TQSearchResultsModel::silentCount() const { return memberCount() - answeredCount() - searchingCount(); }

QString TQSearchResultsModel::countsText() const
{
    if (m_groups.isEmpty())
        return tr("検索するメンバーがいません");
    QString text = tr("%1 件（%3 メンバー中 %2 メンバーで検索済み）").arg(m_hits).arg(answeredCount()).arg(memberCount());
    if (const int n = searchingCount())
        text += tr("、%1 メンバーが検索中").arg(n);
    if (const int n = silentCount())
        text += tr("、%1 メンバーが応答なし").arg(n);
    return text;
}

QString TQSearchResultsModel::groupName(const TQSearchTarget &t)
{
    if (!t.name.isEmpty())
        return t.name;
    return t.isLocal() ? tr("このコンピュータ") : t.ip;
}

QString TQSearchResultsModel::stateText(const Group &g) const
{
    switch (g.end) {
    case TQMemberSearch::End::Pending:
        return tr("検索中...（%1 件）").arg(g.hits.size());
    case TQMemberSearch::End::Done:
        return g.truncated ? tr("%1 件（以降は省略）").arg(g.hits.size()) : tr("%1 件").arg(g.hits.size());
    case TQMemberSearch::End::Failed:
        return tr("検索できませんでした");
    case TQMemberSearch::End::Silent:
    case TQMemberSearch::End::TimedOut:
        return tr("応答がありません");
    case TQMemberSearch::End::Cancelled:
        return tr("中止しました（%1 件）").arg(g.hits.size());
    }
    return {};
}

const TQSearchHit *TQSearchResultsModel::hit(const QModelIndex &index) const
{
    if (!index.isValid() || index.internalId() == 0)
        return nullptr;
    const int g = int(index.internalId()) - 1;
    if (g >= m_groups.size() || index.row() >= m_groups[g].hits.size())
        return nullptr;
    return &m_groups[g].hits[index.row()];
}

const TQSearchTarget *TQSearchResultsModel::target(int target) const
{
    return target >= 0 && target < m_groups.size() ? &m_groups[target].target : nullptr;
}

QModelIndex TQSearchResultsModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column < 0 || column >= ColumnCount || row < 0)
        return {};
    if (!parent.isValid())
        return row < m_groups.size() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    if (parent.internalId() != 0 || parent.row() >= m_groups.size() || row >= m_groups[parent.row()].hits.size())
        return {};
    return createIndex(row, column, quintptr(parent.row() + 1));
}

QModelIndex TQSearchResultsModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    return createIndex(int(child.internalId()) - 1, 0, quintptr(0));
}

int TQSearchResultsModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_groups.size());
    if (parent.internalId() != 0 || parent.column() != 0 || parent.row() >= m_groups.size())
        return 0;
    return int(m_groups[parent.row()].hits.size());
}

int TQSearchResultsModel::columnCount(const QModelIndex &) const { return ColumnCount; }

QVariant TQSearchResultsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (index.internalId() == 0) {
        const Group &g = m_groups[index.row()];
        if (role == TargetRole)
            return index.row();
        if (role == SortRole)
            return index.row();
        if (index.column() == Name) {
            if (role == Qt::DisplayRole)
                return groupName(g.target);
            if (role == Qt::ToolTipRole)
                return TQPlainText::toolTip(groupName(g.target));
            if (role == Qt::DecorationRole)
                return swatch(g.target.colorIndex);
            if (role == Qt::ForegroundRole)
                return TQPaneWidget::color(g.target.colorIndex).darker(130);
        } else if (index.column() == Folder && role == Qt::DisplayRole) {
            return stateText(g);
        }
        return {};
    }
    const TQSearchHit *h = hit(index);
    if (!h)
        return {};
    const TQFileSystemItemPtr &item = h->item;
    const int g = int(index.internalId()) - 1;
    switch (role) {
    case TargetRole:
        return h->target;
    case KindRole:
        return m_groups[g].kinds.value(index.row());
    case Qt::DisplayRole:
        switch (index.column()) {
        case Name:
            return item->relativePath();
        case Folder:
            return h->folder;
        case Size:
            // As the panes show them: in the language shown, the date short.
            if (item->isDir())
                return QStringLiteral("--");
            if (item->fileSizeInt() >= 0 && item->fileSizeInt() < 1024)
                return TQFileItemModel::sizeTextOf(*item);
            return TQFileSystemItem::sizeText(item->fileSizeInt());
        case Modified:
            return TQFileItemModel::dateTextOf(*item);
        }
        break;
    case Qt::ToolTipRole:
        // A member's names are text, never markup a tooltip would render.
        return TQPlainText::toolTip(index.column() == Folder ? h->folder : item->relativePath());
    case Qt::DecorationRole:
        if (index.column() == Name)
            return TQFileIcons::icon(item->relativePath(), item->isDir());
        break;
    case Qt::TextAlignmentRole:
        if (index.column() == Size)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case SortRole:
        switch (index.column()) {
        case Name:
            return item->relativePath();
        case Folder:
            return h->folder;
        case Size:
            return item->isDir() ? qint64(-1) : item->fileSizeInt();
        case Modified:
            return item->modifiedDateDate() ? item->modifiedDateDate()->toMSecsSinceEpoch() : qint64(0);
        }
        break;
    }
    return {};
}

QVariant TQSearchResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Name:
        return tr("名前");
    case Folder:
        return tr("フォルダ");
    case Size:
        return tr("サイズ");
    case Modified:
        return tr("変更日");
    }
    return {};
}

Qt::ItemFlags TQSearchResultsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.internalId() == 0)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

TQSearchResultsProxy::TQSearchResultsProxy(QObject *parent) : QSortFilterProxyModel(parent)
{
    setSortRole(TQSearchResultsModel::SortRole);
    setSortCaseSensitivity(Qt::CaseInsensitive);
    setSortLocaleAware(true);
    setRecursiveFilteringEnabled(false);
    setDynamicSortFilter(true);
}

void TQSearchResultsProxy::setKindFilter(Filter filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    invalidateFilter();
}

bool TQSearchResultsProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // The members stay in their order whichever way the hits are sorted.
    if (!left.parent().isValid()) {
        const bool less = left.row() < right.row();
        return sortOrder() == Qt::AscendingOrder ? less : !less;
    }
    return QSortFilterProxyModel::lessThan(left, right);
}

bool TQSearchResultsProxy::filterAcceptsRow(int row, const QModelIndex &parent) const
{
    if (!parent.isValid() || m_filter == AllKinds)
        return true;
    const int kind = sourceModel()->index(row, 0, parent).data(TQSearchResultsModel::KindRole).toInt();
    switch (m_filter) {
    case Folders:
        return kind == TQFileIcons::Folder;
    case Documents:
        return kind == TQFileIcons::Document || kind == TQFileIcons::Text;
    case Images:
        return kind == TQFileIcons::Image;
    case Audio:
        return kind == TQFileIcons::Audio;
    case Video:
        return kind == TQFileIcons::Video;
    case OtherFiles:
        return kind == TQFileIcons::File || kind == TQFileIcons::Archive || kind == TQFileIcons::Alias;
    case AllKinds:
        break;
    }
    return true;
}
