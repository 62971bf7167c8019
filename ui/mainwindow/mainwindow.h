#pragma once

#include "ui/mainwindow/actionregistry.h"
#include "ui/mainwindow/menuvalidation.h"
#include "ui/mainwindow/panelayout.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;
class TQApp;
class TQHoverButton;
class TQMainStatusBar;
class TQMainToolBar;
class TQPanePager;
class TQPaneWidget;
class TQExplorerViewController;
class TQMainWindowController;
class TQToolWindows;
struct TQToolBarState;

// The six controllers among which the menu bar's commands are divided.
// Each answers validateUserInterfaceItem for its own commands and carries
// them out.
class TQMenuItemController : public QObject
{
    Q_OBJECT
public:
    TQMenuItemController(TQMenuController kind, TQMainWindowController *main);
    TQMenuController kind() const { return m_kind; }
    bool validateUserInterfaceItem(TQAction action) const;
    void perform(TQAction action);

protected:
    TQMainWindowController *m_main;

private:
    TQMenuController m_kind;
};

// The main window: the panes side by side over the pane list, the toolbar
// with the connection status button and the icon-size slider, the menus
// with their enabling, the location controls and the status bar.
class TQMainWindowController : public QMainWindow, public TQCommandSource
{
    Q_OBJECT

public:
    explicit TQMainWindowController(QWidget *parent = nullptr);
    ~TQMainWindowController() override;

    void setAppCore(TQApp *core) { m_appCore = core; }
    TQApp *appCore() const { return m_appCore; }
    // What quitting does: asks the run to end (the lifecycle finishes the
    // core). Without it, quitting finishes the core at once.
    void setTerminate(std::function<void()> terminate) { m_terminate = std::move(terminate); }

    // Sets the window up once the start-up has filled the global state.
    void initialize();
    void refreshToolBar();
    void firstResponderChanged();
    void iconSizeSliderChanged(int value);
    void changeConnectButtonCaption(const QString &title, const QString &toolTip);
    void changeConnectButtonImage(const QString &imageName);
    // The number of arriving messages in the title ("" clears it).
    void setBadgeText(const QString &text);

    // The menu enabling over the current state.
    TQUiState uiState() const;
    void validateAll();
    // The one action of a command: in the menus, the toolbar and the
    // window's shortcuts.
    QAction *action(TQAction a) const;
    // The context menus of the panes (TQCommandSource): the same actions,
    // aimed at the pane of target while the menu is open.
    QAction *commandAction(TQAction a) const override { return action(a); }
    void execWithTarget(QWidget *target, QMenu &menu, const QPoint &at) override;
    TQMenuItemController *controller(TQMenuController kind) const;

    // Panes and their layout.
    QList<TQPaneWidget *> panes() const;
    TQPaneWidget *focusedPane() const;
    // The pane the commands act on: the one a context menu is open for,
    // else the focused pane.
    TQPaneWidget *commandPane() const;
    int layoutCount() const { return m_layout; }
    void changeTabCount(int layout);
    void onMemberUpdate(const QList<std::shared_ptr<class TQMemberInfo>> &members);
    // A pane for a member none shows yet, appended and shown (a search hit
    // opens there); in the client software it takes the placeholder's place.
    TQPaneWidget *addMemberPane(const QString &name, const QString &ip, int color);
    // The search across every member: the toolbar's entry and its window.
    class TQSearchEverywhere *searchEverywhere() const { return m_searchEverywhere; }
    void closeTab(TQPaneWidget *pane);
    // Shows the pane (a tab clicked): the one-pane layout starts at it.
    void naviToController(TQPaneWidget *pane);
    // The first, previous, next or last tab becomes the focused pane.
    void naviToTab(TQAction a);
    // A tab of the strip of `strip` dragged from position q to p.
    void dropTab(TQPaneWidget *strip, int q, int p);
    // The panes in this order (the same panes), in the window and the
    // global state.
    void setPaneOrder(const QList<TQPaneWidget *> &order);
    void changeTabOrder();
    // The tab menu of a pane, made for it: the commands' own actions and
    // the tab's close entry (tests look at its entries). Shown through
    // execWithTarget, the commands act on that pane.
    QMenu *makeTabMenu(TQPaneWidget *pane);
    // The View menu's check marks from the focused pane.
    void markViewMenu();
    void refreshStatusBar();
    QString statusText() const;
    QLabel *statusLabel() const;
    TQHoverButton *connectStatusButton() const;
    QToolButton *toolButton(const QString &name) const;

    // The commands the controllers carry out.
    void aboutVelmora();
    void quitSoftware();
    void rejectDeviceAndQuitSoftware();
    void accountSetting();
    void memberList();
    void channelSetting();
    void finishAndTerminate();
    void createNewBox();
    void selectPublishBox();
    // The commands the focused pane carries out: its content's View
    // commands, its explorer's file and edit commands.
    static bool isPaneCommand(TQAction a);
    TQExplorerViewController *focusedExplorer() const;
    // The message, multicast and about-network windows of the menus.
    TQToolWindows *toolWindows() const { return m_toolWindows; }
    // The tool menu's marks: message on while any message window is open.
    void markToolMenu();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The global state, and whether this software runs in the server role
    // (the own pane, several panes, the device's commands).
    static class TQGlobalData *global();
    static bool isServer();
    // The actions of every command and the menus over them
    // (mainwindowactions.cpp), the toolbar (maintoolbar.h,
    // mainwindowtoolbar.cpp), the pane area with its location controls
    // (panepager.h, mainwindowpanes.cpp) and the status bar
    // (mainstatusbar.h, mainwindowstatusbar.cpp).
    void makeActions();
    void makeMenus();
    void makeToolBar();
    void makeCentral();
    void makeStatusBar();
    // A location control pressed: the pane it names takes the focus.
    void moveByLocation(TQAction control);
    // The pane commands' actions reach the command pane, connected to it
    // when the focus moves or a context menu opens (mainwindowcommands.cpp).
    void followCommandPane();
    TQPaneWidget *addPane(int kind, const QString &name, const QString &ip, int color);
    void placePanes();
    void refreshTabViews();
    void updateTitle();
    // The member has no change notices: the pane in use lists its folders
    // again when the window comes to the front and every few seconds.
    void recheckFocusedPane();

    TQApp *m_appCore = nullptr;
    TQToolWindows *m_toolWindows = nullptr;
    class TQSearchEverywhere *m_searchEverywhere = nullptr;
    std::function<void()> m_terminate;
    TQActionRegistry *m_actions = nullptr;
    QList<TQMenuItemController *> m_controllers;
    QList<QPointer<TQPaneWidget>> m_panes;
    QWidget *m_mainView = nullptr;
    TQMainToolBar *m_toolBar = nullptr;
    TQMainStatusBar *m_statusBar = nullptr;
    QAction *m_foldersFirst = nullptr;
    TQPanePager *m_location = nullptr;
    QString m_baseTitle;
    QString m_badge;
    QPointer<QWidget> m_firstResponder;
    QPointer<TQPaneWidget> m_commandPane; // the pane the pane commands are connected to
    QPointer<TQPaneWidget> m_menuPane;    // the pane a context menu is open for
    QList<QMetaObject::Connection> m_paneCommandConnections;
    QPointer<TQPaneWidget> m_lastFocusedPane; // the pane in use while the focus is elsewhere
    QTimer *m_recheck = nullptr;
    int m_layout = 1;
    int m_iconSize = 32;
    bool m_loaded = false;
    bool m_quitting = false;
    bool m_ejecting = false; // velmorad has been asked to eject the device
    void ejectAndQuit();
};
