/*
 * Measures text in Shift-JIS bytes by encoding one character at a time, counting two for whatever
 * the codec refuses.
 */
#include "ui/settings/shiftjis.h"

#include <QStringEncoder>

bool TQShiftJis::available()
{
    return QStringEncoder("Shift_JIS").isValid();
}

int TQShiftJis::byteLength(const QString &text)
{
    int bytes = 0;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is taken whole, so an emoji adds 2, not 4.
        const qsizetype units = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        QStringEncoder encoder("Shift_JIS");
        const QByteArray encoded = encoder(QStringView(text).mid(i, units));
        bytes += (encoder.hasError() || encoded.isEmpty()) ? 2 : int(encoded.size());
        i += units;
    }
    return bytes;
}
