#include "protocol/commands/filelistxml.h"

#include <QXmlStreamReader>

namespace {

bool allowedInXml(char16_t c)
{
    return c >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r';
}

void appendAttributes(QString &out, const TQFileListEntry &e, TQFileListXml::Form form)
{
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
    return text.toULongLong();
}

} // namespace

QString TQFileListXml::escape(const QString &value)
{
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
    for (const TQFileListEntry &e : entries)
        appendItem(out, e, form);
    return out + QStringLiteral("</") + root + u'>';
}

// Read with the streaming parser itself rather than through the tree of
// maps: a listing of ten thousand entries is read many times faster, and
// only the direct items of "file_list" are wanted. A document that is not
// well formed, or has a document type declaration, reads as no entries, as
// it does through the tree reader.
QList<TQFileListRecord> TQFileListXml::read(const QString &text)
{
    QXmlStreamReader xml(text);
    QList<TQFileListRecord> out;
    int depth = 0;
    bool inFileList = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            return {};
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 1) {
                inFileList = xml.name() == u"file_list";
            } else if (depth == 2 && inFileList && xml.name() == u"item") {
                const QXmlStreamAttributes a = xml.attributes();
                TQFileListRecord r;
                r.name = a.value(QLatin1StringView("name")).toString();
                r.type = a.value(QLatin1StringView("type")) == u"1" ? 1 : 2;
                r.size = readSize(a.value(QLatin1StringView("size")).toString());
                r.utime = readTime(a.value(QLatin1StringView("utime")).toString());
                r.ctime = readTime(a.value(QLatin1StringView("ctime")).toString());
                out << r;
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        return {};
    return out;
}
