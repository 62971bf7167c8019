#include "ui/network/targetselectionwindow.h"

#include "device/ssidinfo.h"
#include "runtime/processingwindow.h"
#include "ui/controls/images.h"
#include "ui/network/choicebutton.h"
#include "ui/models/listmodels.h"
#include "ui/network/networknamewindows.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int Width = 480;

// One circle for each UTF-16 unit: "abcd1234" gives eight circles, so the label shows the length
// of the pass phrase but not its text.
QString masked(const QString &password) { return QString(password.size(), QChar(0x25CF)); }
} // namespace

// The job fills list through a reference to this function's local variable, so run() must not
// return before the job has ended. The role is copied into the job.
TQNetworkSettingTargetSelectionWindowController::SsidList
TQNetworkSettingTargetSelectionWindowController::scanBehindBusyWindow(bool serverSoft)
{
    SsidList list;
    TQProcessingWindowController::run([&list, serverSoft] { list = TQNetworkSetting::refreshOtherNetwork(serverSoft); });
    return list;
}

TQNetworkSettingTargetSelectionWindowController::TQNetworkSettingTargetSelectionWindowController(
    bool isServerSoft, TQConnectionMode connectionMode, const QString &networkName, const QString &password, QWidget *parent)
    : TQModalDialog(parent), m_isServerSoft(isServerSoft), m_connectionMode(connectionMode),
      m_networkName(networkName), m_password(password), m_scanner(&scanBehindBusyWindow)
{
    setObjectName(QStringLiteral("NetworkSettingTargetSelectionWindow"));
    setWindowTitle(tr("ネットワーク設定"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    const auto choice = [&](const char *name, const QString &title, const QString &detail) {
        auto *b = new TQChoiceButton;
        b->setObjectName(QLatin1String(name));
        b->setText(title + u'\n' + detail);
        b->setFixedHeight(50);
        layout->addWidget(b);
        return b;
    };
    m_connectSelfNetworkButton = choice("connectSelfNetworkButton", tr("マイネット"),
                                        tr("このヴェルモラが自分のネットワークを運用します"));
    connect(m_connectSelfNetworkButton, &QToolButton::clicked, this, [this] { myNetowrkChecked(); });

    m_mynetAreaGroup = new QWidget;
    m_mynetAreaGroup->setObjectName(QStringLiteral("mynetAreaGroup"));
    m_mynetAreaGroup->setFixedHeight(50);
    auto *mynet = new QGridLayout(m_mynetAreaGroup);
    mynet->setContentsMargins(52, 0, 0, 0);
    mynet->addWidget(new QLabel(tr("ネットワーク名：")), 0, 0);
    m_networkNameLabel = new QLabel;
    m_networkNameLabel->setObjectName(QStringLiteral("networkNameLabel"));
    m_networkNameLabel->setTextFormat(Qt::PlainText);
    mynet->addWidget(m_networkNameLabel, 0, 1);
    mynet->addWidget(new QLabel(tr("パスワード：")), 1, 0);
    m_passwordLabel = new QLabel;
    m_passwordLabel->setObjectName(QStringLiteral("passwordLabel"));
    mynet->addWidget(m_passwordLabel, 1, 1);
    mynet->setColumnStretch(1, 1);
    auto *change = new QPushButton(tr("変更..."));
    change->setObjectName(QStringLiteral("changeMyNetworkButton"));
    connect(change, &QPushButton::clicked, this, &TQNetworkSettingTargetSelectionWindowController::changeMyNetwork);
    mynet->addWidget(change, 0, 2, 2, 1, Qt::AlignVCenter);
    layout->addWidget(m_mynetAreaGroup);

    m_connectOtherNetworkButton = choice("connectOtherNetworkButton", tr("他のネットワーク"),
                                         tr("ほかのヴェルモラが運用しているネットワークに参加します"));
    connect(m_connectOtherNetworkButton, &QToolButton::clicked, this, [this] { otherNetworkChecked(); });

    m_otherNetworkScrollView = new QWidget;
    m_otherNetworkScrollView->setObjectName(QStringLiteral("otherNetworkScrollView"));
    m_otherNetworkScrollView->setFixedHeight(isServerSoft ? 120 : 126);
    auto *other = new QHBoxLayout(m_otherNetworkScrollView);
    other->setContentsMargins(52, 0, 0, 0);
    m_networks = new TQNetworkListModel({tr("ネットワーク名"), tr("電波")}, this);
    m_tableView = new QTableView;
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setModel(m_networks);
    m_tableView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tableView->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_tableView->verticalHeader()->hide();
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setIconSize(QSize(24, 24));
    other->addWidget(m_tableView, 1);
    m_netwrokRefreshButton = new QPushButton(tr("更新"));
    m_netwrokRefreshButton->setObjectName(QStringLiteral("netwrokRefreshButton"));
    connect(m_netwrokRefreshButton, &QPushButton::clicked, this,
            &TQNetworkSettingTargetSelectionWindowController::refreshOtherNetwork);
    other->addWidget(m_netwrokRefreshButton, 0, Qt::AlignTop);
    layout->addWidget(m_otherNetworkScrollView);

    m_connectEasyNetworkButton = choice("connectEasyNetworkButton", tr("かんたん接続"),
                                        tr("近くのヴェルモラどうしで共通のネットワークに参加します"));
    connect(m_connectEasyNetworkButton, &QToolButton::clicked, this, [this] { easyNetworkChecked(); });
    m_connectOfflineButton = choice("connectOfflineButton", tr("オフライン"), tr("どのネットワークにもつなぎません"));
    connect(m_connectOfflineButton, &QToolButton::clicked, this, [this] { offlineChecked(); });
    layout->addStretch(1);

    auto *buttons = new QDialogButtonBox;
    QPushButton *ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    buttons->addButton(tr("キャンセル"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TQNetworkSettingTargetSelectionWindowController::dialogOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &TQModalDialog::dialogCancel);
    layout->addWidget(buttons);

    showMyNet();
    setControlPosition();
}

// A window can be shown more than once; m_loaded keeps a later show from scanning again and
// replacing the list.
void TQNetworkSettingTargetSelectionWindowController::showEvent(QShowEvent *event)
{
    TQModalDialog::showEvent(event);
    if (m_loaded)
        return;
    m_loaded = true;
    // With another network the list is filled at once, once the window is up.
    if (m_connectionMode == TQConnectionMode::OtherNetwork)
        QTimer::singleShot(0, this, &TQNetworkSettingTargetSelectionWindowController::refreshOtherNetwork);
}

TQChoiceButton *TQNetworkSettingTargetSelectionWindowController::choiceButton(TQConnectionMode mode) const
{
    switch (mode) {
    case TQConnectionMode::EasyConnection: return m_connectEasyNetworkButton;
    case TQConnectionMode::OwnNetwork: return m_connectSelfNetworkButton;
    case TQConnectionMode::OtherNetwork: return m_connectOtherNetworkButton;
    // Offline comes here, and so would a mode without a button of its own, so the result is never
    // null.
    default: return m_connectOfflineButton;
    }
}

// A request for the own network is dropped in the client role, where that button is hidden, and
// the former target stays chosen.
void TQNetworkSettingTargetSelectionWindowController::choose(TQConnectionMode mode)
{
    if (mode == TQConnectionMode::OwnNetwork && !m_isServerSoft)
        return;
    m_connectionMode = mode;
    setControlPosition();
}

// The list area is laid out before the scan starts. Each click scans again, even when this target
// is already the chosen one, while the refresh button scans without touching the choice.
void TQNetworkSettingTargetSelectionWindowController::otherNetworkChecked()
{
    choose(TQConnectionMode::OtherNetwork);
    refreshOtherNetwork();
}

// Derives the whole look from m_isServerSoft and m_connectionMode, so it can be called again at
// any time and has to be called after either changes. All four buttons are set, not just the new
// one, because the button chosen before must lose its bold text and its chosen images.
void TQNetworkSettingTargetSelectionWindowController::setControlPosition()
{
    for (TQConnectionMode mode : {TQConnectionMode::EasyConnection, TQConnectionMode::OwnNetwork,
                                  TQConnectionMode::OtherNetwork, TQConnectionMode::Offline}) {
        const auto images = TQNetworkSetting::choiceImages(mode, m_connectionMode);
        TQChoiceButton *b = choiceButton(mode);
        b->setImages(images.normal, images.hover, images.pressed);
        QFont f = b->font();
        f.setBold(mode == m_connectionMode);
        b->setFont(f);
    }
    m_connectSelfNetworkButton->setVisible(m_isServerSoft);
    m_mynetAreaGroup->setVisible(m_isServerSoft && m_connectionMode == TQConnectionMode::OwnNetwork);
    m_otherNetworkScrollView->setVisible(m_connectionMode == TQConnectionMode::OtherNetwork);
    // The height is computed from the same role and mode as the visibility above. The size is
    // fixed, so an area shown or hidden without this call would leave the window at the wrong
    // height.
    setFixedSize(Width, TQNetworkSetting::targetSelectionHeight(m_isServerSoft, m_connectionMode));
}

void TQNetworkSettingTargetSelectionWindowController::showMyNet()
{
    m_networkNameLabel->setText(m_networkName);
    m_passwordLabel->setText(masked(m_password));
}

// A cancel leaves name and pass phrase as they were. The new values are copied while the dialog
// still exists, and they are what the next click on the button starts from.
void TQNetworkSettingTargetSelectionWindowController::changeMyNetwork()
{
    TQNetworkSettingMyNetWindowController dialog(m_networkName, m_password, this);
    if (dialog.runModal() != TQWindowAnswer::Ok)
        return;
    m_networkName = dialog.networkName();
    m_password = dialog.password();
    showMyNet();
}

void TQNetworkSettingTargetSelectionWindowController::refreshOtherNetwork()
{
    // With no scanner set the list is emptied, as calling an empty std::function would throw.
    setUserList(m_scanner ? m_scanner(m_isServerSoft) : SsidList());
}

TQNetworkSettingTargetSelectionWindowController::SsidList TQNetworkSettingTargetSelectionWindowController::userList() const
{
    return m_networks->networks();
}

void TQNetworkSettingTargetSelectionWindowController::setUserList(const SsidList &list)
{
    m_tableView->clearSelection();
    m_networks->setNetworks(list);
}

void TQNetworkSettingTargetSelectionWindowController::dialogOK()
{
    const QModelIndex current = m_tableView->currentIndex();
    const auto network = m_tableView->selectionModel()->hasSelection() ? m_networks->network(current.row()) : nullptr;
    if (TQNetworkSetting::refuse(TQNetworkSetting::checkTarget(m_connectionMode, network != nullptr)))
        return;
    m_ssidInfo = m_connectionMode == TQConnectionMode::OtherNetwork ? network : nullptr;
    TQModalDialog::dialogOK();
}
