#pragma once

#include <QString>

// One box of the catalogue: a folder at the top of the device's disk and
// whether other members may browse it.
class TQBoxInfo
{
public:
    TQBoxInfo() = default;
    TQBoxInfo(const QString &name, int open, int displayOrder = 0);

    // The receive-only box: never an entry of the catalogue, but shown and
    // listed first under its display name.
    static QString recvBoxName() { return QStringLiteral("_RECVBOX"); }
    static QString recvBoxDisplayName() { return QStringLiteral("受信専用ボックス"); }

    QString name() const { return m_name; }
    void setName(const QString &v) { m_name = v; }
    // 1 published, 0 not; any other value read from the file is kept as it
    // was read and counts as neither.
    int open() const { return m_open; }
    void setOpen(int v) { m_open = v; }
    // Carried with the box; always 0 for the receive-only box.
    int displayOrder() const { return isRecvBox() ? 0 : m_displayOrder; }
    void setDisplayOrder(int v);

    bool isRecvBox() const { return m_name == recvBoxName(); }

    // The characters of a name that a box cannot carry, each once, in the
    // order met, shown as text ("U+000A" for those that cannot be shown);
    // empty for a name that can be used. The order file joins names with
    // ";"; "/" would make the box a path; control characters, lone
    // surrogates and the two non-characters U+FFFE and U+FFFF cannot be
    // written into the XML another member reads.
    static QString unusableCharacters(const QString &name);
    QString displayName() const;
    QString publishText() const;

private:
    QString m_name;
    int m_open = 0;
    int m_displayOrder = 0;
};
