/*
 * Feeds small XML documents to TQXmlParser and checks the tree of maps and lists it returns, or
 * the error it reports instead. A table of documents drives the parameterised suite, which
 * compares each tree as compact JSON; the separate tests cover reuse of one parser, the helpers
 * that read a finished tree, repeated names on nested levels, and the masking of passwords in
 * printed trees.
 */
#include "core/xmlparser.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// The tree as compact JSON, so that a whole expected tree fits in one row.
QString json(const QVariantMap &tree)
{
    // Both QVariantMap and QJsonObject keep their keys sorted, so an expected tree must list its
    // keys alphabetically, not in document order: the child b comes before the attributes x and y
    // that were read earlier.
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(tree)).toJson(QJsonDocument::Compact));
}

struct DocumentCase
{
    const char *name;
    const char *document;
    const char *tree; // compact JSON; nullptr when the parse must fail
};

// Attributes and child elements share one map per element, and text goes under the key "value". An
// element with none of these is an empty map, as <b/> gives "b":{}.
const DocumentCase documents[] = {
    {"status reply", "<response><status>0</status></response>", R"({"response":{"status":{"value":"0"}}})"},
    {"declaration and attributes", "<?xml version=\"1.0\"?><a x=\"1\" y=\"two\"><b/></a>",
     R"({"a":{"b":{},"x":"1","y":"two"}})"},
    {"one repeated element stays a node", "<r><ip-array><ip>10.0.0.2</ip></ip-array></r>",
     R"({"r":{"ip-array":{"ip":{"value":"10.0.0.2"}}}})"},
    {"second element of a name makes a list", "<r><ip-array><ip>a</ip><ip>b</ip></ip-array></r>",
     R"({"r":{"ip-array":{"ip":[{"value":"a"},{"value":"b"}]}}})"},
    {"further elements append in order", "<r><i>1</i><j/><i>2</i><i>3</i></r>",
     R"({"r":{"i":[{"value":"1"},{"value":"2"},{"value":"3"}],"j":{}}})"},
    {"only text after the last child counts", "<a>x<b>y</b>z</a>", R"({"a":{"b":{"value":"y"},"value":"z"}})"},
    {"whitespace between children is kept", "<a>\n  <b>1</b>\n</a>", R"({"a":{"b":{"value":"1"},"value":"\n"}})"},
    {"text is not trimmed", "<a>  v </a>", R"({"a":{"value":"  v "}})"},
    {"entities and character references", "<a>&lt;&amp;&#65;&#x3042;</a>", R"({"a":{"value":"<&Aあ"}})"},
    {"CDATA is text", "<a><![CDATA[<b>]]></a>", R"({"a":{"value":"<b>"}})"},
    {"comments and processing instructions are ignored", "<a><!-- c --><?pi x?>t</a>", R"({"a":{"value":"t"}})"},
    {"non-ASCII text", "<ssid>無線ネット</ssid>", R"({"ssid":{"value":"無線ネット"}})"},
    {"empty input", "", nullptr},
    {"not XML", "this is not xml", nullptr},
    {"unclosed element", "<response><status>0</status>", nullptr},
    {"mismatched end tag", "<a><b></a></b>", nullptr},
    {"trailing second root", "<a/><b/>", nullptr},
    {"header block in front", "HTTP/1.1 200 OK\r\n\r\n<a/>", nullptr},
    {"undeclared entity", "<a>&foo;</a>", nullptr},
    {"internal entity declarations are refused",
     "<!DOCTYPE a [<!ENTITY e \"xxxxxxxxxx\"><!ENTITY f \"&e;&e;&e;&e;&e;\">]><a>&f;</a>", nullptr},
    {"external entities are refused", "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>",
     nullptr},
};

class XmlDocuments : public ::testing::TestWithParam<DocumentCase>
{
};

TEST_P(XmlDocuments, ReadsTheExpectedTree)
{
    const DocumentCase &c = GetParam();
    TQXmlParser parser;
    const auto tree = parser.dictionaryForXMLString(QString::fromUtf8(c.document));
    // A failing row needs both signs, no tree and an error text, so a parser that gives up
    // silently does not pass.
    if (!c.tree) {
        EXPECT_FALSE(tree.has_value());
        EXPECT_TRUE(parser.parseError().has_value());
        return;
    }
    // This has to be an ASSERT, because the comparison below dereferences the optional.
    ASSERT_TRUE(tree.has_value()) << parser.parseError().value_or(QString()).toStdString();
    EXPECT_FALSE(parser.parseError().has_value());
    EXPECT_EQ(json(*tree).toStdString(), c.tree);
}

