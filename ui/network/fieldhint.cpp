/*
 * Ties a formatter to one field: the field becomes its parent, so each field needs its own.
 */
#include "ui/network/fieldhint.h"

#include "ui/controls/textformatter.h"

#include <QLineEdit>
#include <QToolTip>

void tqUseFormatter(QLineEdit *field, TQTextFormatter *formatter)
{
    formatter->setParent(field);
    field->setValidator(formatter);
    field->setMaxLength(formatter->maxLength());
    // With the field as context, the connection ends when the field goes.
    QObject::connect(formatter, &TQTextFormatter::refused, field, [field](const QString &message) {
        QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), message, field);
    });
}
