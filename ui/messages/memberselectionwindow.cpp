/*
 * Builds a dialog that lists the online members a subclass's rule accepts and hands back those the
 * user marked. The data runs from the registry into a TQMemberListModel, through a TQMemberFilter
 * that applies offers(), and into the picker that shows it. A subclass calls windowDidLoad() from
 * its own constructor; until then m_picker is null and userList() and the other accessors must not
 * be called. The answer is gathered only in dialogOK(), so a cancelled new dialog answers an empty
 * list.
 */
#include "ui/messages/memberselectionwindow.h"

#include "core/wait.h"

#include "core/memberinfo.h"
#include "core/translation.h"
#include "members/membermanager.h"
#include "ui/controls/memberpicker.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTableView>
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
    // The layout installs itself on the dialog; windowDidLoad() reaches it again through layout().
    new QVBoxLayout(this);
}

void TQMemberSelectionWindow::windowDidLoad()
{
    // Built here, once offers() is the subclass's.
    auto *members = new TQMemberListModel(
        TQMemberListModel::Marks::Many, [](const TQMemberInfo &m) { return TQTranslation::core(m.softTypeString()); },
        {tr("ユーザー名"), tr("種類"), tr("IPアドレス")});
    members->setMembers(TQMemberManager::findOnlineMember());
    members->followRegistry();
    // The online test belongs to the filter because the model follows the registry, where a member
    // may go offline while the dialog is open.
    auto *offered = new TQMemberFilter(
        members, [this](const TQMemberInfo &m) { return m.online() && offers(m); }, TQMemberListModel::AddressColumn);
    // The filter becomes the owner of its source model, so the two are deleted together.
    members->setParent(offered);
    m_picker = new TQMemberPicker(offered, tr("すべて選択"), tr("検索"), QStringLiteral("refreshButton"));
    m_picker->tableView()->setMinimumSize(420, 200);
    connect(m_picker, &TQMemberPicker::searchClicked, this, &TQMemberSelectionWindow::refreshView);
    layout()->addWidget(m_picker);

    auto *buttons = new QDialogButtonBox;
    QPushButton *ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    buttons->addButton(tr("キャンセル"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TQMemberSelectionWindow::dialogOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &TQModalDialog::dialogCancel);
    layout()->addWidget(buttons);
}

TQMemberSelectionWindow::Members TQMemberSelectionWindow::userList() const { return filter()->offered(); }

QCheckBox *TQMemberSelectionWindow::allCheckButton() const { return m_picker->allCheckButton(); }

QTableView *TQMemberSelectionWindow::tableView() const { return m_picker->tableView(); }

TQMemberFilter *TQMemberSelectionWindow::filter() const { return m_picker->filter(); }

void TQMemberSelectionWindow::refreshView()
{
    m_picker->search([this] { searchMember(); }, &TQMemberManager::findOnlineMember);
}

void TQMemberSelectionWindow::searchMember()
{
    // Scaled, and over at once when the application ends.
    if (TQWait::sleep(SearchPause))
        TQMemberManager::getAllZuvoMembers();
}

void TQMemberSelectionWindow::dialogOK()
{
    // Cleared first, so that a repeated OK does not add to an earlier answer. The list is complete
    // before the base class handles the OK.
    m_selected.clear();
    for (const auto &m : filter()->marked())
        m_selected << std::make_shared<TQMemberInfo>(*m); // unmarked copies
    TQModalDialog::dialogOK();
}

TQSendMemberSelectionWindowController::TQSendMemberSelectionWindowController(QWidget *parent)
    : TQMemberSelectionWindow(QStringLiteral("SendMemberSelectionWindow"), tr("宛先の選択"), parent)
{
    // Called from here and not from the base constructor, where offers() would still be pure
    // virtual.
    windowDidLoad();
}

bool TQSendMemberSelectionWindowController::offers(const TQMemberInfo &member) const
{
    return member.softType() != TQSoftType::Mobile;
}
