#pragma once

#include "boxes/boxinfo.h"

#include <QAbstractListModel>
#include <QList>

// The box bar: one row per box, in display order, drawn with the pane's
// colour. In the own pane the receive-only box is always the first row and
// the others may be dragged into a new order.
class TQBoxBarModel : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr const char *BoxMimeType = "TQBoxInfoPBoardType";

    explicit TQBoxBarModel(QObject *parent = nullptr);

    void setBoxes(const QList<TQBoxInfo> &boxes);
    const QList<TQBoxInfo> &boxes() const { return m_boxes; }
    void setColorIndex(int index);
    int colorIndex() const { return m_colorIndex; }
    void setReorderable(bool on) { m_reorderable = on; }
    int rowOf(const QString &boxName) const;

    // Moves the box from row a to the drop position b (a row boundary,
    // 0 to the number of rows): removed, then inserted at b - 1 when a < b,
    // else at b. The receive-only box's row and the place before it are
    // refused. The new row, or -1 when nothing moved.
    int moveBox(int a, int b);
    // Whether a box drag may start on the row / end at the boundary.
    bool canDragRow(int row) const;
    bool canDropAt(int boundary) const;

    static QString imageName(const TQBoxInfo &box, int colorIndex);
    static QString toolTip(const TQBoxInfo &box);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<TQBoxInfo> m_boxes;
    int m_colorIndex = 0;
    bool m_reorderable = false;
};
