/*
 * Searches a folder tree by name. execSearch() makes an item for the folder, splits the text into
 * words with terms() and hands both to searchText(). That walks down recursively, testing names
 * with matches() and appending hits to one shared result list.
 */
#include "boxes/filesearch.h"

QStringList TQFileSearch::terms(const QString &text)
{
    QStringList out;
    QString current;
    for (const QChar ch : text.toUpper()) {
        if (ch == u' ' || ch == QChar(0x3000)) {
            out << current;
            current.clear();
        } else {
            current += ch;
        }
    }
    out << current;
    return out;
}

bool TQFileSearch::matches(const QStringList &terms, const QString &name)
{
    const QString upper = name.toUpper();
    // The empty test is needed because QString::contains() finds an empty string in every name.
    for (const QString &term : terms)
        if (term.isEmpty() || !upper.contains(term))
            return false;
    return !terms.isEmpty();
}

TQFileSystemItemList TQFileSearch::execSearch(const QString &text, const QString &path, const QString &ipAddress,
                                              const Filter &topFilter)
{
    TQFileSystemItemPtr folder = TQFileSystemItem::create(path, nullptr, ipAddress);
    if (!ipAddress.isEmpty())
        folder->setIsDir(true);
    TQFileSystemItemList result;
    searchText(terms(text), folder, result, topFilter);
    return result;
}

void TQFileSearch::searchText(const QStringList &terms, const TQFileSystemItemPtr &folder,
                              TQFileSystemItemList &result, const Filter &filter, int depth)
{
    const TQFileSystemItemChildren children = folder->children();
    if (!children)
        return;
    for (const TQFileSystemItemPtr &child : *children) {
        // A filtered-out entry takes its whole subtree with it.
        if (filter && !filter(child))
            continue;
        if (matches(terms, child->relativePath()))
            result << child;
        // The count is -1 for a leaf; asking for it reads an unread local folder.
        if (depth < MaxDepth && child->numberOfChildren() > 0)
            searchText(terms, child, result, {}, depth + 1);
    }
}
