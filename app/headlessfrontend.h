#pragma once

#include "app/options.h"
#include "core/frontend.h"
#include "core/globaldata.h"

#include <QMutex>
#include <QSet>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QObject;
class TQAppReport;
class TQHeadlessPane;
class TQLifecycle;

// The front end of `velmora --headless`: every window's question is
// answered from the options, every alert goes to standard error (and the
// log), and the state a window would show is printed as a line on
// standard output that scripts and tests can read (app/report.h, the same
// lines as the windows print with --report).
class TQAppHeadlessFrontEnd : public TQHeadlessFrontEnd
{
public:
    explicit TQAppHeadlessFrontEnd(const TQAppOptions &options);
    ~TQAppHeadlessFrontEnd() override;

    TQAlertAnswer alert(const TQAlertRequest &request) override;
    void setProgressMessage(const QString &text) override;
    void startupProblem(const TQText &text) override;
    TQWindowAnswer clientSoftStartUp(int &notConfirmThisMessage) override;
    TQWindowAnswer accountSettingOnFirstStartUp(QString &userName) override;
    TQWindowAnswer networkSettingOnFirstStartUp(QString &mynetSsid, QString &mynetPassword) override;
    TQWindowAnswer networkProperty(const TQSsidInfo &ssidInfo, QString &password) override;
    TQWindowAnswer networkSettingTargetSelection(QString &networkName, QString &password,
                                                 std::shared_ptr<TQSsidInfo> &ssidInfo, TQConnectionMode &connectionMode) override;
    void cutOffWindowShown(TQConnectCutOffControllerWindowController *window) override;
    void cutOffWindowClosed(TQConnectCutOffControllerWindowController *window) override;
    TQWindowAnswer softwareUpdate(const TQVersionCheckData &record) override;
    void terminateApplication() override;

    // Follows a run: prints what the main window would show once started,
    // opens a pane per member found, ends the run or changes the network as
    // the options ask. detach() closes the panes and ends the report.
    void attach(TQLifecycle &lifecycle);
    void detach();

private:
    TQAppOptions m_options;
    QMutex m_lock;
    QSet<QString> m_passwordGiven; // SSIDs whose pass phrase was answered once
    bool m_targetGiven = false;
    void started(bool ok);
    void changeNetwork();

    TQLifecycle *m_lifecycle = nullptr;
    std::unique_ptr<TQAppReport> m_report;
    std::vector<std::unique_ptr<TQHeadlessPane>> m_panes;
    // From the start-up on, a pane for each member that comes.
    std::unique_ptr<QObject> m_paneWatch;
    void openPane(const QString &memberIp);
};

// A pane of another member's boxes as the headless run keeps it: the
// member monitor checks it and marks it disabled when the member no longer
// answers.
class TQHeadlessPane : public TQExplorerPane
{
public:
    explicit TQHeadlessPane(QString memberIp) : m_memberIp(std::move(memberIp)) {}

    bool focused() const override { return false; }
    bool isRemote() const override { return true; }
    QString memberIp() const override { return m_memberIp; }
    bool isDisabled() const override { return m_disabled; }
    void setDisabled(bool disabled) override;
    void setColorIndex(int index) override { m_colorIndex = index; }
    int colorIndex() const { return m_colorIndex; }

private:
    QString m_memberIp;
    std::atomic<bool> m_disabled{false};
    std::atomic<int> m_colorIndex{0};
};
