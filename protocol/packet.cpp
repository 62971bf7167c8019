/*
 * Converts protocol packets and file-property records to and from their wire bytes, using fixed
 * offsets and little-endian numbers. For packets, setPayload and fromStream only aim a pointer at
 * existing bytes, while toStream and payload copy them out. The dump functions give a readable
 * form of a packet.
 */
#include "protocol/packet.h"

#include <QtEndian>
#include <cstring>

// Writes the constants, not the flag fields, so a packet built with zero flags still gets a valid
// start. Command 14, phase 1 and 300 payload bytes give 48 42 0E 01 2C 01 00 00.
void TQPacket::writeHeader(char *p) const
{
    p[0] = char(Flag1);
    p[1] = char(Flag2);
    p[2] = char(m_uCmdType);
    p[3] = char(m_uPhaseType);
    qToLittleEndian<quint32>(m_uDataSize, p + 4);
}

qsizetype TQPacket::toStream(QByteArray &buffer) const
{
    // Can stay uninitialized because the header and one of the two branches below fill every byte.
    buffer = QByteArray(HeaderSize + qsizetype(m_uDataSize), Qt::Uninitialized);
    char *p = buffer.data();
    writeHeader(p);
    if (m_uDataSize > 0) {
        if (m_pData)
            std::memcpy(p + HeaderSize, m_pData, m_uDataSize);
        else
            std::memset(p + HeaderSize, 0, m_uDataSize);
    }
    return buffer.size();
}

QByteArray TQPacket::toStream() const
{
    QByteArray buffer;
    toStream(buffer);
    return buffer;
}

bool TQPacket::fromStream(const char *buffer, qsizetype length)
{
    *this = TQPacket();
    if (!buffer || length < HeaderSize)
        return false;
    const auto size = qFromLittleEndian<quint32>(buffer + 4);
    // Subtracting from the 64-bit length avoids the wrap that adding 8 to a 32-bit size could
    // cause. With 20 bytes given, a size of 12 fits and 13 is refused; surplus bytes are ignored.
    // The flags are not checked here, which is left to hasValidFlags.
    if (quint64(length) - HeaderSize < size)
        return false;
    m_uFlag1 = quint8(buffer[0]);
    m_uFlag2 = quint8(buffer[1]);
    m_uCmdType = quint8(buffer[2]);
    m_uPhaseType = quint8(buffer[3]);
    m_uDataSize = size;
    m_pData = buffer + HeaderSize;
    return true;
}

QByteArray TQPacket::payload() const
{
    return m_pData ? QByteArray(m_pData, m_uDataSize) : QByteArray();
}

void TQPacket::setPayload(const QByteArray &bytes)
{
    // The array must be neither changed nor destroyed while the packet is in use, so never pass a
    // temporary.
    m_pData = bytes.isEmpty() ? nullptr : bytes.constData();
    m_uDataSize = quint32(bytes.size());
}

QString TQPacket::description() const
{
    return QStringLiteral("ZUVO_FLAG_1 : %1\nZUVO_FLAG_2 : %2\nCMD_TYPE    : %3\n"
                          "PHASE_TYPE  : %4\nDATA_SIZE   : %5\nDATA        : \n%6")
        .arg(QString(QChar(m_uFlag1)), QString(QChar(m_uFlag2)), QString::number(m_uCmdType),
             QString::number(m_uPhaseType), QString::number(m_uDataSize),
             hexDump(m_pData, m_pData ? m_uDataSize : 0));
}

QString TQPacket::hexDump(const char *data, qsizetype length)
{
    static const char digits[] = "0123456789ABCDEF";
    QString out;
    QString column;
    for (qsizetype i = 0; i < length; ++i) {
        const auto byte = quint8(data[i]);
        out += QLatin1Char(digits[byte >> 4]);
        out += QLatin1Char(digits[byte & 0xF]);
        out += i % 8 == 7 ? u'-' : u' ';
        column += byte >= 32 && byte <= 126 ? QLatin1Char(char(byte)) : QLatin1Char('.');
        if (i % 16 == 15) {
            out += QStringLiteral(" | ") + column + u'\n';
            column.clear();
        }
    }
    if (length % 16 != 0) {
        // Pads three characters per missing byte to align the text column: 20 bytes leave 4 in the
        // last row, so 12 × 3 = 36 spaces.
        out += QString(3 * (16 - length % 16), u' ');
        out += QStringLiteral(" | ") + column + u'\n';
    }
    return out;
}

QByteArray TQFileProperty::toBytes() const
{
    // Zero-filled so that bytes 1 to 7, which no field uses, go out as zeros.
    QByteArray b(RecordSize, '\0');
    char *p = b.data();
    p[0] = char(m_uType);
    qToLittleEndian<quint64>(m_uSize, p + 8);
    qToLittleEndian<quint64>(m_ftCreateTime, p + 16);
    qToLittleEndian<quint64>(m_ftLastAccessTime, p + 24);
    qToLittleEndian<quint64>(m_ftLastWriteTime, p + 32);
    qToLittleEndian<quint32>(m_uFoldCount, p + 40);
    qToLittleEndian<quint32>(m_uFileCount, p + 44);
    return b;
}

std::optional<TQFileProperty> TQFileProperty::fromBytes(const char *p, qsizetype length)
{
    // Longer input is accepted and only its first 48 bytes count; the offsets must mirror toBytes.
    if (!p || length < RecordSize)
        return std::nullopt;
    TQFileProperty r;
    r.m_uType = quint8(p[0]);
    r.m_uSize = qFromLittleEndian<quint64>(p + 8);
    r.m_ftCreateTime = qFromLittleEndian<quint64>(p + 16);
    r.m_ftLastAccessTime = qFromLittleEndian<quint64>(p + 24);
    r.m_ftLastWriteTime = qFromLittleEndian<quint64>(p + 32);
    r.m_uFoldCount = qFromLittleEndian<quint32>(p + 40);
    r.m_uFileCount = qFromLittleEndian<quint32>(p + 44);
    return r;
}
