#pragma once

#include "network/networksetting.h"
#include "ui/controls/modaldialog.h"

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTableView;
class TQNetworkListModel;
class TQChoiceButton;
class TQSsidInfo;

// "NetworkSettingTargetSelectionWindow": the four targets of the
// connection procedure (own network, another network, easy connection,
// offline; the client software has no own network). The chosen one shows
// its area: the own network's name and masked pass phrase with the change
// button, or the list of other networks in reach with its refresh button;
// the window takes the height of the role and target. OK with another
// network needs a row of the list.
class TQNetworkSettingTargetSelectionWindowController : public TQModalDialog
{
    Q_OBJECT

public:
    using SsidList = TQNetworkSetting::SsidList;
    // How the list is filled: the device's (or this computer's) scan,
    // already filtered for the role.
    using Scanner = std::function<SsidList(bool serverSoft)>;

    TQNetworkSettingTargetSelectionWindowController(bool isServerSoft, TQConnectionMode connectionMode,
                                                    const QString &networkName, const QString &password,
                                                    QWidget *parent = nullptr);

    // The default scanner: the refresh of TQNetworkSetting, behind the busy
    // window so that this window keeps being drawn while the device scans.
    static SsidList scanBehindBusyWindow(bool serverSoft);
    void setScanner(Scanner scanner) { m_scanner = std::move(scanner); }

    QString networkName() const { return m_networkName; }
    QString password() const { return m_password; }
    std::shared_ptr<TQSsidInfo> ssidInfo() const { return m_ssidInfo; }
    TQConnectionMode connectionMode() const { return m_connectionMode; }
    SsidList userList() const;
    bool isServerSoft() const { return m_isServerSoft; }

    void myNetowrkChecked() { choose(TQConnectionMode::OwnNetwork); }
    void otherNetworkChecked();
    void easyNetworkChecked() { choose(TQConnectionMode::EasyConnection); }
    void offlineChecked() { choose(TQConnectionMode::Offline); }
    void changeMyNetwork();
    void refreshOtherNetwork();
    void dialogOK();
    void setUserList(const SsidList &list);

    TQChoiceButton *choiceButton(TQConnectionMode mode) const;
    QLabel *networkNameLabel() const { return m_networkNameLabel; }
    QLabel *passwordLabel() const { return m_passwordLabel; }
    QTableView *tableView() const { return m_tableView; }
    QWidget *mynetAreaGroup() const { return m_mynetAreaGroup; }
    QWidget *otherNetworkScrollView() const { return m_otherNetworkScrollView; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void choose(TQConnectionMode mode);
    void setControlPosition();
    void showMyNet();

    bool m_isServerSoft;
    TQConnectionMode m_connectionMode;
    QString m_networkName;
    QString m_password;
    std::shared_ptr<TQSsidInfo> m_ssidInfo;
    TQNetworkListModel *m_networks;
    Scanner m_scanner;
    bool m_loaded = false;

    TQChoiceButton *m_connectSelfNetworkButton;
    TQChoiceButton *m_connectOtherNetworkButton;
    TQChoiceButton *m_connectEasyNetworkButton;
    TQChoiceButton *m_connectOfflineButton;
    QWidget *m_mynetAreaGroup;
    QLabel *m_networkNameLabel;
    QLabel *m_passwordLabel;
    QWidget *m_otherNetworkScrollView;
    QTableView *m_tableView;
    QPushButton *m_netwrokRefreshButton;
};
