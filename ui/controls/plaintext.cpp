#include "ui/controls/plaintext.h"

#include <QLabel>
#include <QTextDocument>

namespace TQPlainText {

QString toolTip(const QString &text)
{
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

QLabel *label(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    return l;
}

} // namespace TQPlainText
