#pragma once

#include <QDebug>
#include <QList>
#include <QMetaType>
#include <QString>

// A text the layers below the windows hand to a front end: a source text of
// the catalogue (Japanese, as written where it is made, marked there with
// QT_TRANSLATE_NOOP("core", ...)) and the values of its placeholders. The
// front end looks the source text up in the user's language first and fills
// the placeholders in after, so a text with a file name or a number in it
// still finds its translation.
//
// A value is either data (a name, a path, a number: shown as it is) or a
// text of its own, looked up in turn ("%1/%2 - %3" with "約 %1 秒").
// A text made from a plain QString is looked up as a whole, as the alerts'
// texts always were; data() marks a text that is never looked up.
class TQText
{
public:
    TQText() = default;
    TQText(const QString &source) : m_text(source) {}
    TQText(const char *source) : m_text(QString::fromUtf8(source)) {}

    // Shown as it is, never looked up (what a member or the user typed,
    // or a frame such as "%1\n\n%2" whose values are texts of their own).
    static TQText data(const QString &text);

    // The next placeholder's value (%1, then %2, ...).
    TQText arg(const QString &value) const;
    TQText arg(const TQText &text) const;
    TQText arg(qint64 number) const;
    TQText arg(int number) const { return arg(qint64(number)); }

    // The text in the source language with its values in place (logs,
    // comparisons, the Japanese front end).
    QString source() const;
    // The text in the language of the installed catalogue.
    QString shown() const;

    bool isEmpty() const { return m_text.isEmpty(); }
    bool isData() const { return m_data; }
    // The source text as written, placeholders unfilled.
    const QString &sourceTemplate() const { return m_text; }

    friend bool operator==(const TQText &a, const TQText &b) { return a.source() == b.source(); }
    friend bool operator==(const TQText &a, const QString &b) { return a.source() == b; }
    friend bool operator==(const QString &a, const TQText &b) { return a == b.source(); }
    friend bool operator!=(const TQText &a, const QString &b) { return !(a == b); }
    friend bool operator!=(const QString &a, const TQText &b) { return !(a == b); }

    // %1 ... %99 of a template replaced by the values, in one pass: a value
    // that holds "%1" itself stays as it is; a lone "%" stays too.
    static QString fill(const QString &pattern, const QStringList &values);

private:
    QString m_text;
    bool m_data = false;
    QList<TQText> m_args;
};

QDebug operator<<(QDebug dbg, const TQText &text);

Q_DECLARE_METATYPE(TQText)
