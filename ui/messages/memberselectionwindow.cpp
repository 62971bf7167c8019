#include "ui/messages/memberselectionwindow.h"

#include "core/wait.h"

#include "core/memberinfo.h"
#include "core/translation.h"
#include "members/membermanager.h"
#include "runtime/processingwindow.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The search waits this long first, so that members that have just come
// up answer it.
constexpr std::chrono::milliseconds SearchPause{1000};
} // namespace

TQMemberSelectionWindow::TQMemberSelectionWindow(const QString &objectName, const QString &title, QWidget *parent)
    : TQModalDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    m_allCheckButton = new QCheckBox(tr("すべて選択"));
    m_allCheckButton->setObjectName(QStringLiteral("allCheckButton"));
    connect(m_allCheckButton, &QCheckBox::clicked, this, &TQMemberSelectionWindow::toggleCheckState);
    top->addWidget(m_allCheckButton);
    top->addStretch();
    auto *search = new QPushButton(tr("検索"));
    search->setObjectName(QStringLiteral("refreshButton"));
    connect(search, &QPushButton::clicked, this, &TQMemberSelectionWindow::refreshView);
    top->addWidget(search);
    layout->addLayout(top);

    m_tableView = new QTableWidget(0, 3);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setHorizontalHeaderLabels({tr("ユーザー名"), tr("種類"), tr("IPアドレス")});
    m_tableView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tableView->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_tableView->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m_tableView->verticalHeader()->hide();
    m_tableView->setSelectionMode(QAbstractItemView::NoSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setMinimumSize(420, 200);
    connect(m_tableView, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!m_filling && item->column() == 0)
            checkedChanged(item->row(), item->checkState() == Qt::Checked);
    });
    layout->addWidget(m_tableView);

    auto *buttons = new QDialogButtonBox;
    QPushButton *ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    buttons->addButton(tr("キャンセル"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TQMemberSelectionWindow::dialogOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &TQModalDialog::dialogCancel);
    layout->addWidget(buttons);
}

void TQMemberSelectionWindow::windowDidLoad()
{
    offerOnline();
    reloadTable();
}

void TQMemberSelectionWindow::showEvent(QShowEvent *event)
{
    TQModalDialog::showEvent(event);
    if (m_loaded)
        return;
    m_loaded = true;
    // Nobody known: the registry is searched once the window is up.
    if (m_userList.isEmpty())
        QTimer::singleShot(0, this, &TQMemberSelectionWindow::refreshView);
}

void TQMemberSelectionWindow::offerOnline()
{
    m_userList.clear();
    for (const auto &m : TQMemberManager::findOnlineMember())
        if (m && offers(*m))
            m_userList << std::make_shared<TQMemberInfo>(*m); // unmarked
}

void TQMemberSelectionWindow::refreshView()
{
    TQProcessingWindowController::run([this] { searchMember(); });
    offerOnline();
    m_allCheckButton->setTristate(false);
    m_allCheckButton->setCheckState(Qt::Unchecked);
    reloadTable();
}

void TQMemberSelectionWindow::searchMember()
{
    // Scaled, and over at once when the application ends.
    if (TQWait::sleep(SearchPause))
        TQMemberManager::getAllZuvoMembers();
}

Qt::CheckState TQMemberSelectionWindow::summary(const Members &members)
{
    qsizetype marked = 0;
    for (const auto &m : members)
        marked += m->checked() ? 1 : 0;
    if (marked == members.size())
        return Qt::Checked;
    return marked == 0 ? Qt::Unchecked : Qt::PartiallyChecked;
}

void TQMemberSelectionWindow::toggleCheckState()
{
    const bool on = m_allCheckButton->checkState() != Qt::Unchecked;
    for (const auto &m : std::as_const(m_userList))
        m->setChecked(on);
    m_allCheckButton->setTristate(false);
    m_allCheckButton->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    reloadTable();
}

void TQMemberSelectionWindow::checkedChanged(int row, bool checked)
{
    if (row < 0 || row >= m_userList.size())
        return;
    m_userList[row]->setChecked(checked);
    setSummaryState();
}

void TQMemberSelectionWindow::setSummaryState()
{
    const Qt::CheckState state = summary(m_userList);
    m_allCheckButton->setTristate(state == Qt::PartiallyChecked);
    m_allCheckButton->setCheckState(state);
}

void TQMemberSelectionWindow::dialogOK()
{
    m_selected.clear();
    for (const auto &m : std::as_const(m_userList))
        if (m->checked())
            m_selected << m;
    TQModalDialog::dialogOK();
}

void TQMemberSelectionWindow::reloadTable()
{
    m_filling = true;
    m_tableView->setRowCount(int(m_userList.size()));
    for (int row = 0; row < m_userList.size(); ++row) {
        const auto &m = m_userList[row];
        auto *name = new QTableWidgetItem(m->memberName());
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        name->setCheckState(m->checked() ? Qt::Checked : Qt::Unchecked);
        m_tableView->setItem(row, 0, name);
        m_tableView->setItem(row, 1, new QTableWidgetItem(TQTranslation::core(m->softTypeString())));
        m_tableView->setItem(row, 2, new QTableWidgetItem(m->memberIp()));
    }
    m_filling = false;
}

TQSendMemberSelectionWindowController::TQSendMemberSelectionWindowController(QWidget *parent)
    : TQMemberSelectionWindow(QStringLiteral("SendMemberSelectionWindow"), tr("宛先の選択"), parent)
{
    windowDidLoad();
}

bool TQSendMemberSelectionWindowController::offers(const TQMemberInfo &member) const
{
    return member.softType() != TQSoftType::Mobile;
}
