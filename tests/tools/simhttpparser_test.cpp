// The emulator's request reader, fed the way a socket delivers bytes.

#include "tools/device-sim/httpparser.h"

#include <gtest/gtest.h>

namespace {

// The chunks are fed in order and state is what the last feed() must return. The body is compared
// only when that state is Complete, so the {} in the other cases is never looked at.
struct ParseCase
{
    const char *name;
    QByteArrayList chunks;
    TQSimHttpParser::State state;
    QByteArray body;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ParseCase. A failing case is then printed by its name.
void PrintTo(const ParseCase &c, std::ostream *out) { *out << c.name; }

class SimHttpParser : public ::testing::TestWithParam<ParseCase> {};

TEST_P(SimHttpParser, ReadsOneRequest)
{
    TQSimHttpParser parser;
    TQSimHttpParser::State state = TQSimHttpParser::NeedMore;
    // Only the state after the last chunk is kept. BodyInPieces cuts the header after 10 bytes and
    // the body after "mo": 2 + 4 bytes make up the 6 announced.
    for (const QByteArray &chunk : GetParam().chunks)
        state = parser.feed(chunk);
    EXPECT_EQ(state, GetParam().state) << parser.error().toStdString();
    if (state == TQSimHttpParser::Complete) {
        EXPECT_EQ(parser.request().body, GetParam().body);
    }
}

const QByteArray post = "POST /goform/X?a=1 HTTP/1.1\r\nHost: h\r\nContent-Length: 6\r\n\r\n";

INSTANTIATE_TEST_SUITE_P(
    Inputs, SimHttpParser,
    ::testing::Values(
        ParseCase{"Empty", {""}, TQSimHttpParser::NeedMore, {}},
        ParseCase{"Garbage", {"hello there\r\n\r\n"}, TQSimHttpParser::Invalid, {}},
        ParseCase{"HeaderOnlyPartly", {"GET / HTTP/1.1\r\nHost: h\r\n"}, TQSimHttpParser::NeedMore, {}},
        ParseCase{"GetWithoutLength", {"GET / HTTP/1.1\r\nHost: h\r\n\r\n"}, TQSimHttpParser::Complete, {}},
        ParseCase{"BodyInPieces", {post.left(10), post.mid(10) + "mo", "de=1"}, TQSimHttpParser::Complete, "mode=1"},
        ParseCase{"BodyShort", {post + "mode"}, TQSimHttpParser::NeedMore, {}},
        ParseCase{"TrailingBytesIgnored", {post + "mode=1GET / HTTP/1.1\r\n"}, TQSimHttpParser::Complete, "mode=1"},
        ParseCase{"BadLength", {"POST / HTTP/1.1\r\nContent-Length: -3\r\n\r\n"}, TQSimHttpParser::Invalid, {}},
        ParseCase{"Chunked", {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"}, TQSimHttpParser::Invalid, {}},
        ParseCase{"BodyTooLong", {"POST / HTTP/1.1\r\nContent-Length: 99999999\r\n\r\n"}, TQSimHttpParser::Invalid, {}},
        ParseCase{"HeaderTooLong", {"GET / HTTP/1.1\r\nX: " + QByteArray(20000, 'x')}, TQSimHttpParser::Invalid, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SimHttpRequest, KeepsHeadersInOrderAndSplitsThePath)
{
    TQSimHttpParser parser;
    ASSERT_EQ(parser.feed(post + "mode=1"), TQSimHttpParser::Complete);
    const TQSimHttpRequest &r = parser.request();
    EXPECT_EQ(r.path, "/goform/X");
    EXPECT_EQ(r.target, "/goform/X?a=1");
    ASSERT_EQ(r.headers.size(), 2);
    EXPECT_EQ(r.headers[0].first, "Host");
    // The request spelled it "Content-Length", so finding it in lower case shows that the look-up
    // ignores case.
    EXPECT_EQ(r.header("content-length"), "6");
}

TEST(SimFormDecoding, DecodesPercentAndPlus)
{
    // The pairs must be split before the escapes are decoded: %26 and %3D belong to the value
    // "a&b=c+" and would otherwise cut it. A bare + is a space while %2B stays a plus, and the
    // three bytes E5 AE B6 are one UTF-8 character.
    const auto fields = simDecodeForm("ssid=L_%E5%AE%B6+x&password=a%26b%3Dc%2B&empty=&bare");
    EXPECT_EQ(fields.value(QStringLiteral("ssid")), QStringLiteral("L_家 x"));
    EXPECT_EQ(fields.value(QStringLiteral("password")), QStringLiteral("a&b=c+"));
    // A field with nothing after its = and one without any = are both kept, so contains() can tell
    // them from a field that was not sent.
    EXPECT_TRUE(fields.contains(QStringLiteral("empty")));
    EXPECT_TRUE(fields.contains(QStringLiteral("bare")));
}

} // namespace
