#pragma once

#include <QString>

// Text from another member (a name, a path) shown where Qt would read
// markup: a tooltip takes anything that looks like a tag as rich text, a
// button takes "&" as the mark of its shortcut key.
namespace TQPlainText {

// A tooltip that shows the text as it is, on the lines it has.
inline QString toolTip(const QString &text)
{
    if (text.isEmpty())
        return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

// A button's caption that shows every "&" as itself.
inline QString buttonText(const QString &text)
{
    return QString(text).replace(u'&', QStringLiteral("&&"));
}

} // namespace TQPlainText
