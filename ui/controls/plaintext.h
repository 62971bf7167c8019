#pragma once

#include <QString>

class QLabel;
class QWidget;

// Text from outside (a member's name, file and box names, chat, listings,
// search results) shown where Qt would read markup: a tooltip or an
// automatic label takes anything that looks like a tag as rich text (and
// then loads what an <img> names from this computer's disk, on the window
// thread), a button or a menu entry takes "&" as the mark of its shortcut key.
namespace TQPlainText {

// A tooltip that shows the text as it is, on the lines it has; the empty
// text stays empty (no tooltip).
inline QString toolTip(const QString &text)
{
    if (text.isEmpty())
        return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

// A button's caption or a menu entry that shows every "&" as itself.
inline QString buttonText(const QString &text)
{
    return QString(text).replace(u'&', QStringLiteral("&&"));
}

// A label that shows its text as it is.
QLabel *label(const QString &text = {}, QWidget *parent = nullptr);

} // namespace TQPlainText
