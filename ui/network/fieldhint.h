#pragma once

class QLineEdit;
class TQTextFormatter;

// Gives a text field its formatter and shows, beside the field, why an
// edit was changed (a character the field does not take, a text too long).
void tqUseFormatter(QLineEdit *field, TQTextFormatter *formatter);
