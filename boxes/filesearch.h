#pragma once

#include "boxes/filesystemitem.h"

#include <QString>
#include <QStringList>
#include <QByteArrayList>
#include <QByteArrayView>
#include <functional>
#include <optional>

// The search over a folder tree that the explorer's search field and the
// sharing server's search command both run: every item below a folder whose
// name holds all the words of the search text, case-insensitively, depth
// first in listing order.
class TQFileSearch
{
public:
    using Filter = std::function<bool(const TQFileSystemItemPtr &item)>;

    // The text upper-cased and split at every blank (U+0020) and every
    // ideographic space (U+3000). Empty words are kept: an empty word occurs
    // nowhere, so a leading, trailing or doubled blank matches nothing.
    static QStringList terms(const QString &text);
    static bool matches(const QStringList &terms, const QString &name);

    // matches() for names as the file system gives them (encoded as file
    // names are), with the words prepared once: a name of ASCII bytes is
    // compared on its bytes, upper-cased in place, without decoding it
    // (the sharing server's search looks at every name below a folder);
    // any other name is decoded and given to matches().
    class Matcher
    {
    public:
        explicit Matcher(QStringList terms);
        bool matches(QByteArrayView encodedName) const;
        const QStringList &terms() const { return m_terms; }

    private:
        QStringList m_terms;
        // The words as ASCII bytes; none when a word is empty or not ASCII
        // (an ASCII name then holds it nowhere).
        std::optional<QByteArrayList> m_ascii;
    };

    // The items below the folder at path (on the member at ipAddress, or
    // local with an empty address) that match the text. topFilter, when
    // given, decides which entries of the folder itself are looked at
    // (the sharing server limits another member to published boxes).
    static TQFileSystemItemList execSearch(const QString &text, const QString &path,
                                           const QString &ipAddress = {}, const Filter &topFilter = {});
    // Folders deeper than this below the searched one are not entered
    // (the sharing server's search stops at the same depth).
    static constexpr int MaxDepth = 255;
    static void searchText(const QStringList &terms, const TQFileSystemItemPtr &folder,
                           TQFileSystemItemList &result, const Filter &filter = {}, int depth = 1);
};
