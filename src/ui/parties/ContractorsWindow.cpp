/*
 * Edits the contractor register one record at a time: the form shows one contractor, and each
 * navigation, add or delete first saves what is shown through saveShown. Every register access
 * goes through run, which gets a fresh ContractorRegistry from the owned PartyRegisters and
 * reports failures through runShown. The m_id field ties the form to a stored record, and
 * m_changed collects writes so that registryChanged is emitted once, from writeInvoice or done.
 * The legal-data tick boxes are kept in the settings file.
 */
#include "ui/parties/ContractorsWindow.h"

#include "core/parties/PartyRegisters.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsKeys.h"
#include "ui/common/ColumnsWidget.h"
#include "ui/common/Prompts.h"
#include "ui/common/VerticalScrollArea.h"
#include "ui/common/WindowFit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

namespace ruvo {

ContractorsWindow::ContractorsWindow(std::unique_ptr<PartyRegisters> registers, QWidget *parent)
    : QDialog(parent), m_registers(std::move(registers))
{
    setObjectName(QStringLiteral("TPodryadList"));
    setWindowTitle(QStringLiteral("Данные подрядчика"));
    buildWindow();
}

void ContractorsWindow::buildWindow()
{
    auto *outer = new QVBoxLayout(this);
    auto *tools = new QToolBar(this);
    QAction *del = tools->addAction(QStringLiteral("Удалить подрядчика"));
    del->setObjectName(QStringLiteral("ToolDelRow"));
    QAction *invoice = tools->addAction(QStringLiteral("Выписать счёт"));
    invoice->setObjectName(QStringLiteral("ToolAccount"));
    QAction *add = tools->addAction(QStringLiteral("Добавить подрядчика"));
    add->setObjectName(QStringLiteral("ToolAdd"));
    tools->addSeparator();
    QAction *clear = tools->addAction(QStringLiteral("Удалить все данные в базе"));
    clear->setObjectName(QStringLiteral("spdClear"));
    outer->addWidget(tools);

    auto *body = new ColumnsWidget;
    auto *left = new QVBoxLayout;
    auto *nav = new QHBoxLayout;
    nav->addWidget(new QLabel(QStringLiteral("ID Подрядчика")));
    m_idBox = new QSpinBox;
    m_idBox->setObjectName(QStringLiteral("SpinBox1"));
    m_idBox->setReadOnly(true);
    m_idBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // A placeholder range; updateSteps sets the real range once a contractor is shown.
    m_idBox->setRange(1, 1);
    nav->addWidget(m_idBox);
    m_previous = new QPushButton(QStringLiteral("Предыдущий"));
    m_previous->setObjectName(QStringLiteral("toolFirst"));
    m_next = new QPushButton(QStringLiteral("Следующий"));
    m_next->setObjectName(QStringLiteral("toolLast"));
    nav->addWidget(m_previous);
    nav->addWidget(m_next);
    nav->addStretch();
    left->addLayout(nav);

    auto *form = new QGridLayout;
    m_shortName = partyfields::lineEdit(this, "Edit2");
    m_longName = partyfields::lineEdit(this, "Edit3");
    m_phone = partyfields::lineEdit(this, "Edit4");
    m_fax = partyfields::lineEdit(this, "Edit16");
    m_address = partyfields::memo(this, "Edit7", 3);
    auto *shortLabel = new QLabel(QStringLiteral("*Имя для сметы"));
    QFont bold = shortLabel->font();
    bold.setBold(true);
    shortLabel->setFont(bold);
    int row = 0;
    // Each pair is placed in the next grid row: the label in column 0, aligned to the top so it
    // lines up with the three-line address memo, and the field in column 1.
    for (const auto &[label, field] :
         {std::pair<QWidget *, QWidget *> {shortLabel, m_shortName},
          {new QLabel(QStringLiteral("Имя для договора/счёта")), m_longName},
          {new QLabel(QStringLiteral("Номер телефона")), m_phone},
          {new QLabel(QStringLiteral("Факс")), m_fax},
          {new QLabel(QStringLiteral("Адрес")), m_address}}) {
        form->addWidget(label, row, 0, Qt::AlignTop);
        form->addWidget(field, row++, 1);
    }
    m_boss = partyfields::lineEdit(this, "Edit10");
    m_chiefAccountant = partyfields::lineEdit(this, "Edit11");
    form->addWidget(new QLabel(QStringLiteral("Руководитель")), row, 0);
    form->addWidget(m_boss, row++, 1);
    form->addWidget(new QLabel(QStringLiteral("Главный бухгалтер")), row, 0);
    form->addWidget(m_chiefAccountant, row++, 1);
    left->addLayout(form);
    left->addStretch();
    body->addColumn(left);

    auto *right = new QVBoxLayout;
    auto *reqBox = new QGroupBox(QStringLiteral("Реквизиты"));
    auto *grid = new QGridLayout(reqBox);
    // The nine object names are handed to m_req in the order its build expects; their order
    // decides which requisite field gets which name.
    m_req.build(
        this, grid, 0,
        {"Edit8", "Edit17", "Edit9", "Edit13", "Edit12", "Edit15", "Edit14", "Edit5", "Edit6"});
    right->addWidget(reqBox);
    right->addWidget(new QLabel(QStringLiteral("Юридические данные")));
    m_legalLine = partyfields::memo(this, "Memo1", 3);
    right->addWidget(m_legalLine);
    auto *writeLegal = new QPushButton(QStringLiteral("Записать отмеченные юридические данные"));
    writeLegal->setObjectName(QStringLiteral("spdUridDan"));
    right->addWidget(writeLegal);
    m_addLegalToName = new QCheckBox(QStringLiteral("Добавлять к имени подрядчика в смете"));
    m_addLegalToName->setObjectName(QStringLiteral("CheckBoxUridDan"));
    right->addWidget(m_addLegalToName);
    right->addStretch();
    body->addColumn(right);

    auto *scroll = new VerticalScrollArea(this);
    scroll->setContents(body);
    outer->addWidget(scroll, 1);
    auto *buttons = new QHBoxLayout;
    auto *close = new QPushButton(QStringLiteral("Закрыть"));
    close->setObjectName(QStringLiteral("btnClose"));
    buttons->addStretch();
    buttons->addWidget(close);
    outer->addLayout(buttons);

    connect(invoice, &QAction::triggered, this, &ContractorsWindow::writeInvoice);
    connect(del, &QAction::triggered, this, &ContractorsWindow::deleteContractor);
    connect(add, &QAction::triggered, this, &ContractorsWindow::addContractor);
    connect(clear, &QAction::triggered, this, &ContractorsWindow::deleteAll);
    connect(m_previous, &QPushButton::clicked, this, &ContractorsWindow::stepPrevious);
    connect(m_next, &QPushButton::clicked, this, &ContractorsWindow::stepNext);
    connect(writeLegal, &QPushButton::clicked, this, &ContractorsWindow::composeLegalLine);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // Each requisite tick box and the "add to name" box save their state to the settings file when
    // toggled, and every change emits settingsChanged.
    partyfields::bindToSettings(this, m_registers->settingsFile(),
                                m_req.settingBoxes(settings::contractorLegal, m_addLegalToName),
                                [this] { emit settingsChanged(); });
}

// Each call loads a new ContractorRegistry, so nothing is cached between calls. It returns false
// when runShown reports a failure, and callers stop at that point.
bool ContractorsWindow::run(const std::function<void(ContractorRegistry &)> &change)
{
    return runShown(this, [&] {
        ContractorRegistry registry = m_registers->contractors();
        change(registry);
    });
}

ContractorsWindow::~ContractorsWindow() = default;

void ContractorsWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    fitWindowToContents(this);
    m_shortName->setFocus();
}

