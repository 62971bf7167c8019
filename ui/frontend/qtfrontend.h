#pragma once

#include "core/frontend.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class TQMainWindowController;
class TQSplashWindowController;
class TQConnectCutOffWindow;
class TQDesktopNotifier;

// The front end with real windows. Every call's body runs on the GUI
// thread, as the threading contract of core/frontend.h says: the seam
// brings the calls there, and a call that arrives on another thread all
// the same is carried over in the same way (a [queued] one posted, a
// [blocking] one through TQMainThread::run, answered by
// TQFrontEnd::closing() when the GUI thread is joining its caller). No call
// waits for a background thread.
class TQQtFrontEnd : public QObject, public TQFrontEnd
{
    Q_OBJECT

public:
    TQQtFrontEnd(TQMainWindowController *mainWindow, TQSplashWindowController *splash);
    ~TQQtFrontEnd() override;

    bool needsMainThread() const override { return true; }
    TQAlertAnswer alert(const TQAlertRequest &request) override;
    void setBadgeText(const QString &text) override;
    TQChatWindowController *newChatWindow(const QList<std::shared_ptr<TQMemberInfo>> &members,
                                          const QString &chatKey) override;
    TQAlertAnswer chatResendQuestion(const QStringList &memberNames) override;
    TQWindowAnswer networkSettingOnFirstStartUp(QString &mynetSsid, QString &mynetPassword) override;
    TQWindowAnswer networkProperty(const TQSsidInfo &ssidInfo, QString &password) override;
    TQWindowAnswer networkSettingTargetSelection(QString &networkName, QString &password,
                                                 std::shared_ptr<TQSsidInfo> &ssidInfo,
                                                 TQConnectionMode &connectionMode) override;
    void openHelpAndAboutNetwork() override;
    void setProgressMessage(const QString &text) override;
    void closeSplash() override;
    TQWindowAnswer clientSoftStartUp(int &notConfirmThisMessage) override;
    TQWindowAnswer accountSettingOnFirstStartUp(QString &userName) override;
    void mainWindowInitialize() override;
    TQWindowAnswer softwareUpdate(const TQVersionCheckData &record) override;
    void refreshToolBar() override;
    void changeConnectButtonCaption(const QString &title, const QString &toolTip) override;
    void changeConnectButtonImage(const QString &imageName) override;
    double connectButtonTextWidth(const QString &text) override;
    void cutOffWindowShown(TQConnectCutOffControllerWindowController *window) override;
    void cutOffWindowChanged(TQConnectCutOffControllerWindowController *window) override;
    void cutOffWindowClosed(TQConnectCutOffControllerWindowController *window) override;
    TQWindowAnswer formattingWindow(const std::function<TQWindowAnswer()> &formatJob) override;
    TQWindowAnswer freeSpaceConfirmWindow(const TQFreeSpaceFigures &figures) override;
    void reloadBox() override;
    void terminateApplication() override;
    TQWindowAnswer processingWindow(const std::function<void()> &work) override;

    // What terminateApplication does (the application's quit).
    void setTerminate(std::function<void()> terminate) { m_terminate = std::move(terminate); }
    TQConnectCutOffWindow *cutOffWindow(TQConnectCutOffControllerWindowController *controller) const;
    // Closes every cut-off window: when the run ends, the threads that
    // drive them are stopped and their last calls may not reach the GUI
    // thread, so no window is left to press Cancel on a controller gone.
    void closeCutOffWindows();

    // The alert as a message box, not run (for tests and screenshots).
    static class QMessageBox *makeAlert(const TQAlertRequest &request, QWidget *parent = nullptr);
    // The answer of a box made by makeAlert after it ran.
    static TQAlertAnswer answerOf(const QMessageBox &box);
    // The resend question of a message that did not reach these members.
    static TQAlertRequest chatResendAlert(const QStringList &memberNames);
    TQDesktopNotifier *desktopNotifier() const { return m_notifier.get(); }

private:
    QWidget *dialogParent() const;
    void forgetCutOffWindow(TQConnectCutOffControllerWindowController *controller);

    QPointer<TQMainWindowController> m_mainWindow;
    QPointer<TQSplashWindowController> m_splash;
    QHash<TQConnectCutOffControllerWindowController *, QPointer<TQConnectCutOffWindow>> m_cutOff;
    std::function<void()> m_terminate;
    std::unique_ptr<TQDesktopNotifier> m_notifier;
};
