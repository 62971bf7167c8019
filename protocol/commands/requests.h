#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <optional>

// The phase-1 payloads of the file commands, each with the form the caller
// sends (encode) and the reading the server makes of it (decode). Paths
// are encoded as given; callers that must turn "/" into "\" do so first.
// decode answers none when the fixed fields do not fit in the payload.

// Get file (1) and put file (2): one piece of a member's file.
struct TQPieceRequest
{
    quint64 begin = 0;
    quint32 size = 0;
    quint64 handle = ~quint64(0); // this system never sends a lock handle
    QString path;

    static constexpr qsizetype fixedSize = 20;
    QByteArray encode() const;
    static std::optional<TQPieceRequest> decode(QByteArrayView payload);
};

// File list (3): list type and folder.
struct TQFileListRequest
{
    quint8 type = 1;
    QString dir;

    QByteArray encode() const;
    static std::optional<TQFileListRequest> decode(QByteArrayView payload);
};

// The commands whose request is one path: file property (4), file list for
// copy (5), check existence (7), file type (10), link target (15).
struct TQPathRequest
{
    QString path;

    QByteArray encode() const;
    static TQPathRequest decode(QByteArrayView payload);
};

// Create file or folder (6).
struct TQCreateRequest
{
    bool existedNewName = false;
    bool overwrite = false;
    quint8 type = 1; // 1 file, anything else a folder
    quint64 size = 0;
    QString path;

    static constexpr qsizetype fixedSize = 11;
    QByteArray encode() const;
    static std::optional<TQCreateRequest> decode(QByteArrayView payload);
};

// Delete (8) and lock (16): one type byte, then the path.
struct TQTypedPathRequest
{
    quint8 type = 1;
    QString path;

    QByteArray encode() const;
    static std::optional<TQTypedPathRequest> decode(QByteArrayView payload);
};

// Rename (9): old path and new last component.
struct TQRenameRequest
{
    QString oldPath;
    QString newName;

    QByteArray encode() const;
    static std::optional<TQRenameRequest> decode(QByteArrayView payload);
};

// Search (11): folder and search condition.
struct TQSearchRequest
{
    QString dir;
    QString condition;

    QByteArray encode() const;
    static std::optional<TQSearchRequest> decode(QByteArrayView payload);
};

// Create alias (12): the item, the alias path and the mode for a taken name.
struct TQCreateLinkRequest
{
    QString file;
    QString link;
    quint32 mode = 1;

    QByteArray encode() const;
    // None when the two NUL-ended texts or the mode behind them are missing.
    static std::optional<TQCreateLinkRequest> decode(QByteArrayView payload);
};
