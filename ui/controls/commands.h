#pragma once

class QAction;
class QMenu;
class QPoint;
class QWidget;

// Every command of the menu bar, named as its action.
enum class TQAction {
    // App
    AboutVelmora, AboutNetwork, QuitSoftware, RejectDeviceAndQuitSoftware,
    // File
    CreateNewFolder, CreateNewAlias, CreateNewBox, Open, OpenByApplication, MoveToTrush, Rename, GetInfo,
    // Edit
    MoveToNext, MoveToPrev, Cut, Copy, Paste, PasteAlias, SelectAll, SwitchSelection,
    // View
    ChangeViewToIcon, ChangeViewToList, OrderByName, OrderByDate, OrderBySize, OrderByKind, OrderByAsc,
    OrderByDesc, RefreshAllTab, RefreshSelectedTab, MoveToParent, ChangeTabCount1, ChangeTabCount2,
    ChangeTabCount3, ChangeTabOrder, SwitchTabCount, DisplayToolBar, DisplayStatusBar, NaviToFirst,
    NaviToPrev, NaviToNext, NaviToLast,
    // Setting
    AccountSetting, MemberList, ChannelSetting,
    // Tool
    NetworkSetting, SelectPublishBox, MessageOn, MessageOff, DataMulticast, ConfirmFreeSpace, FormatDisk,
};

// What the window lends the context menus of the widgets in it: the one
// action of each command (the menu bar's, the toolbar's, the shortcuts'),
// and showing a menu with a widget as the target of those commands while
// it is open. The actions are enabled by the menus' one validation for
// that target, and a command triggered from the menu reaches it.
class TQCommandSource
{
public:
    virtual QAction *commandAction(TQAction command) const = 0;
    // Shows menu at the global position at and returns when it has closed
    // (a command chosen has run); target: a widget inside a pane.
    virtual void execWithTarget(QWidget *target, QMenu &menu, const QPoint &at) = 0;

protected:
    ~TQCommandSource() = default;
};
