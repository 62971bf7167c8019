#include "ui/mainwindow/mainwindow.h"

#include "boxes/diskformat.h"
#include "boxes/filesystemitem.h"
#include "core/log.h"
#include "network/maintoolcontroller.h"
#include "runtime/app.h"
#include "ui/explorer/explorerview.h"
#include "ui/mainwindow/panewidget.h"
#include "ui/messages/toolwindows.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QStatusBar>
#include <algorithm>

TQMenuItemController::TQMenuItemController(TQMenuController kind, TQMainWindowController *main)
    : QObject(main), m_main(main), m_kind(kind)
{
}

bool TQMenuItemController::validateUserInterfaceItem(TQAction action) const
{
    return TQMenuValidation::validate(action, m_main->uiState());
}

void TQMenuItemController::perform(TQAction a)
{
    if (!validateUserInterfaceItem(a))
        return;
    QWidget *focus = QApplication::focusWidget();
    switch (a) {
    case TQAction::AboutVelmora:
        m_main->aboutVelmora();
        break;
    case TQAction::QuitSoftware:
        m_main->quitSoftware();
        break;
    case TQAction::RejectDeviceAndQuitSoftware:
        m_main->rejectDeviceAndQuitSoftware();
        break;
    case TQAction::AccountSetting:
        m_main->accountSetting();
        break;
    case TQAction::MemberList:
        m_main->memberList();
        break;
    case TQAction::ChangeTabCount1:
        m_main->changeTabCount(1);
        break;
    case TQAction::ChangeTabCount2:
        m_main->changeTabCount(2);
        break;
    case TQAction::ChangeTabCount3:
        m_main->changeTabCount(3);
        break;
    case TQAction::SwitchTabCount:
        m_main->changeTabCount(TQPaneLayout::switchTabCount(m_main->layoutCount(), int(m_main->panes().size())));
        break;
    case TQAction::DisplayStatusBar:
        m_main->statusBar()->setVisible(m_main->action(a)->isChecked());
        break;
    case TQAction::ChangeTabOrder:
        m_main->changeTabOrder();
        break;
    case TQAction::RefreshAllTab:
        for (TQPaneWidget *pane : m_main->panes())
            pane->invokeContent("refresh");
        break;
    case TQAction::Cut:
    case TQAction::Copy:
    case TQAction::Paste:
    case TQAction::SelectAll:
        // While a text field is edited its own command runs; else the
        // focused pane's file command (TQMainWindowController::followFocusedPane).
        if (auto *line = qobject_cast<QLineEdit *>(focus)) {
            if (a == TQAction::Cut)
                line->cut();
            else if (a == TQAction::Copy)
                line->copy();
            else if (a == TQAction::Paste)
                line->paste();
            else
                line->selectAll();
        }
        break;
    case TQAction::NetworkSetting:
        if (m_main->appCore() && m_main->appCore()->toolController())
            m_main->appCore()->toolController()->networkSetting();
        break;
    case TQAction::MessageOn:
        m_main->toolWindows()->messageOn();
        break;
    case TQAction::MessageOff:
        m_main->toolWindows()->messageOff();
        break;
    case TQAction::DataMulticast:
        m_main->toolWindows()->dataMulticast();
        break;
    case TQAction::AboutNetwork:
        m_main->toolWindows()->aboutNetwork();
        break;
    case TQAction::ChannelSetting:
        m_main->channelSetting();
        break;
    case TQAction::ConfirmFreeSpace:
        TQDiskFormat::confirmFreeSpace();
        break;
    case TQAction::FormatDisk:
        TQDiskFormat::formatDisk();
        break;
    case TQAction::CreateNewBox:
        m_main->createNewBox();
        break;
    case TQAction::SelectPublishBox:
        m_main->selectPublishBox();
        break;
    case TQAction::NaviToFirst:
    case TQAction::NaviToPrev:
    case TQAction::NaviToNext:
    case TQAction::NaviToLast:
        m_main->naviToTab(a);
        break;
    default:
        if (TQMainWindowController::isPaneCommand(a))
            break; // the focused pane's own
        TQLog::debug(QStringLiteral("%1 has no window in this version").arg(TQMenuValidation::selector(a)));
        break;
    }
    m_main->validateAll();
}