// An empty name skips the lookup. A name that isn't found (findId gives 0) falls back to the first
// id. An empty register leaves id at 0, and showId(0) then clears the form.
void ContractorsWindow::showContractor(const QString &shortName)
{
    int id = 0;
    run([&](ContractorRegistry &r) {
        const QList<int> ids = r.ids();
        id = shortName.isEmpty() ? 0 : r.findId(shortName);
        if (id == 0 && !ids.isEmpty())
            id = ids.first();
    });
    showId(id);
}

// With id 0, or when loading fails, r stays default-constructed. Its empty id gives m_id 0, so the
// form shows a blank record that saveShown will treat as new.
void ContractorsWindow::showId(int id)
{
    ContractorRecord r;
    if (id > 0)
        run([&](ContractorRegistry &reg) { r = reg.load(id); });
    m_id = r.id.isEmpty() ? 0 : r.id.toInt();
    m_shortName->setText(r.shortName);
    m_longName->setText(r.longName);
    m_phone->setText(r.phone);
    m_fax->setText(r.fax);
    m_address->setPlainText(r.address);
    m_req.show(r);
    m_boss->setText(r.boss);
    m_chiefAccountant->setText(r.chiefAccountant);
    m_legalLine->setPlainText(r.legalLine);
    updateSteps();
    m_shortName->setFocus();
}

// Example: ids 2, 5 and 9 with m_id 5 give a range of 1..9, value 5, and both buttons enabled.
// With m_id 0 the box shows 1 and both buttons are disabled, because the neighbours are not looked
// up.
void ContractorsWindow::updateSteps()
{
    int max = 0;
    int previous = 0;
    int next = 0;
    run([&](ContractorRegistry &r) {
        max = r.maxId();
        previous = m_id > 0 ? r.previousId(m_id) : 0;
        next = m_id > 0 ? r.nextId(m_id) : 0;
    });
    m_idBox->setRange(1, std::max(1, max));
    m_idBox->setValue(std::max(1, m_id));
    m_previous->setEnabled(previous > 0);
    m_next->setEnabled(next > 0);
}

