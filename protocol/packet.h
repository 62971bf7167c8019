#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

// One message of the sharing protocol: an 8-byte header ("HB", command
// type, phase, payload size, little-endian) and the payload.
//
// pData refers to bytes owned elsewhere (the receive buffer the packet was
// read from, or a buffer kept by the command or handler that built it); the
// packet never owns or frees it.
class TQPacket
{
public:
    static constexpr qsizetype HeaderSize = 8;
    static constexpr qsizetype MaxSize = 65536;                  // header included
    static constexpr qsizetype MaxDataSize = MaxSize - HeaderSize; // one chunk
    static constexpr quint8 Flag1 = 72; // 'H'
    static constexpr quint8 Flag2 = 66; // 'B'

    // Phase codes.
    static constexpr quint8 PhaseStart = 1;
    static constexpr quint8 PhaseContinue = 2;
    static constexpr quint8 PhaseFinish = 3;
    static constexpr quint8 PhaseError = 9;

    TQPacket() = default;

    // Header plus uDataSize payload bytes (zeros when pData is absent); the
    // first two bytes are always H and B. Returns the total length.
    qsizetype toStream(QByteArray &buffer) const;
    QByteArray toStream() const;
    // The 8 header bytes alone, for sending the header and a payload kept
    // elsewhere in one gathered write.
    void writeHeader(char *out) const;

    // Fills the header from the first 8 bytes and points pData at offset 8
    // (no copy: valid only while buffer is). False when fewer than 8 bytes
    // are given or the payload the header announces is not all there; the
    // packet is then left empty.
    bool fromStream(const char *buffer, qsizetype length);
    bool fromStream(const QByteArray &buffer) { return fromStream(buffer.constData(), buffer.size()); }

    QString description() const;
    static QString hexDump(const char *data, qsizetype length);

    // The payload as a byte array (copied); empty without pData.
    QByteArray payload() const;
    bool hasValidFlags() const { return m_uFlag1 == Flag1 && m_uFlag2 == Flag2; }

    quint8 uFlag1() const { return m_uFlag1; }
    void setUFlag1(quint8 v) { m_uFlag1 = v; }
    quint8 uFlag2() const { return m_uFlag2; }
    void setUFlag2(quint8 v) { m_uFlag2 = v; }
    quint8 uCmdType() const { return m_uCmdType; }
    void setUCmdType(quint8 v) { m_uCmdType = v; }
    quint8 uPhaseType() const { return m_uPhaseType; }
    void setUPhaseType(quint8 v) { m_uPhaseType = v; }
    quint32 uDataSize() const { return m_uDataSize; }
    void setUDataSize(quint32 v) { m_uDataSize = v; }
    const char *pData() const { return m_pData; }
    void setPData(const char *v) { m_pData = v; }

    // Points the payload at bytes (kept alive by the caller) and sets the size.
    void setPayload(const QByteArray &bytes);

private:
    quint8 m_uFlag1 = 0;
    quint8 m_uFlag2 = 0;
    quint8 m_uCmdType = 0;
    quint8 m_uPhaseType = 0;
    quint32 m_uDataSize = 0;
    const char *m_pData = nullptr;
};

// The 48-byte file-property record of the file-property command.
class TQFileProperty
{
public:
    static constexpr qsizetype RecordSize = 48;
    static constexpr quint8 TypeFile = 1;
    static constexpr quint8 TypeFolder = 2;

    QByteArray toBytes() const;
    // Absent when fewer than 48 bytes are given.
    static std::optional<TQFileProperty> fromBytes(const char *data, qsizetype length);
    static std::optional<TQFileProperty> fromBytes(const QByteArray &data)
    {
        return fromBytes(data.constData(), data.size());
    }

    quint8 uType() const { return m_uType; }
    void setUType(quint8 v) { m_uType = v; }
    quint32 uFoldCount() const { return m_uFoldCount; }
    void setUFoldCount(quint32 v) { m_uFoldCount = v; }
    quint32 uFileCount() const { return m_uFileCount; }
    void setUFileCount(quint32 v) { m_uFileCount = v; }
    quint64 uSize() const { return m_uSize; }
    void setUSize(quint64 v) { m_uSize = v; }
    quint64 ftCreateTime() const { return m_ftCreateTime; }
    void setFtCreateTime(quint64 v) { m_ftCreateTime = v; }
    quint64 ftLastAccessTime() const { return m_ftLastAccessTime; }
    void setFtLastAccessTime(quint64 v) { m_ftLastAccessTime = v; }
    quint64 ftLastWriteTime() const { return m_ftLastWriteTime; }
    void setFtLastWriteTime(quint64 v) { m_ftLastWriteTime = v; }

    bool operator==(const TQFileProperty &) const = default;

private:
    quint8 m_uType = 0;
    quint32 m_uFoldCount = 0;
    quint32 m_uFileCount = 0;
    quint64 m_uSize = 0;
    quint64 m_ftCreateTime = 0;
    quint64 m_ftLastAccessTime = 0;
    quint64 m_ftLastWriteTime = 0;
};
