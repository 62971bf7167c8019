#pragma once

#include <QList>
#include <QString>
#include <QWidget>

// A pane's tab strip: one tab per pane it lists (its own and, in the
// one-pane layout, its neighbours), drawn with the pane's tab image and
// colour, the name shortened to fit, a close button on the tabs of other
// members' panes. A click on another tab asks to show that pane; a tab may
// be dragged to another place in the strip where the rules allow it
// (ui/mainwindow/tablogic.h); a right click asks for the tab menu. The
// strip only draws and reports: the main window changes the panes.
class TQTabStrip : public QWidget
{
    Q_OBJECT

public:
    struct Tab
    {
        QString name;
        int colorIndex = 0;
        bool closable = false; // another member's pane
        bool local = false;    // this computer's own pane
        bool current = false;  // the pane the strip belongs to
    };

    explicit TQTabStrip(QWidget *parent = nullptr);

    void setTabs(const QList<Tab> &tabs);
    const QList<Tab> &tabs() const { return m_tabs; }
    // Dragging is offered only while the strip lists the neighbours.
    void setDragEnabled(bool enabled) { m_dragEnabled = enabled; }
    bool dragEnabled() const { return m_dragEnabled; }

    QRect tabRect(int index) const;
    QRect closeRect(int index) const;
    int tabAt(const QPoint &pos) const;
    // The drop position (0 .. count) nearest to x.
    int dropPosition(int x) const;
    // The text a tab shows in the room it has.
    QString shownName(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void tabClicked(int index);
    void closeRequested(int index);
    // A drag of the tab at q ended at position p, and the rules take it.
    void tabDropped(int q, int p);
    void menuRequested(int index, const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Each tab as wide as its name needs (at least the standard width);
    // when they do not all fit, the strip's own tab keeps its width and
    // the neighbours share the rest.
    void layoutTabs();
    int naturalWidth(int index) const;

    QList<Tab> m_tabs;
    bool m_dragEnabled = false;
    int m_pressed = -1;
    bool m_pressedClose = false;
    QPoint m_pressPos;
    bool m_dragging = false;
    int m_dropAt = -1;
    QList<int> m_left;  // each tab's left edge
    QList<int> m_width; // and width
};