// The id is left empty for an unsaved contractor (m_id 0), which is how save can tell a new record
// from an update.
ContractorRecord ContractorsWindow::record() const
{
    ContractorRecord r;
    if (m_id > 0)
        r.id = QString::number(m_id);
    r.shortName = m_shortName->text();
    r.longName = m_longName->text();
    r.phone = m_phone->text();
    r.fax = m_fax->text();
    r.address = m_address->toPlainText();
    m_req.take(r);
    r.boss = m_boss->text();
    r.chiefAccountant = m_chiefAccountant->text();
    r.legalLine = m_legalLine->toPlainText();
    return r;
}

// Returns true without writing when the short name is empty, because such a form has nothing to
// store; callers go on as if the save had succeeded.
bool ContractorsWindow::saveShown()
{
    if (m_shortName->text().isEmpty())
        return true;
    ContractorRecord r = record();
    ContractorRecord before;
    if (m_id > 0)
        run([&](ContractorRegistry &reg) { before = reg.load(m_id); });
    if (!before.id.isEmpty()) {
        // Requisites are kept trimmed; an untouched contractor is not written again.
        ContractorRecord compare = r;
        if (compare == before)
            return true;
    }
    // The id is read back from r as save leaves it, and m_changed marks that registryChanged is
    // due.
    if (!run([&](ContractorRegistry &reg) { reg.save(r); }))
        return false;
    m_id = r.id.toInt();
    m_changed = true;
    return true;
}

void ContractorsWindow::stepPrevious()
{
    step(false);
}

void ContractorsWindow::stepNext()
{
    step(true);
}

// Saving comes first, so a failed save keeps the user on the unsaved contractor. When there is no
// neighbour in that direction (id 0), the form stays where it is.
void ContractorsWindow::step(bool forward)
{
    if (!saveShown())
        return;
    int id = 0;
    run([&](ContractorRegistry &r) { id = forward ? r.nextId(m_id) : r.previousId(m_id); });
    if (id > 0)
        showId(id);
}

// r.add() returns the id of the new record, and showId then loads it into the form.
void ContractorsWindow::addContractor()
{
    if (!saveShown())
        return;
    int id = 0;
    if (!run([&](ContractorRegistry &r) { id = r.add(); }))
        return;
    m_changed = true;
    showId(id);
}

void ContractorsWindow::deleteContractor()
{
    // Nothing is shown, so there is nothing to delete.
    if (m_id == 0)
        return;
    if (!confirmRemoval(this, QStringLiteral("Удалить подрядчика %1?").arg(record().displayName())))
        return;
    // m_id is copied because the lambda runs later inside runShown; afterwards the last remaining
    // id is shown, or 0 (a blank form) when none remain.
    const int gone = m_id;
    int next = 0;
    if (!run([&](ContractorRegistry &r) {
            r.remove(gone);
            const QList<int> ids = r.ids();
            next = ids.isEmpty() ? 0 : ids.last();
        }))
        return;
    m_changed = true;
    showId(next);
}

void ContractorsWindow::deleteAll()
{
    if (!confirmRemoval(this, QStringLiteral("Удалить все данные в базе?")))
        return;
    if (!run([](ContractorRegistry &r) { r.removeAll(); }))
        return;
    m_changed = true;
    // showId(1) sets m_id from whatever the load of id 1 returns, which gives 0 when the record
    // comes back with an empty id.
    showId(1);
}

void ContractorsWindow::writeInvoice()
{
    // The invoice reads the contractor from the register: it must be there as shown.
    if (!saveShown())
        return;
    // registryChanged is emitted before invoiceRequested, so the listeners update their lists
    // before the invoice is built.
    if (m_changed) {
        m_changed = false;
        emit registryChanged();
    }
    const QString seller = m_longName->text().isEmpty() ? m_shortName->text() : m_longName->text();
    emit invoiceRequested(seller);
}

void ContractorsWindow::composeLegalLine()
{
    // This fills only the memo. The text reaches the register on the next saveShown.
    m_legalLine->setPlainText(ContractorRegistry::composeLegalLine(record(), m_req.parts()));
}

// Closing saves the shown contractor, then reports the accumulated changes once. Resetting
// m_changed keeps a later showing from reporting them again.
void ContractorsWindow::done(int result)
{
    saveShown();
    if (m_changed) {
        m_changed = false;
        emit registryChanged();
    }
    QDialog::done(result);
}

} // namespace ruvo
