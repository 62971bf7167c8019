/*
 * Tries ever shorter texts against the caller's width function.
 */
#include "ui/controls/shortentext.h"

QString TQShortenText::fit(const QString &text, double room, const Width &width)
{
    if (width(text) <= room)
        return text;
    QString kept = text;
    kept.chop(1);
    // At width 1 per character and room 5, "abcdefgh" becomes "a...": a shortened text must be
    // strictly narrower.
    while (!kept.isEmpty()) {
        const QString candidate = kept + QStringLiteral("...");
        if (width(candidate) < room)
            return candidate;
        kept.chop(1);
    }
    return {};
}
