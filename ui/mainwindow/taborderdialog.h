#pragma once

#include "ui/controls/modaldialog.h"

#include <QList>
#include <QStringList>

class QListWidget;
class QPushButton;

// The tab order dialog: the panes by member name, the own pane first in
// grey and fixed there; Up and Down move the selected row. OK answers Ok
// and order() gives the panes' old positions in the new order; Cancel or
// closing the window answers Cancel.
class TQTabOrderChangeWindowController : public TQModalDialog
{
    Q_OBJECT

public:
    explicit TQTabOrderChangeWindowController(const QStringList &memberNames, QWidget *parent = nullptr);

    QList<int> order() const { return m_order; }
    QListWidget *tableView() const { return m_tableView; }
    QPushButton *moveUpButton() const { return m_moveUpButton; }
    QPushButton *moveDownButton() const { return m_moveDownButton; }

public slots:
    void moveUp();
    void moveDown();

private:
    void fill(int selectRow);
    void selectionChanged();

    QStringList m_names;
    QList<int> m_order;
    QListWidget *m_tableView;
    QPushButton *m_moveUpButton;
    QPushButton *m_moveDownButton;
};
