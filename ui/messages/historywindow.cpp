/*
 * Lists the past conversations in a table and opens the one that is double-clicked. The
 * constructor builds the widgets, then windowDidLoad reads and sorts m_chatHistoryList and fills
 * the rows in that order, so a row number is also an index into the list. selectUser relies on
 * this; it looks for a window the conversation already has, makes one if there is none, and ends
 * the modal run.
 */
#include "ui/messages/historywindow.h"

#include "core/chatmsgmanager.h"
#include "core/exception.h"
#include "core/log.h"
#include "core/memberinfo.h"
#include "ui/messages/messagewindow.h"
#include "ui/messages/messagewindows.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

TQMessageHistoryWindowController::TQMessageHistoryWindowController(QWidget *parent) : TQModalDialog(parent)
{
    setObjectName(QStringLiteral("MessageHistoryWindow"));
    setWindowTitle(tr("メッセージ履歴"));
    auto *layout = new QVBoxLayout(this);
    m_tableView = new QTableWidget(0, 2);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setHorizontalHeaderLabels({tr("日時"), tr("メンバー")});
    m_tableView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_tableView->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_tableView->verticalHeader()->hide();
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setMinimumSize(440, 240);
    connect(m_tableView, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { selectUser(row); });
    layout->addWidget(m_tableView);
    auto *buttons = new QDialogButtonBox;
    QPushButton *close = buttons->addButton(tr("閉じる"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::rejected, this, &TQModalDialog::dialogCancel);
    layout->addWidget(buttons);
    // Has to come after the table is built, since it fills it.
    windowDidLoad();
}

void TQMessageHistoryWindowController::windowDidLoad()
{
    // If the history can't be read, the list stays empty and the window opens without rows; the
    // failure is only logged.
    try {
        m_chatHistoryList = TQChatMsgManager::findHistory();
    } catch (const TQException &e) {
        TQLog::error(QStringLiteral("message history: %1").arg(e.reason()));
    }
    // Wire times of the same width compare as numbers when compared as text;
    // the latest conversation comes first.
    std::stable_sort(m_chatHistoryList.begin(), m_chatHistoryList.end(),
                     [](const TQChatHistory &a, const TQChatHistory &b) {
                         // Without leading zeros the longer number is the larger one: "1000" has
                         // to come before "999", which a plain text comparison would turn round.
                         // Conversations with equal times keep the order findHistory gave them, as
                         // the sort is stable.
                         if (a.sendDate.size() != b.sendDate.size())
                             return a.sendDate.size() > b.sendDate.size();
                         return a.sendDate.compare(b.sendDate, Qt::CaseSensitive) > 0;
                     });
    m_tableView->setRowCount(int(m_chatHistoryList.size()));
    for (int row = 0; row < m_chatHistoryList.size(); ++row) {
        const TQChatHistory &h = m_chatHistoryList[row];
        m_tableView->setItem(row, 0, new QTableWidgetItem(h.sendDateText()));
        m_tableView->setItem(row, 1, new QTableWidgetItem(h.toNames));
    }
}

void TQMessageHistoryWindowController::selectUser(int row)
{
    // A row outside the list is ignored and the dialog stays open without an answer.
    if (row < 0 || row >= m_chatHistoryList.size())
        return;
    const TQChatHistory h = m_chatHistoryList[row];
    // The cast gives null when no window is found for the key and also when the one found is of
    // another class; in both cases a new window is made.
    auto *window = dynamic_cast<TQVelmoraMessageWindowController *>(TQChatMsgManager::findWindorController(h.chatKey));
    if (!window) {
        const QStringList ids = h.toIds.split(u';');
        const QStringList names = h.toNames.split(u';');
        TQMessageWindows::MemberList members;
        // Ids and names belong together by position, so an empty id is skipped along with its
        // name: ids "a;;c" with names "A;B;C" give a with A and c with C. value(i) yields an empty
        // name where the names run short, while names[i] would read past the end.
        for (qsizetype i = 0; i < ids.size(); ++i) {
            if (ids[i].isEmpty())
                continue;
            auto m = std::make_shared<TQMemberInfo>();
            m->setMemberId(ids[i]);
            m->setMemberName(names.value(i));
            members << m;
        }
        // The stored key is passed on rather than worked out again, so the window belongs to the
        // conversation that was picked.
        window = TQMessageWindows::make(members, h.sendDate, h.chatKey);
    }
    finish(TQWindowAnswer::Ok);
    TQMessageWindows::raise(window);
    hide();
}
