#pragma once

#include "members/copyjobobserver.h"
#include "ui/controls/modaldialog.h"

#include <QIcon>
#include <QString>

class QCheckBox;

// The question asked when a copied item meets one of its name at the
// target: Yes (replace a file, merge a folder), No (keep both), Cancel or
// closing (stop the whole job), with a box that applies the answer to
// every later clash of the same kind. The answer's number is QDialog's
// result code.
class TQOverwriteConfirmWindow : public QDialog
{
    Q_OBJECT
public:
    enum Kind { File, Folder };
    TQOverwriteConfirmWindow(Kind kind, const QString &name, const QIcon &icon, QWidget *parent = nullptr);

    bool apllyAllCheckState() const;
    QString message() const { return m_message; }
    static QString messageFor(Kind kind, const QString &name);

    // Runs the question modally and answers the button pressed.
    TQCopyClashAnswer::Code runModal();
    void reject() override { answer(TQCopyClashAnswer::Cancel); }

private:
    void answer(TQCopyClashAnswer::Code code) { done(tqValue(code)); }

    QString m_message;
    QCheckBox *m_applyAll;
};
