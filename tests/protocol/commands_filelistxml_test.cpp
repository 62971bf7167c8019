/*
 * Checks the XML text that TQFileListXml writes for file lists and what it reads back from good
 * and broken input. Writing is compared character by character, so attribute order and closing
 * tags are part of the contract. Reading is checked through round trips and hand-written
 * documents. A document that does not parse yields an empty list, the same result as a list
 * without items.
 */
#include "protocol/commands/filelistxml.h"

#include <gtest/gtest.h>

namespace {

TEST(FileListXml, EmptyListingIsNinetyBytes)
{
    const QString doc = TQFileListXml::document({}, TQFileListXml::Form::Listing);
    EXPECT_EQ(doc, u"<?xml version=\"1.0\" ?><file_list></file_list>"_qs);
    // size() counts UTF-16 units of two bytes: 22 for the declaration, 11 and 12 for the tags, 45
    // in all, hence 90.
    EXPECT_EQ(doc.size() * 2, 90);
    EXPECT_TRUE(TQFileListXml::read(doc).isEmpty());
}

TEST(FileListXml, ItemFormsAndAttributeOrder)
{
    TQFileListEntry e{u".a&b<\"c\".txt"_qs, false, 10, 125911908000000000ULL, 125911908010000000ULL, u"\\Box1\\sub"_qs};
    QString listing, created, search;
    TQFileListXml::appendItem(listing, e, TQFileListXml::Form::Listing);
    TQFileListXml::appendItem(created, e, TQFileListXml::Form::Created);
    TQFileListXml::appendItem(search, e, TQFileListXml::Form::Search);
    // The part shared by the three forms. Type is 2 for a file and 1 for a folder, and atime
    // repeats utime because the entry has no access time.
    const QString attrs = u"<item name=\".a&amp;b&lt;&quot;c&quot;.txt\" type=\"2\" size=\"10\" "
                          "ctime=\"125911908000000000\" utime=\"125911908010000000\" atime=\"125911908010000000\""_qs;
    // The entry has no hidden flag: the name with a leading dot gives 1 here, Box below gives 0.
    // The other two forms leave the attribute out.
    EXPECT_EQ(listing, attrs + u" hidden=\"1\"></item>"_qs);
    EXPECT_EQ(created, attrs + u"/>"_qs);
    EXPECT_EQ(search, attrs + u" dir=\"\\Box1\\sub\"/>"_qs);

    QString box;
    // Writes the start tag only, so the caller can put items inside and has to add the closing
    // tag.
    TQFileListXml::appendItemOpen(box, TQFileListEntry{u"Box"_qs, true, 4096, 0, 0, {}});
    EXPECT_EQ(box, u"<item name=\"Box\" type=\"1\" size=\"4096\" ctime=\"0\" utime=\"0\" atime=\"0\" hidden=\"0\">"_qs);
}

TEST(FileListXml, NamesSurviveTheRoundTrip)
{
    // A raw tab or line feed in an XML attribute is read back as a space, so these names survive
    // only if written as character references.
    const QStringList names = {
        u"a&b.txt"_qs, u"<tag>"_qs, u"q\"uote"_qs, u"tab\there"_qs, u"line\nfeed"_qs,
        u"受信専用ボックス"_qs, u"  spaced  "_qs, u"x'y"_qs, QString(259, u'n'),
    };
    QList<TQFileListEntry> entries;
    // Even lengths become folders, so both types take part: a&b.txt has 7 units and is a file,
    // q"uote has 6 and is a folder.
    for (const QString &n : names)
        entries << TQFileListEntry{n, n.size() % 2 == 0, quint64(n.size()), 1, 2, {}};
    const auto back = TQFileListXml::read(TQFileListXml::document(entries, TQFileListXml::Form::Listing));
    // Has to stop the test on a mismatch, as the loop indexes back by the length of names.
    ASSERT_EQ(back.size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(back[i].name, names[i]);
        EXPECT_EQ(back[i].type, entries[i].isDir ? 1 : 2);
        EXPECT_EQ(back[i].size, qint64(names[i].size()));
        EXPECT_EQ(back[i].ctime, 1u);
        EXPECT_EQ(back[i].utime, 2u);
    }
}

TEST(FileListXml, ControlCharactersDoNotSpoilTheDocument)
{
    // XML 1.0 does not allow U+0001 even as a reference. Written as it is, it would cost the whole
    // document, including the good entry; U+FFFD takes its place.
    const QList<TQFileListEntry> entries = {{u"bad\x01name"_qs, false, 1, 0, 0, {}}, {u"good"_qs, false, 2, 0, 0, {}}};
    const auto back = TQFileListXml::read(TQFileListXml::document(entries, TQFileListXml::Form::Listing));
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].name, u"bad\uFFFDname"_qs);
    EXPECT_EQ(back[1].name, u"good"_qs);
}

TEST(FileListXml, ReaderTable)
{
    const QString decl = TQFileListXml::declaration();
    struct Case { const char *what; QString text; int count; };
    // An error anywhere voids the whole result: the row with trailing data holds a complete list
    // before the junk and still counts 0. Only direct children of file_list count, so a box with
    // one item inside is 1.
    const Case cases[] = {
        {"empty text", {}, 0},
        {"garbage", u"\x7f\x7f not xml at all"_qs, 0},
        {"cut in the middle", decl + u"<file_list><item name=\"a\" type=\"2\""_qs, 0},
        {"other root", decl + u"<search_result><item name=\"a\"/></search_result>"_qs, 0},
        {"no items", decl + u"<file_list></file_list>"_qs, 0},
        {"one item", decl + u"<file_list><item name=\"a\" type=\"2\" size=\"1\"/></file_list>"_qs, 1},
        {"two items", decl + u"<file_list><item name=\"a\"/><item name=\"b\"/></file_list>"_qs, 2},
        {"trailing data", decl + u"<file_list><item name=\"a\"/></file_list><junk/>"_qs, 0},
        {"nested items not read", decl + u"<file_list><item name=\"Box\" type=\"1\"><item name=\"in\"/></item></file_list>"_qs, 1},
        {"an attribute called item is no entry", decl + u"<file_list item=\"x\"><item name=\"a\"/></file_list>"_qs, 1},
        {"document type declaration", u"<!DOCTYPE file_list [<!ENTITY e \"a\">]><file_list><item name=\"&e;\"/></file_list>"_qs, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TQFileListXml::read(c.text).size(), c.count) << c.what;
}

TEST(FileListXml, OddNumbersReadSafely)
{
    const QString doc = TQFileListXml::declaration()
        + u"<file_list><item name=\"a\" type=\"x\" size=\"18446744073709551615\" utime=\"nope\"/>"
          "<item name=\"b\" type=\"1\" size=\"-1\" ctime=\"5\"/></file_list>"_qs;
    const auto back = TQFileListXml::read(doc);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].type, 2);
    // 18446744073709551615 is 2^64-1 and does not fit the signed size, so it reads as -1.
    EXPECT_EQ(back[0].size, -1);
    EXPECT_EQ(back[0].utime, 0u);
    EXPECT_EQ(back[1].type, 1);
    // This -1 is written in the document, so a caller cannot tell it from a size that failed to
    // read.
    EXPECT_EQ(back[1].size, -1);
    EXPECT_EQ(back[1].ctime, 5u);
}

} // namespace
