/*
 * Carries out commands along two paths that start from the same triggered action. perform()
 * validates the command and runs it from the windowCommands table if the window owns it. Pane
 * commands run through connections that followCommandPane() makes between the actions and the
 * current command pane, and drops when that pane changes. Cut, copy, paste and select all are on
 * both paths, and the focused widget decides which one acts: a QLineEdit takes the command itself,
 * otherwise the pane's explorer does. Both paths validate against a new uiState() first and call
 * validateAll() after the work.
 */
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
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

namespace {
using W = TQMainWindowController;
using A = TQAction;

// A text field's own edit command, while it has the focus (the focused
// pane's file command otherwise, below).
template <auto command>
void onTextField(W *)
{
    // Does nothing when the focus is elsewhere. explorerEdits commands make the opposite test in
    // paneCommand(), so one key press never both edits the text and acts on files.
    if (auto *line = qobject_cast<QLineEdit *>(QApplication::focusWidget()))
        (line->*command)();
}

// The commands the window carries out itself, or hands to the layers below.
const struct
{
    // An action belongs in this table or in one of the pane tables below. One that is in neither
    // passes validation and then only leaves a debug line in perform().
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
         // panes() returns a list of its own, so this loop does not walk m_panes while the panes
         // refresh.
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
         // Both the core and its tool controller may be null; the command then has no effect.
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

using E = TQExplorerViewController;
using Explorer = void (E::*)();

// The commands the focused pane carries out. A View command goes to the
// pane's content, whatever widget it is, by the name of its slot; the file
// and edit commands to the pane's explorer, the clipboard's and selecting
// all only while no text field is edited (it takes those itself, perform).
const std::pair<TQAction, const char *> contentSlots[] = {
    {A::ChangeViewToIcon, "changeViewToIcon"}, {A::ChangeViewToList, "changeViewToList"}, {A::RefreshSelectedTab, "refresh"},
    {A::MoveToNext, "moveNext"}, {A::MoveToPrev, "moveBack"}, {A::MoveToParent, "moveParent"},
};
// Choosing a key keeps the pane's present direction. With a pane sorted by name, descending,
// OrderByDate ends up as sortBy(SortByDate, false).
const std::pair<TQAction, int> sortKeys[] = {
    {A::OrderByName, TQFileSystemItem::SortByName}, {A::OrderByDate, TQFileSystemItem::SortByDate},
    {A::OrderBySize, TQFileSystemItem::SortBySize}, {A::OrderByKind, TQFileSystemItem::SortByKind},
};
// The counterpart of sortKeys: the direction changes and the pane's present key stays.
const std::pair<TQAction, bool> sortOrders[] = {{A::OrderByAsc, true}, {A::OrderByDesc, false}};
const std::pair<TQAction, Explorer> explorerCommands[] = {
    {A::Open, &E::open}, {A::OpenByApplication, &E::openByApplication}, {A::GetInfo, &E::getInfo},
    {A::CreateNewFolder, &E::createFolder}, {A::CreateNewAlias, &E::createAlias}, {A::Rename, &E::beginRename},
    {A::MoveToTrush, &E::moveToTrush}, {A::PasteAlias, &E::pasteAsArias}, {A::SwitchSelection, &E::invertSelection},
};
const std::pair<TQAction, Explorer> explorerEdits[] = {
    {A::Cut, &E::doCut}, {A::Copy, &E::doCopy}, {A::Paste, &E::paste}, {A::SelectAll, &E::selectAll},
};

// The array size is deduced, so a table can grow without a count to maintain. The first match
// wins, and nullopt means the action is not in the table.
template <typename T, std::size_t N>
std::optional<T> lookUp(const std::pair<TQAction, T> (&table)[N], TQAction a)
{
    for (const auto &[action, value] : table)
        if (action == a)
            return value;
    return std::nullopt;
}

// A pane whose content is not an explorer ignores the command.
void onExplorer(TQPaneWidget *pane, Explorer command)
{
    if (E *e = pane->explorer())
        (e->*command)();
}

// The pane command of an action, as a call on the pane (empty for none).
std::function<void(TQPaneWidget *)> paneCommand(TQAction a)
{
    // The name found is copied into the returned call, so the call does not depend on this
    // function's locals. The tables are tried in turn, which makes the first one listing an action
    // decide.
    if (const auto slot = lookUp(contentSlots, a))
        return [slot = *slot](TQPaneWidget *p) { p->invokeContent(slot); };
    if (const auto key = lookUp(sortKeys, a))
        return [key = *key](TQPaneWidget *p) { p->invokeContent("sortBy", key, p->sortAscending()); };
    // The condition tests whether an entry was found, not the direction. OrderByDesc yields an
    // optional that holds false, which still counts as found.
    if (const auto ascending = lookUp(sortOrders, a))
        return [ascending = *ascending](TQPaneWidget *p) { p->invokeContent("sortBy", p->sortKey(), ascending); };
    if (const auto command = lookUp(explorerCommands, a))
        return [command = *command](TQPaneWidget *p) { onExplorer(p, command); };
    if (const auto command = lookUp(explorerEdits, a))
        return [command = *command](TQPaneWidget *p) {
            // Tested when the command runs, not when it is connected, because the focus can move
            // in between.
            if (!qobject_cast<QLineEdit *>(QApplication::focusWidget()))
                onExplorer(p, command);
        };
    return {};
}
} // namespace

TQMenuItemController::TQMenuItemController(TQMenuController kind, TQMainWindowController *main)
    : QObject(main), m_main(main), m_kind(kind)
{
}

bool TQMenuItemController::validateUserInterfaceItem(TQAction action) const
{
    return TQMenuValidation::validate(action, m_main->uiState());
}

// The check is repeated here because a shortcut can fire after the state has changed but before
// validateAll() has refreshed the actions. A refused command ends without a message.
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

// Builds the call and asks only whether it is non-empty, so the pane tables stay the single source
// for this answer.
bool TQMainWindowController::isPaneCommand(TQAction a)
{
    return bool(paneCommand(a));
}

TQPaneWidget *TQMainWindowController::commandPane() const
{
    return m_menuPane ? m_menuPane.data() : focusedPane();
}

// Aims the commands at the pane that is or contains the target while the menu is open. exec()
// blocks, and the chosen action's triggered() is delivered before it returns, so m_menuPane must
// stay set until then. Afterwards the focused pane becomes the target again. If no pane contains
// the target, commandPane() falls back to the focused pane from the start.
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

// Has to be called whenever the result of commandPane() may have changed. An unchanged pane
// returns early, which keeps a command from being connected twice and then running twice per
// click.
void TQMainWindowController::followCommandPane()
{
    TQPaneWidget *pane = commandPane();
    if (pane == m_commandPane)
        return;
    // Connections that went away with a destroyed pane may still be in the list; disconnecting
    // them merely returns false.
    for (const QMetaObject::Connection &c : std::as_const(m_paneCommandConnections))
        disconnect(c);
    m_paneCommandConnections.clear();
    m_commandPane = pane;
    if (!pane)
        return;
    // The pane as context: its connections go with it.
    for (int i = 0; i < TQMenuValidation::Count; ++i) {
        // The loop takes TQAction to run from 0 to Count - 1 without gaps. Actions with no pane
        // command are skipped, as perform() handles them.
        const TQAction a = TQAction(i);
        const auto run = paneCommand(a);
        if (!run)
            continue;
        m_paneCommandConnections << connect(action(a), &QAction::triggered, pane, [this, pane, a, run] {
            // The command is checked as the menus check it, against the
            // state at this moment, and only for the pane it is aimed at.
            if (commandPane() != pane || !TQMenuValidation::validate(a, uiState()))
                return;
            run(pane);
            validateAll();
        });
    }
}

// Null both when no pane has the focus and when the focused pane's content is not an explorer.
TQExplorerViewController *TQMainWindowController::focusedExplorer() const
{
    TQPaneWidget *pane = focusedPane();
    return pane ? pane->explorer() : nullptr;
}
