#pragma once

#include <QString>

class QLabel;
class QWidget;

// Texts that come from outside (member names, file and box names, chat,
// listings, search results) are shown exactly as they are. Qt guesses rich
// text from a leading tag: a tooltip or an automatic label that takes a
// name for rich text renders its markup and loads what an <img> names from
// this computer's disk, on the window thread.
namespace TQPlainText {

// The tooltip that shows text as it is; the empty text stays empty (no tooltip).
QString toolTip(const QString &text);

// A label that shows its text as it is.
QLabel *label(const QString &text = {}, QWidget *parent = nullptr);

} // namespace TQPlainText
