/*
 * Filters text as it is typed: validate() passes each edit to isPartialStringValid(), puts the
 * cleaned text back into the field and emits refused() with the reason. The subclasses supply the
 * refused texts and, where needed, the accepted characters.
 */
#include "ui/controls/textformatter.h"

namespace {
const QString alnum = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");

QStringList ssidRefused()
{
    return {QStringLiteral("!"), QStringLiteral("\""), QStringLiteral("#"), QStringLiteral("$"),
            QStringLiteral("%"), QStringLiteral("&"), QStringLiteral("'"), QStringLiteral("("),
            QStringLiteral(")"), QStringLiteral("="), QStringLiteral("~"), QStringLiteral("|"),
            QStringLiteral("^"), QStringLiteral("\u00A5"), QStringLiteral("`"), QStringLiteral("{"),
            QStringLiteral("@"), QStringLiteral("["), QStringLiteral("+"), QStringLiteral("*"),
            QStringLiteral("}"), QStringLiteral(";"), QStringLiteral(":"), QStringLiteral("]"),
            QStringLiteral("/"), QStringLiteral("?"), QStringLiteral("<"), QStringLiteral(">"),
            QStringLiteral(","), QStringLiteral(".")};
}
} // namespace

TQTextFormatter::Edit TQTextFormatter::isPartialStringValid(const QString &text) const
{
    // Works on a copy in a fixed order: refused texts, then unaccepted characters, then length.
    // For an SSID, "a!é" loses only "!" in this pass, and "é" goes at the next edit.
    QString t = text;
    bool changed = false;
    bool removedRefused = false;
    for (const QString &refused : invalidChars()) {
        if (!refused.isEmpty() && t.contains(refused)) {
            t.remove(refused);
            changed = removedRefused = true;
        }
    }
    // Characters outside the accepted set wait for the next edit when this
    // one already lost a refused text.
    if (const auto accepted = acceptChars(); accepted && !removedRefused) {
        for (qsizetype i = 0; i < t.size();) {
            if (accepted->contains(t.at(i))) {
                ++i;
                continue;
            }
            // Removes every occurrence of the character, so the index stays put and looks at
            // whatever moved into its place.
            t.remove(t.at(i));
            changed = true;
        }
    }
    // Measured after the cleaning, and reported ahead of refused characters when both apply.
    if (t.size() > maxLength())
        return {false, t.left(maxLength()), lengthMessage()};
    if (changed)
        return {false, t, invalidCharsMessage()};
    return {true, text, {}};
}

// Judges length alone; on failure value is left untouched.
bool TQTextFormatter::getObjectValue(QString &value, const QString &text, QString &error) const
{
    if (text.size() > maxLength()) {
        error = lengthMessage();
        return false;
    }
    value = text;
    return true;
}

QString TQTextFormatter::lengthMessage() const
{
    return tr("%1文字以内で入力してください。").arg(maxLength());
}

QString TQTextFormatter::invalidCharsMessage()
{
    return tr("使用できない文字が含まれています。");
}

// Returns Acceptable even after a change, because Invalid would make the line edit drop the whole
// edit instead of taking the cleaned text.
QValidator::State TQTextFormatter::validate(QString &input, int &pos) const
{
    const Edit edit = isPartialStringValid(input);
    if (edit.valid)
        return Acceptable;
    // The cursor stays where it was, minus what went before it.
    const qsizetype lost = input.size() - edit.replacement.size();
    input = edit.replacement;
    // Typing "/" after "ab" in a box name gives position 3 and one lost character, so the cursor
    // returns to 2.
    pos = int(qBound<qsizetype>(0, pos - lost, input.size()));
    emit refused(edit.error);
    return Acceptable;
}

QStringList TQBoxNameFormatter::invalidChars() const
{
    return {QStringLiteral("\u00A5"), QStringLiteral("/"), QStringLiteral(":"), QStringLiteral("*"),
            QStringLiteral("?"), QStringLiteral("\""), QStringLiteral("<"), QStringLiteral(">"),
            QStringLiteral("|")};
}

std::optional<QString> TQSsidFormatter::acceptChars() const
{
    return alnum + QStringLiteral("_-");
}

QStringList TQSsidFormatter::invalidChars() const
{
    return ssidRefused() << QStringLiteral(" ");
}

std::optional<QString> TQPasswordFormatter::acceptChars() const
{
    return alnum + QStringLiteral("-");
}

QStringList TQPasswordFormatter::invalidChars() const
{
    // Unlike an SSID, a password may not contain an underscore.
    return ssidRefused() << QStringLiteral("_") << QStringLiteral(" ");
}
