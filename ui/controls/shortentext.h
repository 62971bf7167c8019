#pragma once

#include <QString>
#include <functional>

// Shortening a text to fit a width, as the cells and the connection button
// do: while the text is too wide its last character goes and "..." is
// appended; the first result narrower than the room is the answer. Nothing
// fits: the empty text.
class TQShortenText
{
public:
    using Width = std::function<double(const QString &)>;

    static QString fit(const QString &text, double room, const Width &width);
};
