/*
 * Runs one search conversation with a member and turns its end into a folder listing result. A
 * cancelled search, a failure code and a missing answer become failures with a listing message;
 * otherwise the returned document goes through the search result reader.
 */
#include "members/memberfoldersearch.h"

#include "core/config.h"
#include "members/memberfileoperations.h"
#include "members/searchresultreader.h"
#include "protocol/commands/searchfile.h"
#include "protocol/errors.h"

TQFolderListResult TQMemberFolderSearch::searchFolder(const QString &folder, const QString &condition,
                                                      const QString &ipAddress, const std::atomic<bool> *cancel)
{
    const auto cancelled = [cancel] { return cancel && cancel->load(); };
    if (cancelled())
        return TQFolderListResult::failure(TQError::Cancelled, TQMemberFileOperations::listingErrorMessage(TQError::Cancelled));
    TQSearchFileCommand command;
    command.setStopFlag(cancel);
    // The wire form uses backslashes, so "/Box/sub" goes out as "\Box\sub"; folder itself keeps
    // its slashes for resultItems().
    command.begin(ipAddress, quint32(TQConfig::sharingPort()), QString(folder).replace(u'/', u'\\'), condition);
    int code = command.lastError();
    // Cancellation outranks whatever code the command ended with, so matches that had already
    // arrived are dropped. Code 0 without a document becomes Failed, which keeps the dereference
    // below valid.
    if (cancelled())
        code = TQError::Cancelled;
    else if (code == 0 && !command.result())
        code = TQError::Failed;
    if (code == TQError::TimeLimit)
        return TQFolderListResult::failure(code, TQMemberFileOperations::listingErrorMessage(code) + u'\n' + ipAddress);
    if (code != 0)
        return TQFolderListResult::failure(code, TQMemberFileOperations::listingErrorMessage(code));
    return {0, {}, resultItems(*command.result(), folder, ipAddress)};
}

TQFileSystemItemList TQMemberFolderSearch::resultItems(const QString &document, const QString &searchedFolder,
                                                       const QString &ipAddress)
{
    return TQSearchResultReader::read(document, searchedFolder, ipAddress);
}
