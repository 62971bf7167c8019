/*
 * Writes file-list and search-result XML and reads file lists back. Writing goes through one
 * attribute builder, so the forms differ in their closing and in the hidden and dir attributes
 * alone. Names and folders pass through escape() before they enter a quoted value. Reading is
 * lenient about single attributes: a missing or malformed one gets a fallback value and the entry
 * is kept, whereas a document that fails to parse gives an empty list.
 */
#include "protocol/commands/filelistxml.h"

#include "core/xmlparser.h"

namespace {

// Judges one UTF-16 unit at a time. Surrogate halves are above 0x20, so a character outside the
// basic plane passes through as its two units.
bool allowedInXml(char16_t c)
{
    return c >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r';
}

void appendAttributes(QString &out, const TQFileListEntry &e, TQFileListXml::Form form)
{
    // The entry holds no access time, so the modification time is sent in both attributes.
    const QString atime = QString::number(e.utime);
    out += QStringLiteral("<item name=\"") + TQFileListXml::escape(e.name)
        + QStringLiteral("\" type=\"") + (e.isDir ? u'1' : u'2')
        + QStringLiteral("\" size=\"") + QString::number(e.size)
        + QStringLiteral("\" ctime=\"") + QString::number(e.ctime)
        + QStringLiteral("\" utime=\"") + atime
        + QStringLiteral("\" atime=\"") + atime + u'"';
    if (form == TQFileListXml::Form::Listing)
        out += QStringLiteral(" hidden=\"") + (e.name.startsWith(u'.') ? u'1' : u'0') + u'"';
    if (form == TQFileListXml::Form::Search)
        out += QStringLiteral(" dir=\"") + TQFileListXml::escape(e.dir) + u'"';
}

// An all-ones size is written as 18446744073709551615, which overflows qint64, so the conversion
// fails and gives -1, the same bits. Missing or non-numeric text ends up there too.
qint64 readSize(const QString &text)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (ok)
        return v;
    // All ones, as the file operations report an unreadable size.
    return -1;
}

quint64 readTime(const QString &text)
{
    // Yields 0 when the text is missing, not a number or too large.
    return text.toULongLong();
}

} // namespace

QString TQFileListXml::escape(const QString &value)
{
    // Values stand between double quotes, so an apostrophe or ">" needs no escaping. The name
    // a"b<c becomes a&quot;b&lt;c.
    QString out;
    out.reserve(value.size());
    for (const QChar ch : value) {
        switch (ch.unicode()) {
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'"': out += QStringLiteral("&quot;"); break;
        case u'\t': out += QStringLiteral("&#9;"); break;
        case u'\n': out += QStringLiteral("&#10;"); break;
        case u'\r': out += QStringLiteral("&#13;"); break;
        default: out += allowedInXml(ch.unicode()) ? ch : QChar(0xFFFD);
        }
    }
    return out;
}

void TQFileListXml::appendItem(QString &out, const TQFileListEntry &entry, Form form)
{
    appendAttributes(out, entry, form);
    // This must agree with appendItemOpen(), which leaves the tag open for nested entries: a
    // Listing item closes with a separate tag even though it is empty.
    out += form == Form::Listing ? QStringLiteral("></item>") : QStringLiteral("/>");
}

void TQFileListXml::appendItemOpen(QString &out, const TQFileListEntry &entry)
{
    appendAttributes(out, entry, Form::Listing);
    out += u'>';
}

QString TQFileListXml::document(const QList<TQFileListEntry> &entries, Form form)
{
    const QString root = form == Form::Search ? QStringLiteral("search_result") : QStringLiteral("file_list");
    QString out = declaration() + u'<' + root + u'>';
    // With no entries the root element is still written, so an empty folder gives a well-formed
    // document.
    for (const TQFileListEntry &e : entries)
        appendItem(out, e, form);
    return out + QStringLiteral("</") + root + u'>';
}

// Read through the tree reader, as every document from the device and from
// members is: the direct items of "file_list" (entries inside a box are
// children of their item and are not read). A document that is not well
// formed, or has a document type declaration, reads as no entries.
QList<TQFileListRecord> TQFileListXml::read(const QString &text)
{
    TQXmlParser parser;
    const auto tree = parser.dictionaryForXMLString(text);
    if (!tree || parser.parseError())
        return {};
    const auto fileList = TQXmlParser::childNode(*tree, QStringLiteral("file_list"));
    if (!fileList)
        return {};
    const QVariantList items = TQXmlParser::nodeList(fileList->value(QStringLiteral("item")));
    QList<TQFileListRecord> out;
    out.reserve(items.size());
    const QString name = QStringLiteral("name"), type = QStringLiteral("type"), size = QStringLiteral("size"),
                  utime = QStringLiteral("utime"), ctime = QStringLiteral("ctime");
    for (const QVariant &entry : items) {
        // An attribute that happens to be called "item" is no entry.
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap item = entry.toMap();
        TQFileListRecord r;
        r.name = item.value(name).toString();
        // Anything but exactly "1" counts as not a folder, a missing type included.
        r.type = item.value(type).toString() == u"1" ? 1 : 2;
        r.size = readSize(item.value(size).toString());
        r.utime = readTime(item.value(utime).toString());
        r.ctime = readTime(item.value(ctime).toString());
        out << r;
    }
    return out;
}
