/*
 * Builds a stretching label, whose text is set from outside through label(), and a slider whose
 * changes leave as iconSizeChanged.
 */
#include "ui/mainwindow/mainstatusbar.h"

#include <QLabel>
#include <QSlider>

TQMainStatusBar::TQMainStatusBar(int iconSize, const QString &sliderToolTip, QWidget *parent) : QStatusBar(parent)
{
    m_label = new QLabel;
    m_label->setObjectName(QStringLiteral("statusBarTextField1"));
    addWidget(m_label, 1);
    m_slider = new QSlider(Qt::Horizontal);
    m_slider->setObjectName(QStringLiteral("iconSizeSlider"));
    m_slider->setRange(16, 64);
    // Set before the connection is made, so the starting size emits nothing; a size of 80 would be
    // held to 64.
    m_slider->setValue(iconSize);
    m_slider->setFixedWidth(120);
    m_slider->setToolTip(sliderToolTip);
    connect(m_slider, &QSlider::valueChanged, this, &TQMainStatusBar::iconSizeChanged);
    addPermanentWidget(m_slider);
}
