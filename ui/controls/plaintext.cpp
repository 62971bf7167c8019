/*
 * Makes labels that show their text literally, so "<b>" appears as typed.
 */
#include "ui/controls/plaintext.h"

#include <QLabel>

namespace TQPlainText {

QLabel *label(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    return l;
}

} // namespace TQPlainText
