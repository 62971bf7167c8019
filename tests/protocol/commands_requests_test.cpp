/*
 * Checks the byte layout of command payloads: fixed-width numbers and UTF-16 texts ended by a
 * two-byte NUL. The small helpers build the expected bytes, which are compared with encode() or
 * fed to decode(). A decoder answers with an empty optional when required parts are missing, so
 * the tests assert the result before they look inside it. Surplus bytes behind the last text are
 * tolerated in the cases tried here.
 */
#include "protocol/commands/payload.h"
#include "protocol/commands/requests.h"

#include <gtest/gtest.h>

namespace {

// Adds no terminator; a test appends nul() where a field should end.
QByteArray utf16(const QString &s) { return TQPayload::text(s); }
QByteArray nul() { return QByteArray(2, '\0'); }
QByteArray le32(quint32 v) { QByteArray b; TQPayload::append<quint32>(b, v); return b; }
QByteArray le64(quint64 v) { QByteArray b; TQPayload::append<quint64>(b, v); return b; }

TEST(CommandPayload, TextFieldsDropNulsAndHalfUnits)
{
    struct Case { const char *what; QByteArray bytes; QStringList fields; QString text; };
    // For a, NUL, bc, NUL, fields() gives "a" and "bc", while readText() drops the NULs and gives
    // "abc". A NUL at the end closes a field and opens no new one, but a leading NUL does produce
    // an empty first field. An odd last byte is no full code unit and is dropped.
    const Case cases[] = {
        {"empty", {}, {}, {}},
        {"one field without NUL", utf16(u"a"_qs), {u"a"_qs}, u"a"_qs},
        {"one field with NUL", utf16(u"a"_qs) + nul(), {u"a"_qs}, u"a"_qs},
        {"two fields", utf16(u"a"_qs) + nul() + utf16(u"bc"_qs) + nul(), {u"a"_qs, u"bc"_qs}, u"abc"_qs},
        {"empty first field", nul() + utf16(u"x"_qs), {QString(), u"x"_qs}, u"x"_qs},
        {"odd trailing byte", utf16(u"ab"_qs) + QByteArray(1, 'Z'), {u"ab"_qs}, u"ab"_qs},
        {"only NUL", nul(), {}, {}},
        {"Japanese", utf16(u"受信専用"_qs) + nul(), {u"受信専用"_qs}, u"受信専用"_qs},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TQPayload::fields(c.bytes), c.fields) << c.what;
        EXPECT_EQ(TQPayload::readText(c.bytes), c.text) << c.what;
    }
    // Stops at the first NUL, where readText() would go on and return "abcd".
    EXPECT_EQ(TQPayload::readTextToNul(QByteArray(utf16(u"ab"_qs) + nul() + utf16(u"cd"_qs))), u"ab"_qs);
}

TEST(CommandPayload, PieceRequestLayoutAndShortInput)
{
    TQPieceRequest r{4194304, 65529, ~quint64(0), u"\\Box1\\a.bin"_qs};
    const QByteArray bytes = r.encode();
    // 8 + 4 + 8 bytes of numbers and 2 for the closing NUL make 22; the path of 11 characters adds
    // 22 more.
    ASSERT_EQ(bytes.size(), 22 + 2 * r.path.size());
    EXPECT_EQ(bytes.left(20), QByteArray(le64(4194304) + le32(65529) + le64(~quint64(0))));
    const auto back = TQPieceRequest::decode(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->begin, r.begin);
    EXPECT_EQ(back->size, r.size);
    EXPECT_EQ(back->path, r.path);
    // 19 is one byte short of the 20 fixed ones, the closest length that must fail.
    for (int n : {0, 1, 8, 19})
        EXPECT_FALSE(TQPieceRequest::decode(bytes.left(n))) << n;
    // Exactly the fixed fields: an empty path, which the handler refuses.
    ASSERT_TRUE(TQPieceRequest::decode(bytes.left(20)));
    EXPECT_TRUE(TQPieceRequest::decode(bytes.left(20))->path.isEmpty());
    // A partial last code unit and trailing NULs are ignored.
    EXPECT_EQ(TQPieceRequest::decode(QByteArray(bytes + QByteArray(3, '\0')))->path, r.path);
}

TEST(CommandPayload, CreateRequestLayout)
{
    TQCreateRequest r{true, false, 2, 10, u"\\B\\n"_qs};
    const QByteArray bytes = r.encode();
    // Three single bytes, 8 for the size and 2 for the NUL make 13; with the 4 characters of \B\n
    // the total is 21.
    EXPECT_EQ(bytes.size(), 13 + 2 * r.path.size());
    // The length 3 is given because the zero in the middle would otherwise end the literal.
    EXPECT_EQ(bytes.left(11), QByteArray(QByteArray("\x01\x00\x02", 3) + le64(10)));
    const auto back = TQCreateRequest::decode(bytes);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->existedNewName);
    EXPECT_FALSE(back->overwrite);
    EXPECT_EQ(back->type, 2);
    EXPECT_EQ(back->size, 10u);
    EXPECT_EQ(back->path, r.path);
    EXPECT_FALSE(TQCreateRequest::decode(bytes.left(10)));
}

