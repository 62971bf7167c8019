#pragma once

#include "boxes/folderlistresult.h"

#include <QString>
#include <atomic>

// A search of one member's folder for names that match a condition: the
// member walks its own tree and answers in one conversation. What it names
// is taken only as asked for (see resultItems()).
class TQMemberFolderSearch
{
public:
    // The matches below folder; cancel, when set meanwhile, stops the
    // conversation (code 8).
    static TQFolderListResult searchFolder(const QString &folder, const QString &condition,
                                           const QString &ipAddress, const std::atomic<bool> *cancel);
    // The items of a search-result document, taken only as asked for
    // (members/searchresultreader.h).
    static TQFileSystemItemList resultItems(const QString &document, const QString &searchedFolder,
                                            const QString &ipAddress);
};
