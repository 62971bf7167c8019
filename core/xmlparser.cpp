#include "core/xmlparser.h"

#include <QHash>
#include <QList>
#include <QXmlStreamReader>

namespace {

const QString valueKey = QStringLiteral("value");

// Builds the tree from the four parser events. Open elements are kept on a
// stack; the root is the bottom frame, so every node is filed the same way.
//
// A name that repeats among an element's children collects its nodes in a
// side list of that element's frame, and the list is put into the node only
// when the element ends: appending to a list while it sits inside a
// QVariantMap would copy the whole list each time (a detach of the shared
// value), which makes long listings quadratic.
class TreeBuilder
{
public:
    TreeBuilder() { m_stack.append(Frame{}); }

    void startElement(QStringView name, const QXmlStreamAttributes &attributes)
    {
        m_text.clear();
        Frame frame;
        frame.name = intern(name);
        for (const QXmlStreamAttribute &a : attributes)
            frame.node.insert(intern(a.qualifiedName()), a.value().toString());
        m_stack.append(std::move(frame));
    }

    void characters(QStringView text) { m_text.append(text); }

    void endElement()
    {
        if (m_stack.size() < 2)
            return; // the reader reports an unbalanced end as an error itself
        Frame frame = m_stack.takeLast();
        frame.close();
        if (!m_text.isEmpty()) {
            frame.node.insert(valueKey, m_text);
            m_text.clear();
        }
        m_stack.last().store(frame.name, std::move(frame.node));
    }

    // The root, once the document element has ended.
    QVariantMap root()
    {
        Frame &bottom = m_stack.first();
        bottom.close();
        return bottom.node;
    }

private:
    struct Frame
    {
        QString name;
        QVariantMap node;
        QHash<QString, QVariantList> repeated; // names seen more than once, all their entries

        // A child is filed into its parent when it ends rather than when it
        // starts; the parent is still open then, and the order among children
        // of the same name is the document order either way. An attribute of
        // the same name counts as the first entry.
        void store(const QString &childName, QVariantMap &&child)
        {
            const auto list = repeated.find(childName);
            if (list != repeated.end()) {
                list->append(std::move(child));
                return;
            }
            const auto it = node.find(childName);
            if (it == node.end())
                node.insert(childName, std::move(child));
            else
                repeated.insert(childName, QVariantList{*it, std::move(child)});
        }

        // Puts the collected lists into the node.
        void close()
        {
            for (auto it = repeated.begin(); it != repeated.end(); ++it)
                node.insert(it.key(), std::move(it.value()));
            repeated.clear();
        }
    };

    // One shared string per distinct element or attribute name: a long
    // listing repeats a handful of names tens of thousands of times.
    QString intern(QStringView name)
    {
        for (const QString &known : m_names)
            if (known == name)
                return known;
        QString text = name.toString();
        if (m_names.size() < MaxInterned)
            m_names.append(text);
        return text;
    }
    static constexpr qsizetype MaxInterned = 64;

    QList<Frame> m_stack;
    QString m_text;
    QList<QString> m_names;
};

QString errorText(const QXmlStreamReader &reader)
{
    return QStringLiteral("%1 (line %2, column %3)")
        .arg(reader.errorString(), QString::number(reader.lineNumber()),
             QString::number(reader.columnNumber()));
}

void describeInto(const QVariantMap &node, int depth, bool masked, QString &out)
{
    const QString indent(depth * 4, u' ');
    for (auto it = node.constBegin(); it != node.constEnd(); ++it) {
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
    m_parseError.reset();
    TreeBuilder builder;
    QXmlStreamReader reader(data);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            builder.startElement(reader.name(), reader.attributes());
            break;
        case QXmlStreamReader::Characters:
            builder.characters(reader.text());
            break;
        case QXmlStreamReader::EndElement:
            builder.endElement();
            break;
        case QXmlStreamReader::DTD:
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
    QVariantMap root = builder.root();
    if (root.isEmpty()) {
        m_parseError = QStringLiteral("no document element");
        return std::nullopt;
    }
    return root;
}

QVariantList TQXmlParser::nodeList(const QVariant &entry)
{
    if (entry.typeId() == QMetaType::QVariantMap)
        return QVariantList{entry};
    if (entry.typeId() == QMetaType::QVariantList)
        return entry.toList();
    return {};
}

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
    return child->value(valueKey).toString();
}

QString TQXmlParser::describe(const QVariantMap &node)
{
    QString out;
    describeInto(node, 0, false, out);
    return out;
}
