#include "core/text.h"

#include <QCoreApplication>

TQText TQText::data(const QString &text)
{
    TQText t(text);
    t.m_data = true;
    return t;
}

TQText TQText::arg(const QString &value) const
{
    return arg(data(value));
}

TQText TQText::arg(const TQText &text) const
{
    TQText t = *this;
    t.m_args.append(text);
    return t;
}

TQText TQText::arg(qint64 number) const
{
    return arg(data(QString::number(number)));
}

QString TQText::fill(const QString &pattern, const QStringList &values)
{
    if (values.isEmpty())
        return pattern;
    QString out;
    out.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'%' && i + 1 < pattern.size() && pattern.at(i + 1).isDigit() && pattern.at(i + 1) != u'0') {
            qsizetype j = i + 1;
            int n = 0;
            while (j < pattern.size() && pattern.at(j).isDigit() && j < i + 3)
                n = n * 10 + pattern.at(j++).digitValue();
            if (n >= 1 && n <= values.size()) {
                out += values.at(n - 1);
                i = j - 1;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString TQText::source() const
{
    if (m_args.isEmpty())
        return m_text;
    QStringList values;
    for (const TQText &a : m_args)
        values << a.source();
    return fill(m_text, values);
}

QString TQText::shown() const
{
    const QString looked = m_data || m_text.isEmpty()
                               ? m_text
                               : QCoreApplication::translate("core", m_text.toUtf8().constData());
    if (m_args.isEmpty())
        return looked;
    QStringList values;
    for (const TQText &a : m_args)
        values << a.shown();
    return fill(looked, values);
}

QDebug operator<<(QDebug dbg, const TQText &text)
{
    return dbg << text.source();
}
