#pragma once

#include "core/kinds.h"
#include "ui/controls/commands.h"

#include <QString>

enum class TQMenuController { App, File, Edit, View, Setting, Tool };

// What the enabling of the menu items looks at, gathered from the global
// state, the focused pane, the first responder and the clipboard.
struct TQUiState
{
    bool connecting = false;
    bool initialized = false;
    TQSoftType softType = TQSoftType::Server;
    TQConnectionMode connectionMode = TQConnectionMode::Offline;
    int paneCount = 1;

    bool focusedPane = false;
    bool paneDisabled = false;
    bool itemActedOn = false;
    bool listMode = true;
    bool canNext = false;
    bool canBack = false;
    bool hasParent = false;
    bool fileCommandRunning = false; // the pane's new folder, alias, rename, delete or info is under way
    bool refreshablePane = false;    // some pane, focused or not, lists folders (not the placeholder, not disabled)
    bool ejecting = false;           // "remove the device and quit" waits for the device's answer

    bool textEditing = false;        // a text field has the keyboard focus
    bool pasteboardHasFiles = false; // file names or our own item records
    bool pasteAliasMatches = false;  // the first record lies in this pane's box of this member
};

// The enabling table of the six menu controllers (the answer of each
// controller's validateUserInterfaceItem), without any window, so that it
// can be tested as a table over states.
class TQMenuValidation
{
public:
    static TQMenuController controllerOf(TQAction action);
    static bool validate(TQAction action, const TQUiState &state);
    // The action's name as the menus know it ("aboutVelmora:").
    static QString selector(TQAction action);
    // The actions, in declaration order.
    static constexpr int Count = int(TQAction::FormatDisk) + 1;

private:
    static bool validateApp(TQAction action, const TQUiState &s);
    static bool validateFile(TQAction action, const TQUiState &s);
    static bool validateEdit(TQAction action, const TQUiState &s);
    static bool validateView(TQAction action, const TQUiState &s);
    static bool validateSetting(TQAction action, const TQUiState &s);
    static bool validateTool(TQAction action, const TQUiState &s);
};
