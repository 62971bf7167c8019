#pragma once

#include "members/copyjobobserver.h"
#include "ui/controls/modaldialog.h"

#include <QIcon>
#include <QString>

class QCheckBox;

// The question asked when a copied or moved item meets one of its name at
// the target, naming what is running: Replace (a file) or Merge (a
// folder), Keep both (the item takes a free name), Skip (the item stays
// where it is), Cancel or closing (stop the whole job), with a box that
// applies the answer to every later clash of the same kind. Return presses
// Skip: nothing is lost by a key pressed in passing. The answer's number
// is QDialog's result code.
class TQOverwriteConfirmWindow : public QDialog
{
    Q_OBJECT
public:
    enum Kind { File, Folder };
    TQOverwriteConfirmWindow(Kind kind, const QString &name, const QIcon &icon, bool isMove = false,
                             QWidget *parent = nullptr);

    bool apllyAllCheckState() const;
    QString message() const { return m_message; }
    static QString messageFor(Kind kind, const QString &name, bool isMove = false);

    // Runs the question modally and answers the button pressed.
    TQCopyClashAnswer::Code runModal();
    void reject() override { answer(TQCopyClashAnswer::Cancel); }

private:
    void answer(TQCopyClashAnswer::Code code) { done(tqValue(code)); }

    QString m_message;
    QCheckBox *m_applyAll;
};
