/*
 * Supplies the rows of the box bar and carries out its reordering. A list handed to setBoxes
 * replaces the rows in a full reset, and data builds a row's text, tooltip, icon and height from
 * the stored box and the current colour. The same drag test serves flags, which tells the view
 * what may be picked up, and moveBox, which does the move, so the two agree on the rows that stay
 * put.
 */
#include "ui/explorer/boxbarmodel.h"

#include "ui/controls/images.h"
#include "ui/controls/panecolors.h"
#include "ui/controls/plaintext.h"

#include <QSize>

TQBoxBarModel::TQBoxBarModel(QObject *parent) : QAbstractListModel(parent) {}

void TQBoxBarModel::setBoxes(const QList<TQBoxInfo> &boxes)
{
    beginResetModel();
    m_boxes = boxes;
    endResetModel();
}

void TQBoxBarModel::setColorIndex(int index)
{
    // Only the icons depend on the colour, so just the decoration role is announced. An empty list
    // has no first and last row to name.
    m_colorIndex = TQPaneColorIndex::bounded(index);
    if (!m_boxes.isEmpty())
        Q_EMIT dataChanged(this->index(0), this->index(int(m_boxes.size()) - 1), {Qt::DecorationRole});
}

int TQBoxBarModel::rowOf(const QString &boxName) const
{
    for (int i = 0; i < m_boxes.size(); ++i)
        if (m_boxes[i].name() == boxName)
            return i;
    return -1;
}

bool TQBoxBarModel::canDragRow(int row) const
{
    return m_reorderable && row >= 0 && row < m_boxes.size() && !m_boxes[row].isRecvBox();
}

bool TQBoxBarModel::canDropAt(int boundary) const
{
    // A boundary equal to the row count is valid: it is the place after the last row.
    if (!m_reorderable || boundary < 0 || boundary > m_boxes.size())
        return false;
    // Nothing goes before the receive-only box.
    return !(boundary == 0 && !m_boxes.isEmpty() && m_boxes.first().isRecvBox());
}

int TQBoxBarModel::moveBox(int a, int b)
{
    if (!canDragRow(a) || !canDropAt(b) || a == b)
        return -1;
    // Taking row a out shifts the later boundaries down by one: a = 1, b = 3 lands on row 2, a =
    // 3, b = 1 on row 1. With a = 1, b = 2 the box would land on row 1 again, so nothing moves.
    const int to = a < b ? b - 1 : b;
    if (to == a)
        return -1;
    // A reset makes the view forget its current row, so the caller has to select the returned row
    // again.
    beginResetModel();
    m_boxes.move(a, to);
    endResetModel();
    return to;
}

QString TQBoxBarModel::imageName(const TQBoxInfo &box, int colorIndex)
{
    if (box.isRecvBox())
        return QStringLiteral("BOX_commu_1_C01");
    // The colour index counts from 0, the image names from 1: an open box with index 2 gives
    // BOX_open_1_c03.
    return QStringLiteral("BOX_%1_1_c0%2").arg(box.open() == 1 ? "open" : "close").arg(colorIndex + 1);
}

QString TQBoxBarModel::toolTip(const TQBoxInfo &box)
{
    if (box.isRecvBox())
        return tr("受信専用ボックス");
    return tr("%1：%2").arg(box.open() == 1 ? tr("公開中") : tr("非公開"), box.displayName());
}

int TQBoxBarModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_boxes.size());
}

QVariant TQBoxBarModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_boxes.size())
        return {};
    const TQBoxInfo &box = m_boxes[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return box.isRecvBox() ? tr("受信専用ボックス") : box.displayName();
    case Qt::ToolTipRole:
        // A member names its boxes: shown as they are, never as markup.
        return TQPlainText::toolTip(toolTip(box));
    case Qt::DecorationRole:
        return TQImages::icon(imageName(box, m_colorIndex));
    case Qt::SizeHintRole:
        return QSize(0, 28);
    default:
        return {};
    }
}

Qt::ItemFlags TQBoxBarModel::flags(const QModelIndex &index) const
{
    // The invalid index stands for the space outside the rows; accepting drops there lets one end
    // between or after them.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    if (canDragRow(index.row()))
        f |= Qt::ItemIsDragEnabled;
    return f;
}
