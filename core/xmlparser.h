#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <optional>

// Reads a small XML document into nested string-keyed maps.
//
// A node is a QVariantMap: an attribute is a QString entry under its name;
// a child element is a QVariantMap entry under its name, or a QVariantList
// of them (in document order) once the name occurs a second time; the text
// after an element's last child is the QString entry "value" when it is
// not empty. Text is kept as it stands, whitespace included. The root node
// holds one entry: the document element under its name.
//
// One instance reads one document at a time. Documents with a document type
// declaration are refused, so neither external entities nor entity
// expansion can be smuggled in; the predefined entities and character
// references are resolved as usual.
class TQXmlParser
{
public:
    std::optional<QVariantMap> dictionaryForXMLString(const QString &string);
    std::optional<QVariantMap> dictionaryForXMLData(const QByteArray &data);
    std::optional<QVariantMap> objectWithData(const QByteArray &data);

    // The error of the last parse (message with line and column), or none.
    std::optional<QString> parseError() const { return m_parseError; }

    // Readers of a repeated element: a node counts as a list of one, a list
    // is taken whole, anything else (absent, or a plain string) as nothing.
    static QVariantList nodeList(const QVariant &entry);
    // The text of a child element: absent when the node has no such single
    // element; an element without text reads as "".
    static std::optional<QString> childText(const QVariantMap &node, const QString &name);
    // A child element that occurs once.
    static std::optional<QVariantMap> childNode(const QVariantMap &node, const QString &name);

    // The tree as indented text for the debug log, with the text of every
    // element whose name begins with "password" masked.
    static QString describe(const QVariantMap &node);

private:
    std::optional<QString> m_parseError;
};
