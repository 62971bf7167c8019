#include "ui/mainwindow/mainwindow.h"

#include "ui/mainwindow/panewidget.h"

TQPaneWidget *TQMainWindowController::addMemberPane(const QString &name, const QString &ip, int color)
{
    QList<TQPaneWidget *> before = panes();
    TQPaneWidget *pane = addPane(TQPaneWidget::Member, name, ip, color);
    // The client software shows one member at a time in place of its note.
    for (TQPaneWidget *p : before)
        if (p->kind() == TQPaneWidget::Placeholder)
            closeTab(p);
    pane->setFocus();
    const int n = int(panes().size());
    changeTabCount(m_layout == 1 || n <= 1 ? 1 : qMin(n, 3));
    return pane;
}
