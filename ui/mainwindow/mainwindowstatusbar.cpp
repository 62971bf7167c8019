#include "ui/mainwindow/mainwindow.h"

#include "ui/explorer/explorerview.h"
#include "ui/mainwindow/panewidget.h"

#include <QLabel>
#include <QSlider>
#include <QStatusBar>

void TQMainWindowController::makeStatusBar()
{
    m_statusLabel = new QLabel;
    m_statusLabel->setObjectName(QStringLiteral("statusBarTextField1"));
    statusBar()->addWidget(m_statusLabel, 1);
    m_iconSizeSlider = new QSlider(Qt::Horizontal);
    m_iconSizeSlider->setObjectName(QStringLiteral("iconSizeSlider"));
    m_iconSizeSlider->setRange(16, 64);
    m_iconSizeSlider->setValue(m_iconSize);
    m_iconSizeSlider->setFixedWidth(120);
    m_iconSizeSlider->setToolTip(tr("アイコンのサイズ"));
    connect(m_iconSizeSlider, &QSlider::valueChanged, this, &TQMainWindowController::iconSizeSliderChanged);
    statusBar()->addPermanentWidget(m_iconSizeSlider);
}

void TQMainWindowController::iconSizeSliderChanged(int value)
{
    // The icon views take 4v × 2v items.
    m_iconSize = value;
    for (TQPaneWidget *p : panes())
        if (p->explorer())
            p->explorer()->setIconSize(value);
}

void TQMainWindowController::refreshStatusBar()
{
    m_statusLabel->setText(statusText());
}

QString TQMainWindowController::statusText() const
{
    TQPaneWidget *pane = focusedPane();
    if (!pane)
        return {};
    const TQExplorerViewController *e = pane->explorer();
    if (!e)
        return TQPaneLayout::statusText(0, 0, QString());
    // The disk of the pane's own member, as the pane last weighed it.
    const auto free = e->freeSpace();
    const QString freeText = free ? TQPaneLayout::formatNumber(*free) : QString();
    return TQPaneLayout::statusText(e->displayCount(), e->selectedCount(), freeText);
}
