/*
 * Table models for two lists: networks, with a name and a signal icon, and files, with the name
 * shown and the full path as tooltip. Each setter replaces its whole list inside a model reset,
 * and the file list can also lose single rows. A row number is the position in the list, so every
 * change has to be announced to the views as these methods do.
 */
#include "ui/models/listmodels.h"

#include "device/ssidinfo.h"
#include "ui/controls/images.h"
#include "ui/controls/plaintext.h"

#include <QFileInfo>
#include <algorithm>

namespace {
// Accepts only indexes that lie within the table and have no parent.
constexpr auto ValidTopLevel = QAbstractItemModel::CheckIndexOption::IndexIsValid
                               | QAbstractItemModel::CheckIndexOption::ParentIsInvalid;
} // namespace

TQNetworkListModel::TQNetworkListModel(const QStringList &headers, QObject *parent)
    : QAbstractTableModel(parent), m_headers(headers)
{
}

void TQNetworkListModel::setNetworks(const SsidList &networks)
{
    beginResetModel();
    m_networks.clear();
    // Null entries are dropped here, which is why data() can dereference a row without a test.
    for (const auto &n : networks)
        if (n)
            m_networks << n;
    endResetModel();
}

std::shared_ptr<TQSsidInfo> TQNetworkListModel::network(int row) const
{
    // A row outside the list gives null, such as the -1 of an invalid index when nothing is
    // selected.
    return row >= 0 && row < m_networks.size() ? m_networks[row] : nullptr;
}

int TQNetworkListModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent counts zero.
    return parent.isValid() ? 0 : int(m_networks.size());
}

int TQNetworkListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TQNetworkListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !checkIndex(index, ValidTopLevel))
        return {};
    const TQSsidInfo &n = *m_networks[index.row()];
    if (index.column() == NameColumn && role == Qt::DisplayRole)
        return n.ssidName();
    if (index.column() == SignalColumn && role == Qt::DecorationRole)
        return TQImages::icon(n.rssiImage());
    return {};
}

QVariant TQNetworkListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // A column without a header text falls through to the base class, which numbers sections from
    // 1.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

TQFileListModel::TQFileListModel(const QString &header, QObject *parent) : QAbstractTableModel(parent), m_header(header)
{
}

void TQFileListModel::setPaths(const QStringList &paths)
{
    beginResetModel();
    m_paths = paths;
    endResetModel();
}

// Removes from the highest row down, so that a removal does not shift the rows still to come. With
// four paths and rows 1, 3, 1 the order becomes 3, 1, and the paths 0 and 2 remain; going upwards,
// row 3 would be out of range after the first removal. Duplicates are dropped, since a second pass
// over row 1 would take its successor. Rows outside the list are skipped.
void TQFileListModel::removeRowsOf(QList<int> rows)
{
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : std::as_const(rows)) {
        if (row < 0 || row >= m_paths.size())
            continue;
        beginRemoveRows({}, row, row);
        m_paths.removeAt(row);
        endRemoveRows();
    }
}

int TQFileListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_paths.size());
}

int TQFileListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant TQFileListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !checkIndex(index, ValidTopLevel))
        return {};
    const QString &path = m_paths[index.row()];
    if (role == Qt::DisplayRole)
        return QFileInfo(path).fileName();
    // Files of the same name from different folders look alike in the list; the tooltip tells them
    // apart.
    if (role == Qt::ToolTipRole)
        return TQPlainText::toolTip(path);
    return {};
}

QVariant TQFileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == 0)
        return m_header;
    return QAbstractTableModel::headerData(section, orientation, role);
}
