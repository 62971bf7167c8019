#include "ui/settings/memberlistwindow.h"

#include "core/chatmsgmanager.h"
#include "core/chatnotifier.h"
#include "core/memberinfo.h"
#include "core/usersetting.h"
#include "members/membermanager.h"
#include "members/membernotifier.h"
#include "runtime/processingwindow.h"
#include "ui/messages/messagewindows.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QCoreApplication>

TQMemberListWindowController::TQMemberListWindowController(bool isServerSoft, QWidget *parent)
    : TQModalDialog(parent), m_isServerSoft(isServerSoft)
{
    setObjectName(QStringLiteral("MemberListWindow"));
    setWindowTitle(tr("メンバーリスト"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    m_allCheckButton = new QCheckBox(tr("すべて"));
    m_allCheckButton->setObjectName(QStringLiteral("allCheckButton"));
    m_allCheckButton->setVisible(isServerSoft);
    connect(m_allCheckButton, &QCheckBox::clicked, this, &TQMemberListWindowController::toggleCheckState);
    top->addWidget(m_allCheckButton);
    top->addStretch();
    auto *search = new QPushButton(tr("検索"));
    search->setObjectName(QStringLiteral("searchButton"));
    connect(search, &QPushButton::clicked, this, &TQMemberListWindowController::refreshView);
    top->addWidget(search);
    layout->addLayout(top);

    m_table = new QTableWidget(0, 4);
    m_table->setObjectName(QStringLiteral("tableView"));
    m_table->setHorizontalHeaderLabels({tr("ユーザー名"), tr("種類"), tr("IPアドレス"), tr("未読")});
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(UnreadColumn, QHeaderView::ResizeToContents);
    m_table->verticalHeader()->hide();
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setMinimumSize(460, 220);
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!m_filling && item->column() == 0)
            checkedChanged(item->row(), item->checkState() == Qt::Checked);
    });
    layout->addWidget(m_table);
    // A double click on a member with unread messages opens the conversation.
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { openConversation(row); });
    connect(TQChatMsgManager::notifier(), &TQChatNotifier::unreadChanged, this, [this] { reloadTable(); });

    auto *buttons = new QDialogButtonBox;
    QPushButton *ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    buttons->addButton(tr("キャンセル"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TQMemberListWindowController::confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &TQMemberListWindowController::dialogCancel);
    layout->addWidget(buttons);

    m_userList = TQMemberManager::findAll();
    reloadTable();

    // The list follows the registry while the window is open (the monitor
    // and the search change it on their threads; the changes come here
    // queued): a changed member's row shows its new values, members that
    // left go, a member that came is added, and the end of this window's
    // own search gives the registry's order with every mark cleared.
    TQMemberRegistryNotifier *registry = TQMemberManager::notifier();
    connect(registry, &TQMemberRegistryNotifier::memberAdded, this, [this](const TQMemberSnapshot &member) {
        const auto entry = TQMemberManager::findByMemberId(member->memberId());
        if (!entry || m_userList.contains(entry))
            return;
        m_userList.append(entry);
        reloadTable();
    });
    connect(registry, &TQMemberRegistryNotifier::memberChanged, this, [this](const TQMemberSnapshot &) {
        reloadTable(); // the rows are the registry's own records
    });
    connect(registry, &TQMemberRegistryNotifier::membersRemoved, this, [this](const QStringList &memberIds) {
        m_userList.removeIf([&](const auto &m) { return memberIds.contains(m->memberId(), Qt::CaseInsensitive); });
        reloadTable();
    });
    connect(registry, &TQMemberRegistryNotifier::discoveryFinished, this, [this](int) {
        if (!m_searching)
            return;
        m_userList = TQMemberManager::findAll();
        m_allCheckButton->setTristate(false);
        m_allCheckButton->setCheckState(Qt::Unchecked);
        reloadTable();
    });
}

