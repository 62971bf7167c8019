/*
 * Pins the wire and text formats by comparing the protocol classes' output with byte strings
 * written out by hand. Packets are built through setters and serialised, or parsed from literal
 * bytes and read back through getters, so each direction is checked against the literals and not
 * just against the other. The file-property record is checked at fixed offsets first, then by a
 * round trip.
 */
#include "protocol/packet.h"

#include <gtest/gtest.h>

namespace {

TEST(PacketTest, StreamWritesHBAndTheHeaderLittleEndian)
{
    TQPacket p; // flags zero
    const QByteArray payload("\x01\x02\x03", 3);
    p.setUCmdType(19);
    p.setUPhaseType(TQPacket::PhaseContinue);
    p.setPayload(payload);
    QByteArray buffer;
    EXPECT_EQ(p.toStream(buffer), 11);
    // The explicit length keeps the zero bytes: without it QByteArray would stop at the first one,
    // after five bytes. The 11 are 8 of header plus 3 of payload.
    EXPECT_EQ(buffer, QByteArray("HB\x13\x02\x03\x00\x00\x00\x01\x02\x03", 11));
}

TEST(PacketTest, EmptyPayloadIsEightBytesAndAbsentDataIsZeros)
{
    TQPacket p;
    EXPECT_EQ(p.toStream(), QByteArray("HB\0\0\0\0\0\0", 8));
    p.setUDataSize(4); // size without pData: the payload stays zero
    EXPECT_EQ(p.toStream(), QByteArray("HB\0\0\x04\0\0\0\0\0\0\0", 12));
}

TEST(PacketTest, FromStreamPointsIntoTheBufferAndRefusesShortInput)
{
    const QByteArray wire("HB\x05\x01\x02\x00\x00\x00xy", 10);
    TQPacket p;
    ASSERT_TRUE(p.fromStream(wire));
    EXPECT_EQ(p.uFlag1(), 'H');
    EXPECT_EQ(p.uFlag2(), 'B');
    EXPECT_EQ(p.uCmdType(), 5);
    EXPECT_EQ(p.uPhaseType(), 1);
    EXPECT_EQ(p.uDataSize(), 2u);
    // The payload is not copied, so the buffer must outlive the packet's use of it.
    EXPECT_EQ(p.pData(), wire.constData() + 8);

    struct Case { const char *name; QByteArray bytes; };
    const Case refused[] = {
        {"shorter than a header", QByteArray("HB\x05", 3)},
        {"payload cut short", QByteArray("HB\x05\x01\x05\x00\x00\x00xy", 10)},
        {"size near 4 GiB", QByteArray("HB\x05\x01\xff\xff\xff\xff", 8)},
    };
    for (const Case &c : refused) {
        TQPacket q;
        EXPECT_FALSE(q.fromStream(c.bytes)) << c.name;
        // A refused packet must not keep the size its header claimed.
        EXPECT_EQ(q.pData(), nullptr) << c.name;
        EXPECT_EQ(q.uDataSize(), 0u) << c.name;
    }
}

TEST(PacketTest, HexDumpLayout)
{
    struct Case { const char *name; QByteArray bytes; QString dump; };
    // Each missing byte of a 16-byte line takes three columns, so three bytes leave 13 * 3 = 39
    // spaces and one byte leaves 45. The text column then starts at the same place on every line.
    const QString pad13 = QString(39, u' ');
    const Case cases[] = {
        {"empty", QByteArray(), QString()},
        {"three bytes", QByteArray("AB\n"), QStringLiteral("41 42 0A ") + pad13 + QStringLiteral(" | AB.\n")},
        {"one full line",
         QByteArray("0123456789abcdef"),
         QStringLiteral("30 31 32 33 34 35 36 37-38 39 61 62 63 64 65 66- | 0123456789abcdef\n")},
        {"full line and one byte",
         QByteArray("\x7f\x1f !~xxxxxxxxxxx\x80", 17),
         QStringLiteral("7F 1F 20 21 7E 78 78 78-78 78 78 78 78 78 78 78- | .. !~xxxxxxxxxxx\n"
                        "80 ") + QString(45, u' ') + QStringLiteral(" | .\n")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TQPacket::hexDump(c.bytes.constData(), c.bytes.size()), c.dump) << c.name;
}

TEST(PacketTest, DescriptionText)
{
    const QByteArray wire("HB\x03\x09\x01\x00\x00\x00\x03", 9);
    TQPacket p;
    ASSERT_TRUE(p.fromStream(wire));
    EXPECT_EQ(p.description(), QStringLiteral("ZUVO_FLAG_1 : H\nZUVO_FLAG_2 : B\nCMD_TYPE    : 3\n"
                                              "PHASE_TYPE  : 9\nDATA_SIZE   : 1\nDATA        : \n"
                                              "03 ") + QString(45, u' ') + QStringLiteral(" | .\n"));
}

TEST(FilePropertyTest, RecordLayoutAndRoundTrip)
{
    TQFileProperty f;
    f.setUType(TQFileProperty::TypeFolder);
    f.setUSize(0x0102030405060708ull);
    f.setFtCreateTime(125911908000000000ull);
    f.setFtLastAccessTime(2);
    f.setFtLastWriteTime(3);
    f.setUFoldCount(0x11223344);
    f.setUFileCount(7);
    const QByteArray b = f.toBytes();
    ASSERT_EQ(b.size(), 48);
    EXPECT_EQ(b.left(8), QByteArray("\x02\0\0\0\0\0\0\0", 8)); // type, then 7 reserved zeros
    EXPECT_EQ(b.mid(8, 8), QByteArray("\x08\x07\x06\x05\x04\x03\x02\x01", 8));
    // The times are little-endian too, so a small value shows in the first byte of its 8-byte
    // field.
    EXPECT_EQ(b.at(24), 2);
    EXPECT_EQ(b.at(32), 3);
    EXPECT_EQ(b.mid(40, 4), QByteArray("\x44\x33\x22\x11", 4));
    EXPECT_EQ(b.at(44), 7);
    EXPECT_EQ(TQFileProperty::fromBytes(b), f);
    // One byte short of the 48 gives no record, not a partly filled one.
    EXPECT_FALSE(TQFileProperty::fromBytes(b.left(47)).has_value());
}

} // namespace
