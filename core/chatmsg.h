#pragma once

#include <QString>

// One chat message. The addressee lists are joined with ";" in the same
// order (ids, names, addresses). Absent fields are null texts.
struct TQChatMsg
{
    QString fromPersonId;
    QString fromPersonName;
    QString fromPersonIp;
    QString toPersonIps;
    QString toPersonIds;
    QString toPersonNames;
    QString toPersonIp;   // single-addressee fields: nothing sets them
    QString toPersonId;
    QString toPersonName;
    QString text;
    QString sendDate;     // decimal text of a wire time
    qint64 recordId = 0;  // the store's record, when read from the store (0 otherwise)

    // The same object, or the same sender, single addressee, text and time
    // with absent fields matching nothing; since nothing sets the
    // single-addressee fields, two distinct messages are never equal.
    bool isEqual(const TQChatMsg *other) const;
};
