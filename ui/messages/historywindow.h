#pragma once

#include "core/chathistory.h"
#include "ui/controls/modaldialog.h"

#include <QList>

class QTableWidget;

// "MessageHistoryWindow": the past conversations, the latest first, with
// the time of their latest message and the other members. A double click
// on a row opens that conversation from the day of its latest message
// (its open window if it has one) and answers Ok.
class TQMessageHistoryWindowController : public TQModalDialog
{
    Q_OBJECT

public:
    explicit TQMessageHistoryWindowController(QWidget *parent = nullptr);

    QList<TQChatHistory> chatHistoryList() const { return m_chatHistoryList; }
    QTableWidget *tableView() const { return m_tableView; }

    // The row's conversation opened; the modal run ends with 0.
    void selectUser(int row);

private:
    void windowDidLoad();

    QTableWidget *m_tableView;
    QList<TQChatHistory> m_chatHistoryList;
};
