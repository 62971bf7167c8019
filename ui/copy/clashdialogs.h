#pragma once

#include "ui/controls/modaldialog.h"

#include <QIcon>
#include <QString>

class QCheckBox;

// The question asked when a copied item meets one of its name at the
// target: Yes (2: replace a file, merge a folder), No (3: keep both),
// Cancel or closing (1: stop the whole job), with a box that applies the
// answer to every later clash of the same kind.
class TQOverwriteConfirmWindow : public QDialog
{
    Q_OBJECT
public:
    enum Kind { File, Folder };
    TQOverwriteConfirmWindow(Kind kind, const QString &name, const QIcon &icon, QWidget *parent = nullptr);

    bool apllyAllCheckState() const;
    QString message() const { return m_message; }
    static QString messageFor(Kind kind, const QString &name);

    void reject() override { done(1); }

private:
    QString m_message;
    QCheckBox *m_applyAll;
};
