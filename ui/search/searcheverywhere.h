#pragma once

#include "members/membersearch.h"

#include <QObject>
#include <QPointer>

class QAction;
class QLineEdit;
class TQMainWindowController;
class TQPaneWidget;
class TQSearchWindow;

// The main window's search across this computer and every member: the
// entry in the toolbar (Ctrl+Shift+F goes there), the results window it
// fills, and the opening of a hit in its member's pane, a pane being made
// for the member when none shows it.
class TQSearchEverywhere : public QObject
{
    Q_OBJECT
public:
    explicit TQSearchEverywhere(TQMainWindowController *main);

    QLineEdit *entry() const { return m_entry; }
    QAction *action() const { return m_action; }
    // The results window, made on first use.
    TQSearchWindow *window();
    bool hasWindow() const { return !m_window.isNull(); }

    void run(const QString &text);
    // Shows the hit selected in its folder in the pane of its member.
    TQPaneWidget *open(const TQSearchHit &hit, const TQSearchTarget &target);

private:
    void focusEntry();

    TQMainWindowController *m_main;
    QLineEdit *m_entry;
    QAction *m_action;
    QPointer<TQSearchWindow> m_window;
};
