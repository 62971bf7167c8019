#include "ui/mainwindow/mainwindow.h"

#include "boxes/diskformat.h"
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
    case TQAction::ChangeViewToIcon:
    case TQAction::ChangeViewToList:
    case TQAction::OrderByName:
    case TQAction::OrderByDate:
    case TQAction::OrderBySize:
    case TQAction::OrderByKind:
    case TQAction::OrderByAsc:
    case TQAction::OrderByDesc:
    case TQAction::RefreshAllTab:
    case TQAction::RefreshSelectedTab:
    case TQAction::MoveToNext:
    case TQAction::MoveToPrev:
    case TQAction::MoveToParent:
        m_main->viewCommand(a);
        break;
    case TQAction::Cut:
    case TQAction::Copy:
    case TQAction::Paste:
    case TQAction::SelectAll:
        // While a text field is edited its own command runs; else the
        // focused pane's file command.
        if (!qobject_cast<QLineEdit *>(focus) && m_main->paneCommand(a))
            break;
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
        if (m_main->paneCommand(a))
            break;
        TQLog::debug(QStringLiteral("%1 has no window in this version").arg(TQMenuValidation::selector(a)));
        break;
    }
    m_main->validateAll();
}

void TQMainWindowController::viewCommand(TQAction a)
{
    if (a == TQAction::RefreshAllTab) {
        for (TQPaneWidget *p : panes())
            p->invokeContent("refresh");
        return;
    }
    TQPaneWidget *pane = focusedPane();
    if (!pane)
        return;
    switch (a) {
    case TQAction::ChangeViewToIcon:
        pane->invokeContent("changeViewToIcon");
        break;
    case TQAction::ChangeViewToList:
        pane->invokeContent("changeViewToList");
        break;
    case TQAction::OrderByName:
    case TQAction::OrderByDate:
    case TQAction::OrderBySize:
    case TQAction::OrderByKind:
        pane->invokeContent("sortBy", int(a) - int(TQAction::OrderByName), pane->sortAscending());
        break;
    case TQAction::OrderByAsc:
    case TQAction::OrderByDesc:
        pane->invokeContent("sortBy", pane->sortKey(), a == TQAction::OrderByAsc);
        break;
    case TQAction::RefreshSelectedTab:
        pane->invokeContent("refresh");
        break;
    case TQAction::MoveToNext:
        pane->invokeContent("moveNext");
        break;
    case TQAction::MoveToPrev:
        pane->invokeContent("moveBack");
        break;
    case TQAction::MoveToParent:
        pane->invokeContent("moveParent");
        break;
    default:
        break;
    }
}

TQExplorerViewController *TQMainWindowController::focusedExplorer() const
{
    TQPaneWidget *pane = focusedPane();
    return pane ? pane->explorer() : nullptr;
}

bool TQMainWindowController::paneCommand(TQAction a)
{
    TQExplorerViewController *e = focusedExplorer();
    if (!e)
        return false;
    using A = TQAction;
    switch (a) {
    case A::Open: e->open(); break;
    case A::OpenByApplication: e->openByApplication(); break;
    case A::GetInfo: e->getInfo(); break;
    case A::CreateNewFolder: e->createFolder(); break;
    case A::CreateNewAlias: e->createAlias(); break;
    case A::Rename: e->beginRename(); break;
    case A::MoveToTrush: e->moveToTrush(); break;
    case A::Copy: e->doCopy(); break;
    case A::Paste: e->paste(); break;
    case A::PasteAlias: e->pasteAsArias(); break;
    case A::Cut: e->doCut(); break;
    case A::SelectAll: e->selectAll(); break;
    case A::SwitchSelection: e->invertSelection(); break;
    case A::MoveToPrev: e->moveBack(); break;
    case A::MoveToNext: e->moveNext(); break;
    case A::MoveToParent: e->moveParent(); break;
    case A::ChangeViewToIcon: e->changeViewToIcon(); break;
    case A::ChangeViewToList: e->changeViewToList(); break;
    case A::OrderByName: e->sortBy(0, e->sortAscending()); break;
    case A::OrderByDate: e->sortBy(1, e->sortAscending()); break;
    case A::OrderBySize: e->sortBy(2, e->sortAscending()); break;
    case A::OrderByKind: e->sortBy(3, e->sortAscending()); break;
    case A::OrderByAsc: e->sortBy(e->sortKey(), true); break;
    case A::OrderByDesc: e->sortBy(e->sortKey(), false); break;
    case A::RefreshSelectedTab: e->refresh(); break;
    case A::RefreshAllTab:
        for (TQPaneWidget *p : panes())
            if (p->explorer())
                p->explorer()->refresh();
        break;
    default:
        return false;
    }
    return true;
}

