#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// An element of a reply document. Replies are built as trees first so that
// faults can take elements out or change their text before anything is
// written.
struct TQSimElement
{
    QString name;
    QString text;
    QList<QPair<QString, QString>> attributes;
    QList<TQSimElement> children;

    TQSimElement() = default;
    explicit TQSimElement(const QString &elementName, const QString &elementText = {})
        : name(elementName), text(elementText) {}

    TQSimElement &add(const QString &childName, const QString &childText);
    TQSimElement &add(const TQSimElement &child);

    // Drops every element of that name, at any depth below this one.
    void remove(const QString &childName);
    // Sets the text of the first direct child of that name, adding it when
    // there is none.
    void set(const QString &childName, const QString &childText);

    // The document: an XML declaration and this element, one child per line.
    QByteArray document() const;
};

QString simXmlEscape(const QString &text);
