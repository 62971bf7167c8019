#include "ui/mainwindow/mainwindow.h"

#include "ui/explorer/explorerview.h"
#include "ui/mainwindow/mainstatusbar.h"
#include "ui/mainwindow/panewidget.h"

#include <QLabel>

void TQMainWindowController::makeStatusBar()
{
    m_statusBar = new TQMainStatusBar(m_iconSize, tr("アイコンのサイズ"), this);
    setStatusBar(m_statusBar);
    connect(m_statusBar, &TQMainStatusBar::iconSizeChanged, this, &TQMainWindowController::iconSizeSliderChanged);
}

QLabel *TQMainWindowController::statusLabel() const
{
    return m_statusBar->label();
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
    m_statusBar->label()->setText(statusText());
}

QString TQMainWindowController::statusText() const
{
    // With the focus in the toolbar or the search entry the bar goes on
    // telling about the pane in use, as file managers' do.
    TQPaneWidget *pane = focusedPane();
    if (!pane && m_lastFocusedPane && m_panes.contains(m_lastFocusedPane))
        pane = m_lastFocusedPane;
    if (!pane && !m_panes.isEmpty())
        pane = m_panes.first();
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
