/*
 * Decides from a snapshot of the state whether a menu action is enabled, and maps an action to its
 * controller and its name. validate() finds the controller by the action's place in TQAction, then
 * asks that controller's rule. Apart from the Tool rule, which asks another class, the answers
 * depend on the arguments alone. Controller and name both rest on the order of the enum, so adding
 * or moving an action touches both.
 */
#include "ui/mainwindow/menuvalidation.h"

#include "network/maintoolcontroller.h"

#include <algorithm>
#include <iterator>
#include <utility>

// Each test names the last action of a controller's run, and the tests go upwards, so the first
// that holds gives the run. Rename, for example, lies past RejectDeviceAndQuitSoftware but not
// past GetInfo, hence File. An action added after the last one of a run would fall to the next
// controller unless the bound here moves with it.
TQMenuController TQMenuValidation::controllerOf(TQAction a)
{
    if (a <= TQAction::RejectDeviceAndQuitSoftware)
        return TQMenuController::App;
    if (a <= TQAction::GetInfo)
        return TQMenuController::File;
    if (a <= TQAction::SwitchSelection)
        return TQMenuController::Edit;
    if (a <= TQAction::NaviToLast)
        return TQMenuController::View;
    if (a <= TQAction::ChannelSetting)
        return TQMenuController::Setting;
    return TQMenuController::Tool;
}

// While connecting, the File, Edit, View and Setting actions are all off, whatever their own rules
// say. App and Tool are asked even then, so that quitting, for one, stays possible.
bool TQMenuValidation::validate(TQAction action, const TQUiState &s)
{
    switch (controllerOf(action)) {
    case TQMenuController::App:
        return validateApp(action, s);
    case TQMenuController::File:
        return !s.connecting && validateFile(action, s);
    case TQMenuController::Edit:
        return !s.connecting && validateEdit(action, s);
    case TQMenuController::View:
        return !s.connecting && validateView(action, s);
    case TQMenuController::Setting:
        return !s.connecting && validateSetting(action, s);
    case TQMenuController::Tool:
        return validateTool(action, s);
    }
    // Every controller returns inside the switch; this only covers a value outside the enum.
    return false;
}

bool TQMenuValidation::validateApp(TQAction a, const TQUiState &s)
{
    switch (a) {
    case TQAction::AboutVelmora:
        return !s.connecting && s.initialized;
    // Once the removal is under way, ejecting turns this off, so it can't be started a second
    // time; plain quitting stays enabled.
    case TQAction::RejectDeviceAndQuitSoftware:
        return s.initialized && s.softType == TQSoftType::Server && !s.ejecting;
    case TQAction::QuitSoftware:
        return s.initialized;
    default:
        return true;
    }
}

// Actions without a case count as enabled, here and in the other rules, so a new action that needs
// a condition must get its own case.
bool TQMenuValidation::validateFile(TQAction a, const TQUiState &s)
{
    const bool acted = s.focusedPane && s.itemActedOn;
    // The commands that change the pane's folder (or ask about an item)
    // wait for the answer of the one under way.
    const bool free = !s.fileCommandRunning;
    switch (a) {
    case TQAction::CreateNewFolder:
        return s.focusedPane && !s.paneDisabled && free;
    case TQAction::CreateNewBox:
        return s.softType == TQSoftType::Server;
    // Renaming needs the list view besides an item; in the icon view it is off even with an item
    // selected.
    case TQAction::Rename:
        return acted && s.listMode && free;
    case TQAction::CreateNewAlias:
    case TQAction::MoveToTrush:
    case TQAction::GetInfo:
        return acted && free;
    // Opening an item doesn't wait for a running file command, unlike the cases above.
    case TQAction::Open:
    case TQAction::OpenByApplication:
        return acted;
    default:
        return true;
    }
}

bool TQMenuValidation::validateEdit(TQAction a, const TQUiState &s)
{
    switch (a) {
    case TQAction::MoveToNext:
        return s.focusedPane && s.canNext;
    case TQAction::MoveToPrev:
        return s.focusedPane && s.canBack;
    // With a text field in focus these commands serve the text, so neither a pane nor an item is
    // needed. PasteAlias has no such exception, as it concerns files only.
    case TQAction::Cut:
    case TQAction::Copy:
        return s.textEditing || (s.focusedPane && s.itemActedOn);
    case TQAction::Paste:
        return s.textEditing || (s.focusedPane && s.pasteboardHasFiles);
    case TQAction::PasteAlias:
        return s.focusedPane && s.pasteAliasMatches && !s.fileCommandRunning;
    case TQAction::SelectAll:
    case TQAction::SwitchSelection:
        return s.textEditing || (s.focusedPane && !s.paneDisabled);
    default:
        return true;
    }
}

