/*
 * Builds reply trees and turns them into XML text. Elements hold their children by value, so a
 * finished tree can be edited with remove() and set() until document() writes it out recursively.
 */
#include "tools/device-sim/xmlreply.h"

// Returns this element, not the new child, so chained calls add siblings.
TQSimElement &TQSimElement::add(const QString &childName, const QString &childText)
{
    children.append(TQSimElement(childName, childText));
    return *this;
}

TQSimElement &TQSimElement::add(const TQSimElement &child)
{
    children.append(child);
    return *this;
}

void TQSimElement::remove(const QString &childName)
{
    // Matching children go first, so the recursion visits only what remains.
    children.removeIf([&](const TQSimElement &child) { return child.name == childName; });
    for (TQSimElement &child : children)
        child.remove(childName);
}

void TQSimElement::set(const QString &childName, const QString &childText)
{
    for (TQSimElement &child : children) {
        if (child.name == childName) {
            child.text = childText;
            return;
        }
    }
    add(childName, childText);
}

// A single pass over the source keeps the inserted ampersands from being escaped again: R&D
// becomes R&amp;D.
QString simXmlEscape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&apos;"); break;
        default: out += c;
        }
    }
    return out;
}

static void write(const TQSimElement &element, QString &out)
{
    out += u'<' + element.name;
    for (const auto &[name, value] : element.attributes)
        out += u' ' + name + QLatin1String("=\"") + simXmlEscape(value) + u'"';
    out += u'>';
    // Children come before the element's own text. A leaf skips this block, so no line break is
    // added to its value.
    if (!element.children.isEmpty()) {
        out += u'\n';
        for (const TQSimElement &child : element.children) {
            write(child, out);
            out += u'\n';
        }
    }
    out += simXmlEscape(element.text) + QLatin1String("</") + element.name + u'>';
}

QByteArray TQSimElement::document() const
{
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    write(*this, out);
    out += u'\n';
    return out.toUtf8();
}
