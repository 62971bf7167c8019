#pragma once

#include "ui/mainwindow/menuvalidation.h"
#include "ui/mainwindow/panelayout.h"

#include <QWidget>

class QLabel;
class QToolButton;

// The location controls under the panes: first, previous, the pager dots
// (every pane one dot, the shown block one image), next and last. Hidden
// while there is one pane only.
class TQPanePager : public QWidget
{
    Q_OBJECT
public:
    explicit TQPanePager(QWidget *parent = nullptr);
    // The controls that can move in this layout of paneCount panes, and
    // its dots.
    void showLayout(const TQPaneLayout &layout, int paneCount);

signals:
    // NaviToFirst, NaviToPrev, NaviToNext or NaviToLast pressed.
    void moveRequested(TQAction control);

private:
    void drawDots(const TQPaneLayout &layout, int paneCount);

    QToolButton *m_buttons[4] = {};
    QLabel *m_dots = nullptr;
};
