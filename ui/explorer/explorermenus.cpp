#include "ui/explorer/explorermenus.h"

namespace TQExplorerMenus {

namespace {
QList<int> range(int first, int last)
{
    QList<int> out;
    for (int i = first; i <= last; ++i)
        out << i;
    return out;
}
} // namespace

Shown boxBarMenu(const BoxBarState &state)
{
    if (state.disabled)
        return {};
    if (state.remote) {
        // A member's boxes are not in this computer's catalogue: publishing,
        // renaming, deleting or making one here would act on an own box of
        // the same name. Only what concerns the pane itself is offered.
        if (state.click == BoxClick::NoRow)
            return {{9, 10}, 0};
        return {{4, 7, 9, 10}, 0};
    }
    switch (state.click) {
    case BoxClick::CatalogueBox:
        return {range(1, BoxBarEntries), state.published ? 1 : 2};
    case BoxClick::ReceiveBox:
        return {{4, 7, 8, 9, 10}, 0};
    case BoxClick::NoRow:
        break;
    }
    return {{8, 9, 10}, 0};
}

QList<int> folderMenu(const FolderState &state)
{
    if (state.disabled)
        return {};
    return state.onItem ? range(1, 11) : range(12, FolderEntries);
}

} // namespace TQExplorerMenus