TEST(CommandPayload, TypedAndListRequests)
{
    const TQTypedPathRequest typed{2, u"a"_qs};
    // QByteArray(1, 2) is one byte of value 2, the count coming first.
    EXPECT_EQ(typed.encode(), QByteArray(QByteArray(1, 2) + utf16(u"a"_qs) + nul()));
    EXPECT_FALSE(TQTypedPathRequest::decode({}));
    // The type byte alone is enough; the path is then empty. Only a payload without that byte
    // fails.
    EXPECT_EQ(TQTypedPathRequest::decode(QByteArray(1, 1))->path, QString());
    const auto list = TQFileListRequest::decode(TQFileListRequest{3, u"\\Box"_qs}.encode());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->type, 3);
    EXPECT_EQ(list->dir, u"\\Box"_qs);
    EXPECT_FALSE(TQFileListRequest::decode({}));
}

TEST(CommandPayload, TwoFieldRequestsNeedBothFields)
{
    struct Case { const char *what; QByteArray bytes; bool ok; QString a, b; };
    // The field count decides. "old" with one NUL is a single field and fails; a second NUL closes
    // an empty second field, which is accepted. Anything after the second field is ignored.
    const Case cases[] = {
        {"empty", {}, false, {}, {}},
        {"one field", utf16(u"old"_qs) + nul(), false, {}, {}},
        {"both", utf16(u"old"_qs) + nul() + utf16(u"new"_qs) + nul(), true, u"old"_qs, u"new"_qs},
        {"second without NUL", utf16(u"old"_qs) + nul() + utf16(u"new"_qs), true, u"old"_qs, u"new"_qs},
        {"empty second", utf16(u"old"_qs) + nul() + nul(), true, u"old"_qs, {}},
        {"trailing field", utf16(u"o"_qs) + nul() + utf16(u"n"_qs) + nul() + utf16(u"x"_qs), true, u"o"_qs, u"n"_qs},
    };
    // Both requests share one layout, so each row runs through both decoders.
    for (const Case &c : cases) {
        const auto rename = TQRenameRequest::decode(c.bytes);
        const auto search = TQSearchRequest::decode(c.bytes);
        ASSERT_EQ(bool(rename), c.ok) << c.what;
        ASSERT_EQ(bool(search), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(rename->oldPath, c.a) << c.what;
            EXPECT_EQ(rename->newName, c.b) << c.what;
            EXPECT_EQ(search->dir, c.a) << c.what;
            EXPECT_EQ(search->condition, c.b) << c.what;
        }
    }
}

TEST(CommandPayload, CreateLinkModeSitsBehindBothTexts)
{
    const TQCreateLinkRequest r{u"\\B\\a.txt"_qs, u"\\B\\a.txt のエイリアス"_qs, 3};
    const QByteArray bytes = r.encode();
    // Each text has a 2-byte NUL and the mode takes 4, which makes the 8. Here that is 16 + 30 + 8
    // = 54 bytes.
    EXPECT_EQ(bytes.size(), 2 * r.file.size() + 2 * r.link.size() + 8);
    const auto back = TQCreateLinkRequest::decode(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->file, r.file);
    EXPECT_EQ(back->link, r.link);
    EXPECT_EQ(back->mode, 3u);

    struct Case { const char *what; QByteArray bytes; };
    const Case bad[] = {
        {"empty", {}},
        {"one text", utf16(u"a"_qs) + nul()},
        {"mode missing", utf16(u"a"_qs) + nul() + utf16(u"b"_qs) + nul()},
        {"mode cut short", utf16(u"a"_qs) + nul() + utf16(u"b"_qs) + nul() + QByteArray(3, 1)},
    };
    for (const Case &c : bad)
        EXPECT_FALSE(TQCreateLinkRequest::decode(c.bytes)) << c.what;
    // Mode bytes that look like text do not disturb the two fields.
    const auto odd = TQCreateLinkRequest::decode(QByteArray(utf16(u"a"_qs) + nul() + utf16(u"b"_qs) + nul() + le32(0x00410041)));
    // Both halves of 0x00410041 are the letter A in UTF-16. The mode therefore has to be taken
    // from right behind the second NUL, not searched for as a further field.
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->mode, 0x00410041u);
}

} // namespace
