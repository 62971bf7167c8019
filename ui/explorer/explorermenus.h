#pragma once

#include <QList>

// Which entries of a pane's context menus show, from the pane's state
// alone (no window needed). Entries count from 1, in the menus' order.
namespace TQExplorerMenus {

// The box bar's menu: 1 publish, 2 unpublish, 3 (line), 4 open box,
// 5 rename box, 6 delete box, 7 (line), 8 new box, 9 tab order, 10 refresh.
constexpr int BoxBarEntries = 10;
enum class BoxClick { NoRow, ReceiveBox, CatalogueBox };
struct BoxBarState
{
    bool disabled = false;
    bool remote = false;
    BoxClick click = BoxClick::NoRow;
    bool published = false; // of the clicked catalogue box
};
struct Shown
{
    QList<int> entries;
    int checked = 0; // the entry carrying the check mark, 0 for none
};
Shown boxBarMenu(const BoxBarState &state);

// The folder view's menu: 1 open, 2 open with, 3 (line), 4 get info,
// 5 (line), 6 rename, 7 make alias, 8 (line), 9 copy, 10 (line),
// 11 delete; on empty space 12 new folder, 13 (line), 14 paste,
// 15 paste alias, 16 (line), 17 refresh.
constexpr int FolderEntries = 17;
struct FolderState
{
    bool disabled = false;
    bool onItem = false; // list: a clicked row; icons: any selection
};
QList<int> folderMenu(const FolderState &state);

} // namespace TQExplorerMenus
