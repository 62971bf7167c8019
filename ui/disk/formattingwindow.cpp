/*
 * Runs a disk format behind a busy window, and shows a disk's capacity figures in a second,
 * independent one. run() gives the job to the task pool, stays in the modal loop until the task's
 * closing step calls finish(), and answers with what the job returned. Both windows end through
 * TQModalDialog's answers.
 */
#include "ui/disk/formattingwindow.h"

#include "boxes/diskformat.h"
#include "core/tasks.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <atomic>
#include <memory>

TQFormattingWindowController::TQFormattingWindowController(QWidget *parent) : TQModalDialog(parent)
{
    setObjectName(QStringLiteral("FormattingWindow"));
    setWindowTitle(tr("フォーマット"));
    // The title bar offers no close button, but Escape still reaches reject(), so the modal run
    // can end before the job; run() therefore waits once more after exec().
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("フォーマット中です。しばらくお待ちください。")));
    auto *progress = new QProgressBar;
    progress->setObjectName(QStringLiteral("progressIndicator"));
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMinimumWidth(320);
    layout->addWidget(progress);
}

TQWindowAnswer TQFormattingWindowController::run(const std::function<TQWindowAnswer()> &formatJob)
{
    // The job's own result is the answer: the modal run can also end
    // because the application is ending (every event loop is left then),
    // and a format still running is waited for, not reported as done.
    auto result = std::make_shared<std::atomic<TQWindowAnswer>>(TQWindowAnswer::Cancel);
    // Raised only after the result is stored, so whoever sees it true reads the job's own answer
    // and not the initial Cancel. Both values are shared with the lambdas, which run outside this
    // call.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    // An empty formatJob formats nothing and answers Cancel.
    const TQTask task = TQTasks::run(
        this,
        [formatJob, result, ended] {
            *result = formatJob ? formatJob() : TQWindowAnswer::Cancel;
            *ended = true;
        },
        [this, result] { finish(*result); });
    exec();
    // Normally the job has ended by now and there is nothing to wait for; it matters when the loop
    // was left early.
    TQTasks::serveEventsUntil(*ended, task);
    return *result;
}

TQFreeSpaceConfirmWindowController::TQFreeSpaceConfirmWindowController(const TQFreeSpaceFigures &figures,
                                                                       QWidget *parent)
    : TQModalDialog(parent)
{
    setObjectName(QStringLiteral("FreeSpaceConfirmWindow"));
    setWindowTitle(tr("空き容量の確認"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    const auto field = [](const QString &name, const QString &text) {
        auto *label = new QLabel(text);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
    grid->addWidget(new QLabel(tr("容量：")), 0, 0);
    grid->addWidget(field(QStringLiteral("totalsizeTextField"), figures.totalText()), 0, 1);
    grid->addWidget(new QLabel(tr("使用領域：")), 1, 0);
    grid->addWidget(field(QStringLiteral("usesizeTextfield"), figures.usedText()), 1, 1);
    grid->addWidget(new QLabel(tr("空き領域：")), 2, 0);
    grid->addWidget(field(QStringLiteral("freesizeTextField"), figures.freeText()), 2, 1);
    layout->addLayout(grid);
    auto *level = new QProgressBar;
    level->setObjectName(QStringLiteral("usepercentLevelIndicator"));
    level->setRange(0, 1000);
    // The bar counts tenths of a percent, rounded to the nearest: a level of 42.37 gives 424.2 and
    // is set as 424, and 100 fills the bar at 1000.
    level->setValue(int(figures.level * 10 + 0.5));
    level->setTextVisible(false);
    level->setMinimumWidth(300);
    layout->addWidget(level);
    // The figures' text carries the Japanese word itself, so it is swapped for its translation
    // here.
    auto *percent = new QLabel(figures.percentText().replace(QStringLiteral("空き"), tr("空き")));
    percent->setObjectName(QStringLiteral("usepercentTextField"));
    percent->setAlignment(Qt::AlignRight);
    layout->addWidget(percent);
    auto *buttons = new QDialogButtonBox;
    QPushButton *ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    // The only button answers Ok; Escape or closing the window still answers Cancel through
    // reject().
    connect(buttons, &QDialogButtonBox::accepted, this, &TQFreeSpaceConfirmWindowController::dialogOK);
    layout->addWidget(buttons);
}
