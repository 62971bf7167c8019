/*
 * Each encode() lays a request out as fixed-width numbers and NUL-ended texts, and the decode()
 * beside it reads the same layout back, by byte offset for numbers and by NUL for texts. The
 * offsets are written out as plain numbers, so a field added or moved in one half must be moved in
 * the other, and in fixedSize where there is one.
 */
#include "protocol/commands/requests.h"

#include "protocol/commands/payload.h"

QByteArray TQPieceRequest::encode() const
{
    QByteArray out;
    TQPayload::append<quint64>(out, begin);
    TQPayload::append<quint32>(out, size);
    TQPayload::append<quint64>(out, handle);
    return out + TQPayload::textZ(path);
}

std::optional<TQPieceRequest> TQPieceRequest::decode(QByteArrayView payload)
{
    // The fixed part is 8 bytes of begin, 4 of size and 8 of handle, 20 in all. This one test
    // keeps the reads at 0, 8 and 12 inside the payload, which is why their results are used
    // untested.
    if (payload.size() < fixedSize)
        return std::nullopt;
    TQPieceRequest r;
    r.begin = *TQPayload::read<quint64>(payload, 0);
    r.size = *TQPayload::read<quint32>(payload, 8);
    r.handle = *TQPayload::read<quint64>(payload, 12);
    r.path = TQPayload::readText(payload.sliced(fixedSize));
    return r;
}

QByteArray TQFileListRequest::encode() const
{
    return QByteArray(1, char(type)) + TQPayload::textZ(dir);
}

std::optional<TQFileListRequest> TQFileListRequest::decode(QByteArrayView payload)
{
    // The type byte must be there before payload[0] is read; the text behind it may be empty.
    if (payload.isEmpty())
        return std::nullopt;
    return TQFileListRequest{quint8(payload[0]), TQPayload::readText(payload.sliced(1))};
}

QByteArray TQPathRequest::encode() const { return TQPayload::textZ(path); }

TQPathRequest TQPathRequest::decode(QByteArrayView payload)
{
    // There is no fixed part, so this decoder has no failure to report.
    return TQPathRequest{TQPayload::readText(payload)};
}

QByteArray TQCreateRequest::encode() const
{
    QByteArray out;
    out.append(char(existedNewName ? 1 : 0));
    out.append(char(overwrite ? 1 : 0));
    out.append(char(type));
    TQPayload::append<quint64>(out, size);
    return out + TQPayload::textZ(path);
}

std::optional<TQCreateRequest> TQCreateRequest::decode(QByteArrayView payload)
{
    // Three single bytes and an 8-byte size at offset 3 make 11; the path starts right behind
    // them.
    if (payload.size() < fixedSize)
        return std::nullopt;
    TQCreateRequest r;
    // Nonzero counts as true, not just the 1 that encode() writes.
    r.existedNewName = payload[0] != 0;
    r.overwrite = payload[1] != 0;
    r.type = quint8(payload[2]);
    r.size = *TQPayload::read<quint64>(payload, 3);
    r.path = TQPayload::readText(payload.sliced(fixedSize));
    return r;
}

QByteArray TQTypedPathRequest::encode() const
{
    return QByteArray(1, char(type)) + TQPayload::textZ(path);
}

std::optional<TQTypedPathRequest> TQTypedPathRequest::decode(QByteArrayView payload)
{
    if (payload.isEmpty())
        return std::nullopt;
    return TQTypedPathRequest{quint8(payload[0]), TQPayload::readText(payload.sliced(1))};
}

QByteArray TQRenameRequest::encode() const
{
    return TQPayload::textZ(oldPath) + TQPayload::textZ(newName);
}

std::optional<TQRenameRequest> TQRenameRequest::decode(QByteArrayView payload)
{
    const QStringList f = TQPayload::fields(payload);
    // Further fields are ignored.
    if (f.size() < 2)
        return std::nullopt;
    return TQRenameRequest{f[0], f[1]};
}

QByteArray TQSearchRequest::encode() const
{
    return TQPayload::textZ(dir) + TQPayload::textZ(condition);
}

std::optional<TQSearchRequest> TQSearchRequest::decode(QByteArrayView payload)
{
    const QStringList f = TQPayload::fields(payload);
    if (f.size() < 2)
        return std::nullopt;
    return TQSearchRequest{f[0], f[1]};
}

QByteArray TQCreateLinkRequest::encode() const
{
    QByteArray out = TQPayload::textZ(file) + TQPayload::textZ(link);
    TQPayload::append<quint32>(out, mode);
    return out;
}

std::optional<TQCreateLinkRequest> TQCreateLinkRequest::decode(QByteArrayView payload)
{
    // The mode follows the two texts, so only the first two NUL characters
    // delimit text; what comes after them is binary.
    const qsizetype units = payload.size() / 2;
    qsizetype nuls[2] = {-1, -1};
    int found = 0;
    // Steps by whole two-byte characters: in the bytes 61 00 00 01 the two zeros in the middle
    // belong to different characters and are no NUL.
    for (qsizetype i = 0; i < units && found < 2; ++i)
        if (payload[2 * i] == 0 && payload[2 * i + 1] == 0)
            nuls[found++] = i;
    if (found < 2)
        return std::nullopt;
    TQCreateLinkRequest r;
    r.file = TQPayload::readText(payload.first(2 * nuls[0]));
    r.link = TQPayload::readText(payload.sliced(2 * (nuls[0] + 1), 2 * (nuls[1] - nuls[0] - 1)));
    // For "ab" and "c" the NULs are characters 2 and 4, so the link is 2 bytes at offset 6 and the
    // mode is at 2 * (2 + 1) + 4 = 10. This needs readText to give one QChar for each two bytes.
    const auto mode = TQPayload::read<quint32>(payload, 2 * (r.file.size() + r.link.size()) + 4);
    if (!mode)
        return std::nullopt;
    r.mode = *mode;
    return r;
}
