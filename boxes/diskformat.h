#pragma once

#include "core/kinds.h"

#include <QString>
#include <QtGlobal>
#include <optional>

// What the free-space window shows for a volume: sizes in GB (2^30 bytes)
// and the share that is free, as numbers and as the texts of its fields.
struct TQFreeSpaceFigures
{
    QString volumePath;
    double totalGB = 0;
    double freeGB = 0;
    double usedGB = 0;
    // Free share in per cent; 0 when the volume could not be read (total 0).
    double freePercent = 0;
    // The level indicator: 100 minus the free share (0 for an unreadable volume).
    double level = 0;
    bool readable = false;

    QString totalText() const; // "%.1f GB"
    QString freeText() const;
    QString usedText() const;
    QString percentText() const; // "空き %.1f %"

    static TQFreeSpaceFigures fromBytes(quint64 totalBytes, quint64 freeBytes);
    // The figures of the volume that holds the path ("/" when empty).
    static TQFreeSpaceFigures ofVolume(const QString &volumePath);
};

// Erasing the device's disk and looking at how full it is (server
// software only). The erase itself is velmorad's format operation.
class TQDiskFormat
{
public:
    // Reasons of the refusals, raised as "disk format error.".
    static constexpr const char *ExceptionName = "disk format error.";

    static bool canFormatDisk();
    static bool canConfirmFreeSpace();

    // The format command: two questions, the format window with the format
    // on a background thread, then the rebuild. Answers the format window's
    // result (Ok formatted, Failed, Cancel not formatted), or none when the
    // user said no to a question.
    static std::optional<TQWindowAnswer> formatDisk();

    // The format job: checks, erase, result alert. Ok formatted, or Failed.
    // Sets "formatting" in the global state while it runs.
    static TQWindowAnswer executeDiskFormat();

    // The checks before anything is erased; raises "disk format error."
    // with the reason of the first that fails.
    static void checkCanFormat();

    // After a format: the receive-only box, the system folder and the box
    // catalogue again; failures to remake a folder are shown and passed over.
    static void rebuildAfterFormat();

    // The box catalogue of the device's disk, as the start-up opens it:
    // the order file, then "Box.xml", then "ボックス１" (published) when empty.
    static void openBoxCatalogue(const QString &systemFolder);

    // The free-space command: the window for the attached device's volume.
    static void confirmFreeSpace();
};
