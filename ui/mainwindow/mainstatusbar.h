#pragma once

#include <QStatusBar>

class QLabel;
class QSlider;

// The main window's status bar: the focused pane's counts and free space
// at the left, the icon-size slider at the right.
class TQMainStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    TQMainStatusBar(int iconSize, const QString &sliderToolTip, QWidget *parent);
    QLabel *label() const { return m_label; }

signals:
    void iconSizeChanged(int size);

private:
    QLabel *m_label = nullptr;
    QSlider *m_slider = nullptr;
};