namespace {
using Run = void (*)(TQPaneWidget *);
using E = TQExplorerViewController;

// A View command goes to the pane's content, whatever widget it is, by
// the name of its slot; the file and edit commands to the pane's explorer.
template <void (E::*command)()>
void onExplorer(TQPaneWidget *pane)
{
    if (E *e = pane->explorer())
        (e->*command)();
}

// While a text field is edited it takes these itself (perform).
template <void (E::*command)()>
void onExplorerUnlessEditing(TQPaneWidget *pane)
{
    if (!qobject_cast<QLineEdit *>(QApplication::focusWidget()))
        onExplorer<command>(pane);
}

template <TQFileSystemItem::SortKey key>
void sortByKey(TQPaneWidget *pane)
{
    pane->invokeContent("sortBy", key, pane->sortAscending());
}

template <bool ascending>
void sortInOrder(TQPaneWidget *pane)
{
    pane->invokeContent("sortBy", pane->sortKey(), ascending);
}

struct TQPaneCommand
{
    TQAction action;
    Run run;
};

const TQPaneCommand paneCommands[] = {
    {TQAction::ChangeViewToIcon, [](TQPaneWidget *p) { p->invokeContent("changeViewToIcon"); }},
    {TQAction::ChangeViewToList, [](TQPaneWidget *p) { p->invokeContent("changeViewToList"); }},
    {TQAction::OrderByName, sortByKey<TQFileSystemItem::SortByName>},
    {TQAction::OrderByDate, sortByKey<TQFileSystemItem::SortByDate>},
    {TQAction::OrderBySize, sortByKey<TQFileSystemItem::SortBySize>},
    {TQAction::OrderByKind, sortByKey<TQFileSystemItem::SortByKind>},
    {TQAction::OrderByAsc, sortInOrder<true>},
    {TQAction::OrderByDesc, sortInOrder<false>},
    {TQAction::RefreshSelectedTab, [](TQPaneWidget *p) { p->invokeContent("refresh"); }},
    {TQAction::MoveToNext, [](TQPaneWidget *p) { p->invokeContent("moveNext"); }},
    {TQAction::MoveToPrev, [](TQPaneWidget *p) { p->invokeContent("moveBack"); }},
    {TQAction::MoveToParent, [](TQPaneWidget *p) { p->invokeContent("moveParent"); }},
    {TQAction::Open, onExplorer<&E::open>},
    {TQAction::OpenByApplication, onExplorer<&E::openByApplication>},
    {TQAction::GetInfo, onExplorer<&E::getInfo>},
    {TQAction::CreateNewFolder, onExplorer<&E::createFolder>},
    {TQAction::CreateNewAlias, onExplorer<&E::createAlias>},
    {TQAction::Rename, onExplorer<&E::beginRename>},
    {TQAction::MoveToTrush, onExplorer<&E::moveToTrush>},
    {TQAction::PasteAlias, onExplorer<&E::pasteAsArias>},
    {TQAction::SwitchSelection, onExplorer<&E::invertSelection>},
    {TQAction::Cut, onExplorerUnlessEditing<&E::doCut>},
    {TQAction::Copy, onExplorerUnlessEditing<&E::doCopy>},
    {TQAction::Paste, onExplorerUnlessEditing<&E::paste>},
    {TQAction::SelectAll, onExplorerUnlessEditing<&E::selectAll>},
};
} // namespace

bool TQMainWindowController::isPaneCommand(TQAction a)
{
    return std::any_of(std::begin(paneCommands), std::end(paneCommands),
                       [a](const TQPaneCommand &c) { return c.action == a; });
}

void TQMainWindowController::followFocusedPane(TQPaneWidget *pane)
{
    if (pane == m_commandPane)
        return;
    for (const QMetaObject::Connection &c : std::as_const(m_paneCommandConnections))
        disconnect(c);
    m_paneCommandConnections.clear();
    m_commandPane = pane;
    if (!pane)
        return;
    // The pane as context: its connections go with it.
    for (const TQPaneCommand &c : paneCommands)
        m_paneCommandConnections << connect(action(c.action), &QAction::triggered, pane, [this, pane, c] {
            // The command is checked as the menus check it, against the
            // state at this moment, and only for the pane with the focus.
            if (focusedPane() != pane || !TQMenuValidation::validate(c.action, uiState()))
                return;
            c.run(pane);
            validateAll();
        });
}

TQExplorerViewController *TQMainWindowController::focusedExplorer() const
{
    TQPaneWidget *pane = focusedPane();
    return pane ? pane->explorer() : nullptr;
}
