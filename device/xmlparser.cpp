/*
 * Turns an XML document into nested QVariantMaps and reads values back out of them. objectWithData
 * feeds the parser's events to a TreeBuilder, which files the attributes, child elements and text
 * of an element in one map, the text under "value". A child name that occurs once holds a map and
 * a repeated one a list, so nodeList suits names that may repeat, while childNode and childText
 * expect exactly one. A failed parse returns nothing and leaves the reason in m_parseError.
 */
#include "device/xmlparser.h"

#include <QList>
#include <QXmlStreamReader>

namespace {

const QString valueKey = QStringLiteral("value");

// Builds the tree from the four parser events. Nodes are kept on a stack of
// paths into the root so that each stored map can be changed in place.
class TreeBuilder
{
public:
    void startElement(const QString &name, const QXmlStreamAttributes &attributes)
    {
        // Text that stood before a child element is dropped here, so only what follows the last
        // child is kept. An element holding x, then a child, then y ends up with the value y.
        m_text.clear();
        QVariantMap node;
        for (const QXmlStreamAttribute &a : attributes)
            node.insert(a.qualifiedName().toString(), a.value().toString());
        m_stack.append(Frame{name, node});
    }

    void characters(QStringView text) { m_text.append(text); }

    void endElement()
    {
        Frame frame = m_stack.takeLast();
        if (!m_text.isEmpty()) {
            // Text replaces an attribute that is itself called value. Whitespace counts as text,
            // so an indented element with children gets the line break after its last child as its
            // value.
            frame.node.insert(valueKey, m_text);
            m_text.clear();
        }
        // The frame is already off the stack, so last() is now the parent; the document element
        // has none and goes into the root.
        store(m_stack.isEmpty() ? m_root : m_stack.last().node, frame.name, frame.node);
    }

    QVariantMap root() const { return m_root; }

private:
    struct Frame
    {
        QString name;
        QVariantMap node;
    };

    // A child is filed into its parent when it ends rather than when it
    // starts; the parent is still open then, and the order among children of
    // the same name is the document order either way.
    static void store(QVariantMap &parent, const QString &name, const QVariantMap &child)
    {
        // The second child of a name turns the single entry into a list of two, and a third is
        // appended. An attribute of the same name counts as the first entry, so such a list can
        // also hold a string.
        auto it = parent.find(name);
        if (it == parent.end()) {
            parent.insert(name, child);
        } else if (it->typeId() == QMetaType::QVariantList) {
            QVariantList list = it->toList();
            list.append(child);
            *it = list;
        } else {
            *it = QVariantList{*it, child};
        }
    }

    QList<Frame> m_stack;
    QVariantMap m_root;
    QString m_text;
};

QString errorText(const QXmlStreamReader &reader)
{
    return QStringLiteral("%1 (line %2, column %3)")
        .arg(reader.errorString())
        .arg(reader.lineNumber())
        .arg(reader.columnNumber());
}

void describeInto(const QVariantMap &node, int depth, bool masked, QString &out)
{
    const QString indent(depth * 4, u' ');
    for (auto it = node.constBegin(); it != node.constEnd(); ++it) {
        // Masking is passed down, because the text of a password element sits one level deeper
        // under "value", a key that does not match the prefix itself.
        const bool secret = masked || it.key().startsWith(QStringLiteral("password"));
        QVariantList entries = it->typeId() == QMetaType::QVariantList ? it->toList() : QVariantList{*it};
        for (const QVariant &entry : entries) {
            if (entry.typeId() == QMetaType::QVariantMap) {
                out += indent + it.key() + QStringLiteral(" = {\n");
                describeInto(entry.toMap(), depth + 1, secret, out);
                out += indent + QStringLiteral("}\n");
            } else {
                const QString text = secret ? QStringLiteral("********") : entry.toString();
                out += indent + it.key() + QStringLiteral(" = \"") + text + QStringLiteral("\"\n");
            }
        }
    }
}

} // namespace

std::optional<QVariantMap> TQXmlParser::dictionaryForXMLString(const QString &string)
{
    return dictionaryForXMLData(string.toUtf8());
}

std::optional<QVariantMap> TQXmlParser::dictionaryForXMLData(const QByteArray &data)
{
    return objectWithData(data);
}

std::optional<QVariantMap> TQXmlParser::objectWithData(const QByteArray &data)
{
    // Cleared first, so that no message of an earlier call is left after a success.
    m_parseError.reset();
    TreeBuilder builder;
    QXmlStreamReader reader(data);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            builder.startElement(reader.name().toString(), reader.attributes());
            break;
        case QXmlStreamReader::Characters:
            builder.characters(reader.text());
            break;
        case QXmlStreamReader::EndElement:
            builder.endElement();
            break;
        case QXmlStreamReader::DTD:
            // A raised error makes atEnd() true, which ends the loop and leads to the failure
            // branch below.
            reader.raiseError(QStringLiteral("document type declarations are not accepted"));
            break;
        case QXmlStreamReader::EntityReference:
            // Only entities declared in a DTD arrive here, and DTDs are refused.
            reader.raiseError(QStringLiteral("undeclared entity reference"));
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        m_parseError = errorText(reader);
        return std::nullopt;
    }
    if (builder.root().isEmpty()) {
        m_parseError = QStringLiteral("no document element");
        return std::nullopt;
    }
    return builder.root();
}

// Lets a caller loop over none, one or many children alike. The invalid QVariant of a missing key
// and the plain string of an attribute both give an empty list.
QVariantList TQXmlParser::nodeList(const QVariant &entry)
{
    if (entry.typeId() == QMetaType::QVariantMap)
        return QVariantList{entry};
    if (entry.typeId() == QMetaType::QVariantList)
        return entry.toList();
    return {};
}

// A repeated name is stored as a list and so gives nothing here, as does an attribute of that
// name.
std::optional<QVariantMap> TQXmlParser::childNode(const QVariantMap &node, const QString &name)
{
    const auto it = node.constFind(name);
    if (it == node.constEnd() || it->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return it->toMap();
}

std::optional<QString> TQXmlParser::childText(const QVariantMap &node, const QString &name)
{
    const auto child = childNode(node, name);
    if (!child)
        return std::nullopt;
    // An element without text gives an empty string, unlike a missing element, which gives
    // nothing.
    return child->value(valueKey).toString();
}

QString TQXmlParser::describe(const QVariantMap &node)
{
    QString out;
    describeInto(node, 0, false, out);
    return out;
}
