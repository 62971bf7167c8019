#pragma once

#include "ui/controls/modaldialog.h"

#include <functional>

// "FormattingWindow": an indeterminate bar while the format job runs on a
// thread of its own; the job's answer ends the modal run (Ok formatted,
// or Failed). The window cannot be closed while the disk is being erased.
class TQFormattingWindowController : public TQModalDialog
{
    Q_OBJECT

public:
    explicit TQFormattingWindowController(QWidget *parent = nullptr);

    TQWindowAnswer run(const std::function<TQWindowAnswer()> &formatJob);
    void reject() override {}
};

// "FreeSpaceConfirmWindow": total, free and used size of the device's
// volume and the share that is used.
struct TQFreeSpaceFigures;
class TQFreeSpaceConfirmWindowController : public TQModalDialog
{
    Q_OBJECT

public:
    explicit TQFreeSpaceConfirmWindowController(const TQFreeSpaceFigures &figures, QWidget *parent = nullptr);
};
