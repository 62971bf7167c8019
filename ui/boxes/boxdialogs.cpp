/*
 * Three modal dialogs over the box manager's list: choosing which boxes are published, naming a
 * new box and renaming one. The publishing dialog edits its own copy of the list and hands it back
 * on OK, so Cancel leaves the manager untouched. The two naming dialogs change no box themselves:
 * they check the typed name, stay open with an alert while it is refused, and otherwise close with
 * the name held in boxName().
 */
#include "ui/boxes/boxdialogs.h"

#include "boxes/boxmanager.h"
#include "core/alert.h"
#include "ui/controls/textformatter.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
QDialogButtonBox *okCancel(QDialog *dialog)
{
    auto *buttons = new QDialogButtonBox;
    QPushButton *ok = buttons->addButton(QDialog::tr("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    buttons->addButton(QDialog::tr("キャンセル"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cancelButton"));
    Q_UNUSED(dialog);
    return buttons;
}

// Reads the manager's list anew on each call and compares exactly, case included: beside a box
// "Photos", the name "photos" still counts as free.
bool nameTaken(const QString &name)
{
    for (const TQBoxInfo &box : TQBoxManager::sharedManager()->list())
        if (box.displayName() == name)
            return true;
    return false;
}
} // namespace

TQPublishBoxSelectionWindowController::TQPublishBoxSelectionWindowController(QWidget *parent)
    : TQModalDialog(parent), m_boxList(TQBoxManager::sharedManager()->list())
{
    setObjectName(QStringLiteral("PublishBoxSelectionWindow"));
    setWindowTitle(tr("公開するボックスの選択"));
    auto *layout = new QVBoxLayout(this);
    m_all = new QCheckBox(tr("すべて"));
    m_all->setObjectName(QStringLiteral("allCheckButton"));
    layout->addWidget(m_all);
    m_table = new QTableWidget(int(m_boxList.size()), 1);
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setMinimumSize(320, 220);
    for (int row = 0; row < m_boxList.size(); ++row) {
        auto *cell = new QTableWidgetItem(m_boxList[row].displayName());
        cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        cell->setCheckState(m_boxList[row].open() == 1 ? Qt::Checked : Qt::Unchecked);
        m_table->setItem(row, 0, cell);
    }
    layout->addWidget(m_table, 1);
    auto *buttons = okCancel(this);
    layout->addWidget(buttons);
    // Connected only after the rows are filled, so filling the table cannot run this handler. The
    // table row serves as the index into m_boxList, so the rows must stay in list order.
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *cell) {
        m_boxList[cell->row()].setOpen(cell->checkState() == Qt::Checked ? 1 : 0);
        setSummaryState();
    });
    connect(m_all, &QCheckBox::clicked, this, &TQPublishBoxSelectionWindowController::toggleCheckState);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        save();
        dialogOK();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &TQModalDialog::dialogCancel);
    setSummaryState();
}

