/*
 * Lists the registry's members in a modal dialog that ends with the marked ones or by opening a
 * conversation. The model feeds a filter and the picker shows that filter, so a row clicked in the
 * table is mapped back before the model is asked for it. Only confirm fills the selection, and it
 * does so before the dialog ends.
 */
#include "ui/settings/memberlistwindow.h"

#include "core/wait.h"

#include "core/chatmsgmanager.h"
#include "core/memberinfo.h"
#include "members/membermanager.h"
#include "ui/controls/memberpicker.h"
#include "ui/messages/messagewindows.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

TQMemberListWindowController::TQMemberListWindowController(bool isServerSoft, QWidget *parent)
    : TQModalDialog(parent)
{
    setObjectName(QStringLiteral("MemberListWindow"));
    setWindowTitle(tr("メンバーリスト"));
    auto *layout = new QVBoxLayout(this);

    // Any type other than server or client gets the mobile text.
    const auto kind = [](const TQMemberInfo &m) {
        return m.softType() == TQSoftType::Server   ? tr("サーバーソフト")
               : m.softType() == TQSoftType::Client ? tr("クライアントソフト")
                                                    : tr("モバイル");
    };
    auto *members = new TQMemberListModel(isServerSoft ? TQMemberListModel::Marks::Many : TQMemberListModel::Marks::One,
                                          kind, {tr("ユーザー名"), tr("種類"), tr("IPアドレス"), tr("未読")});
    members->setMembers(TQMemberManager::findAll());
    members->followRegistry();
    auto *every = new TQMemberFilter(members, nullptr, TQMemberListModel::UnreadColumn);
    // The filter is built over the model, so it cannot be the model's parent at construction; the
    // model becomes its child here and is deleted with it.
    members->setParent(every);
    m_picker = new TQMemberPicker(every, tr("すべて"), tr("検索"), QStringLiteral("searchButton"));
    m_picker->setAllRule([](const TQMemberInfo &m) { return m.isSoftTypeServer(); });
    // The box is hidden, not removed, for the client software, so allCheckState still has one to
    // read.
    m_picker->allCheckButton()->setVisible(isServerSoft);
    m_picker->tableView()->setMinimumSize(460, 220);
    connect(m_picker, &TQMemberPicker::searchClicked, this, &TQMemberListWindowController::refreshView);
    // A double click on a member with unread messages opens the conversation.
    connect(m_picker->tableView(), &QTableView::doubleClicked, this,
            [this](const QModelIndex &index) { openConversation(m_picker->filter()->mapToSource(index).row()); });
    layout->addWidget(m_picker);

    auto *buttons = new QDialogButtonBox;
    QPushButton *ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    buttons->addButton(tr("キャンセル"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TQMemberListWindowController::confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &TQMemberListWindowController::dialogCancel);
    layout->addWidget(buttons);
}

TQMemberListWindowController::Members TQMemberListWindowController::userList() const { return model()->members(); }

Qt::CheckState TQMemberListWindowController::allCheckState() const { return m_picker->allCheckButton()->checkState(); }

QTableView *TQMemberListWindowController::tableView() const { return m_picker->tableView(); }

TQMemberListModel *TQMemberListWindowController::model() const { return m_picker->model(); }

// getAllZuvoMembers is skipped when the sleep returns false. Its result is not used here: the list
// comes from findAll.
void TQMemberListWindowController::refreshView()
{
    // The search ends with the registry's order, every mark cleared.
    m_picker->search(
        [] {
            // The pause the search begins with is the core's: scaled, and
            // over at once when the application ends.
            if (TQWait::sleep(std::chrono::milliseconds(1000)))
                TQMemberManager::getAllZuvoMembers();
        },
        &TQMemberManager::findAll);
}

void TQMemberListWindowController::confirm()
{
    // Stored before dialogOK, so a caller reading selectedMemberList after the run finds the
    // marks. Cancelling does not come here.
    m_selected = m_picker->filter()->marked();
    dialogOK();
}

void TQMemberListWindowController::openConversation(int row)
{
    // The row counts in model(), not in the table, whose order and rows the filter may change.
    const auto member = model()->member(row);
    if (!member)
        return;
    const QString key = chatKeyOf(*member);
    // With no unread messages the double click does nothing and the list stays open.
    if (TQChatMsgManager::unreadCount(key) < 1)
        return;
    // The conversation window is not modal: it opens once this list has
    // ended its modal run, as cancel ends it.
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [member, key] { TQMessageWindows::open({member}, std::nullopt, key); });
    // The timer above hangs on the application object and captures copies of the member and key,
    // so it still fires if this dialog is destroyed right after its run.
    dialogCancel();
}
