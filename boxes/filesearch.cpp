/*
 * Collects the items of a folder tree whose names hold all the words of a search text.
 * execSearch() makes the root item and searchText() walks down from it, testing a child's name
 * before entering the child. Children load as the walk asks for them, so the search itself reads
 * local folders from the disk.
 */
#include "boxes/filesearch.h"

#include <QFile>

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
    // The last word has no blank after it to push it. An empty text thus gives one empty word, not
    // an empty list.
    out << current;
    return out;
}

bool TQFileSearch::matches(const QStringList &terms, const QString &name)
{
    const QString upper = name.toUpper();
    for (const QString &term : terms)
        if (term.isEmpty() || !upper.contains(term))
            return false;
    return !terms.isEmpty();
}

TQFileSearch::Matcher::Matcher(QStringList terms) : m_terms(std::move(terms))
{
    QByteArrayList ascii;
    for (const QString &term : std::as_const(m_terms)) {
        bool plain = !term.isEmpty();
        for (const QChar ch : term)
            plain = plain && ch.unicode() < 0x80;
        if (!plain)
            return;
        ascii << term.toLatin1();
    }
    // An empty word list leaves m_ascii unset, so ASCII names match nothing, as in the static
    // matches().
    if (!ascii.isEmpty())
        m_ascii = std::move(ascii);
}

bool TQFileSearch::Matcher::matches(QByteArrayView name) const
{
    // File names are at most 255 bytes; a longer one is taken the slow way.
    char upper[256];
    bool ascii = name.size() <= qsizetype(sizeof upper);
    for (qsizetype i = 0; ascii && i < name.size(); ++i) {
        const char c = name[i];
        ascii = uchar(c) < 0x80;
        upper[i] = c >= 'a' && c <= 'z' ? char(c - ('a' - 'A')) : c;
    }
    if (!ascii)
        return TQFileSearch::matches(m_terms, QFile::decodeName(name.toByteArray()));
    if (!m_ascii)
        return false;
    const QByteArrayView text(upper, name.size());
    for (const QByteArray &term : *m_ascii)
        if (!text.contains(term))
            return false;
    return true;
}

TQFileSystemItemList TQFileSearch::execSearch(const QString &text, const QString &path, const QString &ipAddress,
                                              const Filter &topFilter)
{
    TQFileSystemItemPtr folder = TQFileSystemItem::create(path, nullptr, ipAddress);
    // An item made from a remote path starts with isDir false, and children() would give it the
    // leaf marker.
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
        if (filter && !filter(child))
            continue;
        if (matches(terms, child->relativePath()))
            result << child;
        // numberOfChildren() is -1 for a leaf and 0 for an empty folder. The filter is not passed
        // on, so it judges the top level only. Children at depth 255 are still tested but not
        // entered.
        if (depth < MaxDepth && child->numberOfChildren() > 0)
            searchText(terms, child, result, {}, depth + 1);
    }
}