void TQPublishBoxSelectionWindowController::setChecked(int row, bool on)
{
    if (auto *cell = m_table->item(row, 0))
        cell->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Derives the summary box from the list copy: of three boxes, three published gives checked, none
// gives unchecked, and one or two give mixed. With no boxes at all, 0 equals the list's size and
// the first branch shows it checked.
void TQPublishBoxSelectionWindowController::setSummaryState()
{
    int published = 0;
    for (const TQBoxInfo &box : m_boxList)
        published += box.open() == 1;
    QSignalBlocker block(m_all);
    if (published == m_boxList.size()) {
        m_all->setTristate(false);
        m_all->setCheckState(Qt::Checked);
    } else if (published == 0) {
        m_all->setTristate(false);
        m_all->setCheckState(Qt::Unchecked);
    } else {
        // Mixed is shown only for a mixture; a click never chooses it.
        m_all->setTristate(true);
        m_all->setCheckState(Qt::PartiallyChecked);
    }
}

// Runs after the click has already moved the box to its new state, so the state read here is the
// one to apply to the rows. When all boxes were checked, that state is now unchecked and every row
// is cleared.
void TQPublishBoxSelectionWindowController::toggleCheckState()
{
    // A click out of the mixed state turns everything on.
    const bool on = m_all->checkState() != Qt::Unchecked;
    m_all->setTristate(false);
    {
        // The loop updates list and cells together, so the table's signals are held back;
        // otherwise each changed cell would run the itemChanged handler and recompute the summary
        // over a half-updated list.
        QSignalBlocker block(m_table);
        for (int row = 0; row < m_boxList.size(); ++row) {
            m_boxList[row].setOpen(on ? 1 : 0);
            m_table->item(row, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        }
    }
    setSummaryState();
}

// Hands every box's state to the manager, changed or not, keyed by name() rather than by the name
// displayed. The OK handler calls this before the dialog closes.
void TQPublishBoxSelectionWindowController::save()
{
    for (const TQBoxInfo &box : m_boxList)
        TQBoxManager::sharedManager()->changePublish(box.name(), box.open() == 1);
}

TQNewBoxCreationWindowController::TQNewBoxCreationWindowController(QWidget *parent) : TQModalDialog(parent)
{
    setObjectName(QStringLiteral("NewBoxCreationWindow"));
    setWindowTitle(tr("新規ボックス作成"));
    auto *form = new QFormLayout;
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("boxNameTextField"));
    m_field->setValidator(new TQBoxNameFormatter(m_field));
    m_field->setMinimumWidth(260);
    m_publishBox = new QCheckBox(tr("公開する"));
    m_publishBox->setObjectName(QStringLiteral("publishCheckBox"));
    form->addRow(tr("ボックス名："), m_field);
    form->addRow(QString(), m_publishBox);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    auto *buttons = okCancel(this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TQNewBoxCreationWindowController::checkAndClose);
    connect(buttons, &QDialogButtonBox::rejected, this, &TQModalDialog::dialogCancel);
}

// The first failing test decides the message. Trimming serves only the blank test: the name is
// otherwise checked and kept as typed, so surrounding spaces count in the duplicate test.
QString TQNewBoxCreationWindowController::refusal(const QString &name)
{
    if (name.trimmed().isEmpty())
        return tr("ボックス名を入力してください");
    // The catalogue, its order file and the other members' listings could
    // not carry these.
    if (const QString unusable = TQBoxInfo::unusableCharacters(name); !unusable.isEmpty())
        return tr("ボックス名に使えない文字（%1）が含まれています。").arg(unusable);
    if (nameTaken(name))
        return tr("既に同じボックス名が存在します");
    return {};
}

// Both members are stored before the name is checked, so boxName() and publish() hold an accepted
// choice only once the dialog has ended with OK. A refused name leaves the dialog open with the
// text still in the field.
void TQNewBoxCreationWindowController::checkAndClose()
{
    m_boxName = m_field->text();
    m_publish = m_publishBox->isChecked();
    const QString why = refusal(m_boxName);
    if (!why.isEmpty()) {
        TQAlert::information(tr("新規ボックス作成"), why, tr("OK"));
        return;
    }
    dialogOK();
}

TQBoxNameChangeWindowController::TQBoxNameChangeWindowController(const QString &boxName, QWidget *parent)
    : TQModalDialog(parent), m_boxName(boxName)
{
    setObjectName(QStringLiteral("BoxNameChangeWindow"));
    setWindowTitle(tr("ボックス名変更"));
    auto *form = new QFormLayout;
    m_current = new QLabel(boxName);
    m_current->setObjectName(QStringLiteral("currentBoxNameLabel"));
    m_current->setTextFormat(Qt::PlainText);
    m_field = new QLineEdit(boxName);
    m_field->setObjectName(QStringLiteral("boxNameTextField"));
    m_field->setValidator(new TQBoxNameFormatter(m_field));
    m_field->setMinimumWidth(260);
    m_field->selectAll();
    form->addRow(tr("現在のボックス名："), m_current);
    form->addRow(tr("新しいボックス名："), m_field);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    auto *buttons = okCancel(this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TQBoxNameChangeWindowController::checkAndClose);
    connect(buttons, &QDialogButtonBox::rejected, this, &TQModalDialog::dialogCancel);
}

QString TQBoxNameChangeWindowController::refusal(const QString &name)
{
    if (name.trimmed().isEmpty())
        return tr("ボックス名を入力してください");
    // The catalogue, its order file and the other members' listings could
    // not carry these.
    if (const QString unusable = TQBoxInfo::unusableCharacters(name); !unusable.isEmpty())
        return tr("ボックス名に使えない文字（%1）が含まれています。").arg(unusable);
    if (nameTaken(name))
        return tr("既に同じボックス名が存在します。");
    return {};
}

// The unchanged name must be caught before refusal(), which would find the box itself in the list
// and report a duplicate. m_boxName takes the typed text only once it is accepted, so boxName()
// still gives the old name after a cancel or a refusal.
void TQBoxNameChangeWindowController::checkAndClose()
{
    const QString text = m_field->text();
    if (text == m_boxName) {
        dialogCancel(); // the same name: as if cancelled
        return;
    }
    const QString why = refusal(text);
    if (!why.isEmpty()) {
        TQAlert::information(tr("ボックス名変更"), why, tr("OK"));
        return;
    }
    m_boxName = text;
    dialogOK();
}
