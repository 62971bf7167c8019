#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <optional>

// The order file "BoxOrder.velmora": the display names of every box, the
// receive-only box first, for other software that reads the disk. Binary:
// the entry count as a little-endian 32-bit integer, then the entries
// joined with ";" in UTF-16LE (no byte-order mark, no terminator).
class TQBoxOrderManager
{
public:
    static TQBoxOrderManager *sharedManager();

    // Reads the file when there is one (a damaged one gives no names) and
    // writes it back at once.
    void initialize(const QString &path);
    bool updateBoxes(const QStringList &names);
    bool save();

    QStringList names() const;
    QString path() const;

    static QByteArray encode(const QStringList &names);
    // The names, or nothing when the bytes are out of the size bounds or
    // their pieces do not match the stored count.
    static std::optional<QStringList> decode(const QByteArray &bytes);

    // Back to the state of program start (tests).
    void reset();

private:
    TQBoxOrderManager() = default;

    mutable QMutex m_lock;
    QStringList m_names;
    QString m_path;
};
