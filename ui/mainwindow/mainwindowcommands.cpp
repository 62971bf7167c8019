#include "ui/mainwindow/mainwindow.h"

#include "boxes/diskformat.h"
#include "boxes/filesystemitem.h"
#include "core/log.h"
#include "network/maintoolcontroller.h"
#include "runtime/app.h"
#include "ui/explorer/explorerview.h"
#include "ui/mainwindow/panelayout.h"
#include "ui/mainwindow/panewidget.h"
#include "ui/messages/toolwindows.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <algorithm>

namespace {
using W = TQMainWindowController;
using A = TQAction;

// A text field's own edit command, while it has the focus (the focused
// pane's file command otherwise, below).
template <auto command>
void onTextField(W *)
{
    if (auto *line = qobject_cast<QLineEdit *>(QApplication::focusWidget()))
        (line->*command)();
}

// The commands the window carries out itself, or hands to the layers below.
const struct
{
    TQAction action;
    void (*run)(W *);
} windowCommands[] = {
    {A::AboutVelmora, [](W *w) { w->aboutVelmora(); }},
    {A::QuitSoftware, [](W *w) { w->quitSoftware(); }},
    {A::RejectDeviceAndQuitSoftware, [](W *w) { w->rejectDeviceAndQuitSoftware(); }},
    {A::AccountSetting, [](W *w) { w->accountSetting(); }},
    {A::MemberList, [](W *w) { w->memberList(); }},
    {A::ChannelSetting, [](W *w) { w->channelSetting(); }},
    {A::ChangeTabCount1, [](W *w) { w->changeTabCount(1); }},
    {A::ChangeTabCount2, [](W *w) { w->changeTabCount(2); }},
    {A::ChangeTabCount3, [](W *w) { w->changeTabCount(3); }},
    {A::SwitchTabCount,
     [](W *w) { w->changeTabCount(TQPaneLayout::switchTabCount(w->layoutCount(), int(w->panes().size()))); }},
    {A::DisplayStatusBar, [](W *w) { w->statusBar()->setVisible(w->action(A::DisplayStatusBar)->isChecked()); }},
    {A::ChangeTabOrder, [](W *w) { w->changeTabOrder(); }},
    {A::RefreshAllTab,
     [](W *w) {
         for (TQPaneWidget *pane : w->panes())
             pane->invokeContent("refresh");
     }},
    {A::NaviToFirst, [](W *w) { w->naviToTab(A::NaviToFirst); }},
    {A::NaviToPrev, [](W *w) { w->naviToTab(A::NaviToPrev); }},
    {A::NaviToNext, [](W *w) { w->naviToTab(A::NaviToNext); }},
    {A::NaviToLast, [](W *w) { w->naviToTab(A::NaviToLast); }},
    {A::Cut, onTextField<&QLineEdit::cut>},
    {A::Copy, onTextField<&QLineEdit::copy>},
    {A::Paste, onTextField<&QLineEdit::paste>},
    {A::SelectAll, onTextField<&QLineEdit::selectAll>},
    {A::NetworkSetting,
     [](W *w) {
         if (w->appCore() && w->appCore()->toolController())
             w->appCore()->toolController()->networkSetting();
     }},
    {A::MessageOn, [](W *w) { w->toolWindows()->messageOn(); }},
    {A::MessageOff, [](W *w) { w->toolWindows()->messageOff(); }},
    {A::DataMulticast, [](W *w) { w->toolWindows()->dataMulticast(); }},
    {A::AboutNetwork, [](W *w) { w->toolWindows()->aboutNetwork(); }},
    {A::ConfirmFreeSpace, [](W *) { TQDiskFormat::confirmFreeSpace(); }},
    {A::FormatDisk, [](W *) { TQDiskFormat::formatDisk(); }},
    {A::CreateNewBox, [](W *w) { w->createNewBox(); }},
    {A::SelectPublishBox, [](W *w) { w->selectPublishBox(); }},
};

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
    const auto own = std::find_if(std::begin(windowCommands), std::end(windowCommands),
                                  [a](const auto &c) { return c.action == a; });
    if (own != std::end(windowCommands))
        own->run(m_main);
    else if (!TQMainWindowController::isPaneCommand(a)) // those are the focused pane's
        TQLog::debug(QStringLiteral("%1 has no window in this version").arg(TQMenuValidation::selector(a)));
    m_main->validateAll();
}

bool TQMainWindowController::isPaneCommand(TQAction a)
{
    return std::any_of(std::begin(paneCommands), std::end(paneCommands),
                       [a](const TQPaneCommand &c) { return c.action == a; });
}

TQPaneWidget *TQMainWindowController::commandPane() const
{
    return m_menuPane ? m_menuPane.data() : focusedPane();
}

void TQMainWindowController::execWithTarget(QWidget *target, QMenu &menu, const QPoint &at)
{
    TQPaneWidget *pane = nullptr;
    for (TQPaneWidget *p : panes())
        if (p == target || p->isAncestorOf(target))
            pane = p;
    m_menuPane = pane;
    followCommandPane();
    validateAll();
    menu.exec(at);
    m_menuPane = nullptr;
    followCommandPane();
    validateAll();
}

void TQMainWindowController::followCommandPane()
{
    TQPaneWidget *pane = commandPane();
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
            // state at this moment, and only for the pane it is aimed at.
            if (commandPane() != pane || !TQMenuValidation::validate(c.action, uiState()))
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
