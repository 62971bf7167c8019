#include "ui/search/searcheverywhere.h"

#include "core/connectionstate.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/mainwindow/panewidget.h"
#include "ui/search/hitreveal.h"
#include "ui/search/searchwindow.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QToolBar>

TQSearchEverywhere::TQSearchEverywhere(TQMainWindowController *main) : QObject(main), m_main(main)
{
    setObjectName(QStringLiteral("searchEverywhere"));
    m_entry = new QLineEdit;
    m_entry->setObjectName(QStringLiteral("searchAllField"));
    m_entry->setPlaceholderText(tr("すべてのメンバーから検索"));
    m_entry->setToolTip(tr("このコンピュータとすべてのメンバーのボックスからファイルを探します (Ctrl+Shift+F)"));
    m_entry->setClearButtonEnabled(true);
    m_entry->setMinimumWidth(160);
    m_entry->setMaximumWidth(220);
    connect(m_entry, &QLineEdit::returnPressed, this, [this] { run(m_entry->text()); });
    if (auto *bar = main->findChild<QToolBar *>(QStringLiteral("toolBar"))) {
        // Beside the connection button, at the right end of the toolbar.
        const QList<QAction *> actions = bar->actions();
        if (actions.isEmpty())
            bar->addWidget(m_entry);
        else
            bar->insertWidget(actions.last(), m_entry);
    }
    // While the network changes no member answers: the search waits for it,
    // as the toolbar's other buttons do.
    auto follow = [this](bool connecting) {
        m_entry->setEnabled(!connecting);
        m_action->setEnabled(!connecting);
    };
    m_action = new QAction(tr("すべてのメンバーから検索..."), main);
    m_action->setObjectName(QStringLiteral("searchAll"));
    m_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F")));
    m_action->setShortcutContext(Qt::WindowShortcut);
    connect(m_action, &QAction::triggered, this, &TQSearchEverywhere::focusEntry);
    static_cast<QWidget *>(main)->addAction(m_action);
    connect(TQConnectionState::instance(), &TQConnectionState::connectingChanged, this, follow);
    follow(TQConnectionState::instance()->connecting());
}

void TQSearchEverywhere::focusEntry()
{
    if (m_entry->isVisibleTo(m_main)) {
        m_entry->setFocus(Qt::ShortcutFocusReason);
        m_entry->selectAll();
        return;
    }
    // The toolbar is hidden: the window's own field takes the text.
    TQSearchWindow *w = window();
    w->show();
    w->raise();
    w->activateWindow();
    if (auto *text = w->findChild<QLineEdit *>(QStringLiteral("searchText")))
        text->setFocus(Qt::ShortcutFocusReason);
}

TQSearchWindow *TQSearchEverywhere::window()
{
    if (!m_window) {
        m_window = new TQSearchWindow(m_main);
        connect(m_window, &TQSearchWindow::openRequested, this,
                [this](const TQSearchHit &hit, const TQSearchTarget &target) { open(hit, target); });
    }
    return m_window;
}

void TQSearchEverywhere::run(const QString &text)
{
    if (text.trimmed().isEmpty())
        return;
    TQSearchWindow *w = window();
    w->show();
    w->raise();
    w->startSearch(text);
}

TQPaneWidget *TQSearchEverywhere::open(const TQSearchHit &hit, const TQSearchTarget &target)
{
    TQPaneWidget *pane = nullptr;
    for (TQPaneWidget *p : m_main->panes()) {
        const bool mine = target.isLocal() ? p->kind() == TQPaneWidget::Own
                                           : p->kind() == TQPaneWidget::Member && p->memberIp() == target.ip;
        if (mine && !p->isDisabled()) {
            pane = p;
            break;
        }
    }
    if (!pane && target.isLocal())
        return nullptr; // this computer's pane is always there in the server role
    // The main window comes forward first: a pane takes the focus (and so
    // its place in the layout) only in the active window.
    m_main->raise();
    m_main->activateWindow();
    QApplication::setActiveWindow(m_main);
    if (!pane)
        pane = m_main->addMemberPane(target.name, target.ip, target.colorIndex);
    m_main->naviToController(pane);
    if (TQExplorerViewController *e = pane->explorer())
        TQHitReveal::reveal(e, QFileInfo(hit.item->fullPath()).path(), hit.item->relativePath());
    return pane;
}
