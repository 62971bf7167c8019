#pragma once

#include <QString>
#include <QStringList>
#include <QValidator>
#include <optional>

// Keystroke filters of the text fields: a length limit (UTF-16 units), an
// optional set of accepted characters and an optional list of refused
// texts. Every partial edit is cleaned (refused texts removed, then, only
// when none was, characters outside the accepted set) and cut to the
// limit; the field shows the cleaned text and tells the user why through
// refused().
class TQTextFormatter : public QValidator
{
    Q_OBJECT

public:
    struct Edit
    {
        bool valid = true;    // the edit stands as typed
        QString replacement;  // the text the field takes when it does not
        QString error;        // why not
    };

    explicit TQTextFormatter(QObject *parent = nullptr) : QValidator(parent) {}

    virtual int maxLength() const { return 10; }
    virtual std::optional<QString> acceptChars() const { return std::nullopt; }
    virtual QStringList invalidChars() const { return {}; }

    Edit isPartialStringValid(const QString &text) const;
    // The final value: a copy of the text, or false with the length message.
    bool getObjectValue(QString &value, const QString &text, QString &error) const;
    QString stringForObjectValue(const QString &value) const { return value; }

    QString lengthMessage() const;
    static QString invalidCharsMessage();

    State validate(QString &input, int &pos) const override;

signals:
    // An edit was changed by the rules; the message says why.
    void refused(const QString &message) const;
};

class TQBoxNameFormatter : public TQTextFormatter
{
    Q_OBJECT
public:
    using TQTextFormatter::TQTextFormatter;
    int maxLength() const override { return 201; }
    QStringList invalidChars() const override;
};

class TQSsidFormatter : public TQTextFormatter
{
    Q_OBJECT
public:
    using TQTextFormatter::TQTextFormatter;
    int maxLength() const override { return 26; }
    std::optional<QString> acceptChars() const override;
    QStringList invalidChars() const override;
};

class TQPasswordFormatter : public TQTextFormatter
{
    Q_OBJECT
public:
    using TQTextFormatter::TQTextFormatter;
    int maxLength() const override { return 64; }
    std::optional<QString> acceptChars() const override;
    QStringList invalidChars() const override;
};

class TQVelmoraMessageFormatter : public TQTextFormatter
{
    Q_OBJECT
public:
    using TQTextFormatter::TQTextFormatter;
    int maxLength() const override { return 2000; }
};