// The case groups differ in what they require: a usable pane, any refreshable pane, the number of
// panes or the server role. A server with two panes, for example, gets ChangeTabCount1 and
// ChangeTabCount2 but not ChangeTabCount3.
bool TQMenuValidation::validateView(TQAction a, const TQUiState &s)
{
    const bool usablePane = s.focusedPane && !s.paneDisabled;
    const bool server = s.softType == TQSoftType::Server;
    switch (a) {
    case TQAction::ChangeViewToIcon:
    case TQAction::ChangeViewToList:
    case TQAction::OrderByName:
    case TQAction::OrderByDate:
    case TQAction::OrderBySize:
    case TQAction::OrderByKind:
    case TQAction::OrderByAsc:
    case TQAction::OrderByDesc:
    case TQAction::RefreshSelectedTab:
        return usablePane;
    // Every pane is refreshed, whichever has the focus (the toolbar's
    // button takes none): enabled while some pane lists folders. In the
    // server role the own pane always does.
    case TQAction::RefreshAllTab:
        return s.refreshablePane;
    // The toolbar's layout switch, in no menu: on a network, with panes to
    // lay out side by side.
    case TQAction::SwitchTabCount:
        return s.connectionMode != TQConnectionMode::Offline && s.paneCount > 1;
    case TQAction::MoveToParent:
        return s.focusedPane && s.hasParent;
    case TQAction::ChangeTabCount1:
    case TQAction::ChangeTabOrder:
        return server;
    case TQAction::ChangeTabCount2:
        return server && s.paneCount >= 2;
    case TQAction::ChangeTabCount3:
        return server && s.paneCount >= 3;
    default:
        return true;
    }
}

bool TQMenuValidation::validateSetting(TQAction a, const TQUiState &s)
{
    switch (a) {
    case TQAction::AccountSetting:
        return true; // connecting is already excluded
    case TQAction::MemberList:
        return s.connectionMode != TQConnectionMode::Offline;
    case TQAction::ChannelSetting:
        return s.softType == TQSoftType::Server;
    default:
        return true;
    }
}

// The state goes unnamed because it isn't used: the answer comes from the tool controller, so the
// connecting flag of the snapshot has no say here.
bool TQMenuValidation::validateTool(TQAction a, const TQUiState &)
{
    // The tool controller answers for its own commands; any other it
    // answers as "other".
    using C = TQMainWindowToolController::Command;
    static constexpr std::pair<TQAction, C> own[] = {
        {TQAction::NetworkSetting, C::NetworkSetting}, {TQAction::SelectPublishBox, C::SelectPublishBox},
        {TQAction::MessageOn, C::MessageOn},           {TQAction::MessageOff, C::MessageOff},
        {TQAction::DataMulticast, C::DataMulticast},   {TQAction::ConfirmFreeSpace, C::ConfirmFreeSpace},
        {TQAction::FormatDisk, C::FormatDisk},
    };
    // A linear search is enough for so short a table; an action not in it leaves found at the end,
    // which must be tested before it is dereferenced.
    const auto found = std::find_if(std::begin(own), std::end(own), [a](const auto &p) { return p.first == a; });
    return TQMainWindowToolController::validateUserInterfaceItem(found != std::end(own) ? found->second : C::Other);
}

// The names are indexed by the action's number, so they must stand in the enum's order. A surplus
// name fails to compile, but a missing one leaves a null entry at the end and swapped ones give
// wrong names silently.
QString TQMenuValidation::selector(TQAction a)
{
    static const char *const names[Count] = {
        "aboutVelmora:", "aboutNetwork:", "quitSoftware:", "rejectDeviceAndQuitSoftware:",
        "createNewFolder:", "createNewAlias:", "createNewBox:", "open:", "openByApplication:", "moveToTrush:",
        "rename:", "getInfo:",
        "moveToNext:", "moveToPrev:", "cut:", "copy:", "paste:", "pasteAlias:", "selectAll:", "switchSelection:",
        "changeViewToIcon:", "changeViewToList:", "orderByName:", "orderByDate:", "orderBySize:", "orderByKind:",
        "orderByAsc:", "orderByDesc:", "refreshAllTab:", "refreshSelectedTab:", "moveToParent:",
        "changeTabCount1:", "changeTabCount2:", "changeTabCount3:", "changeTabOrder:", "switchTabCount:",
        "displayToolBar:", "displayStatusBar:", "naviToFirst:", "naviToPrev:", "naviToNext:", "naviToLast:",
        "accountSetting:", "memberList:", "channelSetting:",
        "networkSetting:", "selectPublishBox:", "messageOn:", "messageOff:", "dataMulticast:", "confirmFreeSpace:", "formatDisk:",
    };
    return QLatin1String(names[int(a)]);
}
