#pragma once

#include <QList>
#include <QString>
#include <memory>

class TQFileSystemItem;
using TQFileSystemItemPtr = std::shared_ptr<TQFileSystemItem>;
using TQFileSystemItemList = QList<TQFileSystemItemPtr>;

// What listing one folder gave: its entries, or why there are none. The
// listing itself shows nothing; whoever asked decides whether the message
// becomes an alert, a line on the terminal or a mark on a pane.
struct TQFolderListResult
{
    // The sharing commands' result codes: 0 listed; 1 failed; 2 no answer;
    // 3 the folder no longer exists; 8 cancelled; a member's own code else.
    int code = 0;
    QString message; // the text an alert would show; empty when listed
    TQFileSystemItemList items;

    bool ok() const { return code == 0; }
    static TQFolderListResult failure(int code, const QString &message)
    {
        return {code, message, {}};
    }
};