INSTANTIATE_TEST_SUITE_P(Table, XmlDocuments, ::testing::ValuesIn(documents),
                         [](const auto &info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "not XML" becomes not_XML. Names must also be unique, so
                             // two rows may not differ in punctuation alone.
                             std::string n = info.param.name;
                             for (char &ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

// The same parser object serves both parses, the failing one first, so an error kept from "<a>"
// would show up after "<a/>".
TEST(XmlParser, ErrorOfAnEarlierParseDoesNotStick)
{
    TQXmlParser parser;
    EXPECT_FALSE(parser.dictionaryForXMLData("<a>"));
    EXPECT_TRUE(parser.parseError());
    EXPECT_TRUE(parser.dictionaryForXMLData("<a/>"));
    EXPECT_FALSE(parser.parseError());
}

TEST(XmlParser, ReadersNormaliseRepeatedElements)
{
    TQXmlParser parser;
    const QVariantMap r =
        parser.dictionaryForXMLData("<r><one>1</one><two/><two/><empty></empty></r>")->value("r").toMap();
    // A single element is stored as a plain map and a repeated one as a list; nodeList answers a
    // list for both, so callers need not tell them apart.
    EXPECT_EQ(TQXmlParser::nodeList(r.value("one")).size(), 1);
    EXPECT_EQ(TQXmlParser::nodeList(r.value("two")).size(), 2);
    EXPECT_TRUE(TQXmlParser::nodeList(r.value("absent")).isEmpty());
    EXPECT_TRUE(TQXmlParser::nodeList(QVariant(QStringLiteral("text"))).isEmpty());
    EXPECT_EQ(TQXmlParser::childText(r, "one"), QStringLiteral("1"));
    // An element that is present but has no text gives an empty string, while an absent one gives
    // no value at all; the next check relies on that difference.
    EXPECT_EQ(TQXmlParser::childText(r, "empty"), QString());
    EXPECT_FALSE(TQXmlParser::childText(r, "absent"));
    EXPECT_FALSE(TQXmlParser::childText(r, "two")) << "a repeated element is no single element";
}

// Lists of the same name open at several levels at once must each keep
// their own entries, in order, however long they grow.
TEST(XmlParser, RepeatedNamesAtSeveralLevelsStayApart)
{
    // The first document interrupts the outer list c, g with a nested g holding its own list d, e,
    // f. In the second an attribute becomes the first entry of the list of elements with its name,
    // and in the third the text replaces child elements called value.
    const struct
    {
        const char *document;
        const char *tree;
    } cases[] = {
        {"<r><g n=\"1\"><i>a</i><i>b</i></g><g n=\"2\"><i>c</i><g><i>d</i><i>e</i><i>f</i></g><i>g</i></g></r>",
         R"({"r":{"g":[{"i":[{"value":"a"},{"value":"b"}],"n":"1"},)"
         R"({"g":{"i":[{"value":"d"},{"value":"e"},{"value":"f"}]},"i":[{"value":"c"},{"value":"g"}],"n":"2"}]}})"},
        {"<r i=\"attr\"><i>1</i><i>2</i></r>", R"({"r":{"i":["attr",{"value":"1"},{"value":"2"}]}})"},
        {"<r><value/><value/>text</r>", R"({"r":{"value":"text"}})"},
    };
    for (const auto &c : cases) {
        TQXmlParser parser;
        const auto tree = parser.dictionaryForXMLData(c.document);
        ASSERT_TRUE(tree) << c.document;
        EXPECT_EQ(json(*tree).toStdString(), c.tree) << c.document;
    }

    QByteArray many = "<file_list>";
    // Each item carries its position as an attribute, so the loop at the end notices a lost,
    // doubled or swapped entry.
    for (int i = 0; i < 3000; ++i)
        many += "<item name=\"" + QByteArray::number(i) + "\"></item>";
    many += "</file_list>";
    TQXmlParser parser;
    const QVariantList items =
        TQXmlParser::nodeList(parser.dictionaryForXMLData(many)->value("file_list").toMap().value("item"));
    ASSERT_EQ(items.size(), 3000);
    for (int i = 0; i < items.size(); ++i)
        ASSERT_EQ(items[i].toMap().value("name").toString(), QString::number(i));
}

// The repeated ssidno puts both passwords inside a list of maps, so masking has to reach nested
// levels, and it has to cover the numbered key password_2 as well.
TEST(XmlParser, DescriptionMasksPasswords)
{
    TQXmlParser parser;
    const auto tree = parser.dictionaryForXMLData(
        "<response><ssidno><ssid>W_home</ssid><password>s3cr3t-phrase</password></ssidno>"
        "<ssidno><ssid>L_x</ssid><password_2>other-phrase</password_2></ssidno></response>");
    ASSERT_TRUE(tree);
    const QString text = TQXmlParser::describe(*tree);
    EXPECT_TRUE(text.contains("W_home"));
    EXPECT_FALSE(text.contains("s3cr3t-phrase"));
    EXPECT_FALSE(text.contains("other-phrase"));
    EXPECT_TRUE(text.contains("********"));
}

} // namespace