void TQMemberListWindowController::showEvent(QShowEvent *event)
{
    TQModalDialog::showEvent(event);
    if (m_loaded)
        return;
    m_loaded = true;
    // An empty registry is searched at once, once the window is up.
    if (m_userList.isEmpty())
        QTimer::singleShot(0, this, &TQMemberListWindowController::refreshView);
}

Qt::CheckState TQMemberListWindowController::summary(const Members &members)
{
    int marked = 0;
    for (const auto &m : members)
        marked += m->checked() ? 1 : 0;
    if (members.isEmpty() || marked == members.size())
        return Qt::Checked;
    return marked == 0 ? Qt::Unchecked : Qt::PartiallyChecked;
}

void TQMemberListWindowController::markServers(const Members &members, bool on)
{
    for (const auto &m : members)
        m->setChecked(on && m->isSoftTypeServer());
}

void TQMemberListWindowController::rowChecked(const Members &members, int row, bool checked, bool isServerSoft)
{
    if (row < 0 || row >= members.size())
        return;
    members[row]->setChecked(checked);
    if (!isServerSoft)
        for (int i = 0; i < members.size(); ++i)
            if (i != row)
                members[i]->setChecked(false);
}

Qt::CheckState TQMemberListWindowController::allCheckState() const
{
    return m_allCheckButton->checkState();
}

void TQMemberListWindowController::refreshView()
{
    m_searching = true;
    TQProcessingWindowController::run([] {
        QThread::msleep(1000);
        TQMemberManager::getAllZuvoMembers();
    });
    // The search's end came through the registry's discoveryFinished,
    // served while the busy window waited.
    m_searching = false;
}

void TQMemberListWindowController::toggleCheckState()
{
    const bool on = m_allCheckButton->checkState() != Qt::Unchecked;
    markServers(m_userList, on);
    m_allCheckButton->setTristate(false);
    m_allCheckButton->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    reloadTable();
}

void TQMemberListWindowController::checkedChanged(int row, bool checked)
{
    rowChecked(m_userList, row, checked, m_isServerSoft);
    const Qt::CheckState state = summary(m_userList);
    m_allCheckButton->setTristate(state == Qt::PartiallyChecked);
    m_allCheckButton->setCheckState(state);
    reloadTable();
}

void TQMemberListWindowController::confirm()
{
    m_selected.clear();
    for (const auto &m : m_userList)
        if (m->checked())
            m_selected.append(m);
    dialogOK();
}

QString TQMemberListWindowController::chatKeyOf(const TQMemberInfo &member)
{
    return TQChatMsgManager::makeChatKey({TQUserSetting::userId().value_or(QString()), member.memberId()});
}

void TQMemberListWindowController::openConversation(int row)
{
    if (row < 0 || row >= m_userList.size())
        return;
    const auto member = m_userList[row];
    const QString key = chatKeyOf(*member);
    if (TQChatMsgManager::unreadCount(key) < 1)
        return;
    // The conversation window is not modal: it opens once this list has
    // ended its modal run, as cancel ends it.
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [member, key] { TQMessageWindows::open({member}, std::nullopt, key); });
    dialogCancel();
}

void TQMemberListWindowController::reloadTable()
{
    m_filling = true;
    m_table->setRowCount(int(m_userList.size()));
    for (int row = 0; row < m_userList.size(); ++row) {
        const auto &m = m_userList[row];
        auto *name = new QTableWidgetItem(m->memberName());
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        name->setCheckState(m->checked() ? Qt::Checked : Qt::Unchecked);
        m_table->setItem(row, 0, name);
        const QString kind = m->softType() == TQSoftType::Server ? tr("サーバーソフト")
                             : m->softType() == TQSoftType::Client ? tr("クライアントソフト")
                                                  : tr("モバイル");
        m_table->setItem(row, 1, new QTableWidgetItem(kind));
        m_table->setItem(row, 2, new QTableWidgetItem(m->memberIp()));
        const int unread = TQChatMsgManager::unreadCount(chatKeyOf(*m));
        auto *count = new QTableWidgetItem(unread > 0 ? QString::number(unread) : QString());
        count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_table->setItem(row, UnreadColumn, count);
    }
    m_filling = false;
}
