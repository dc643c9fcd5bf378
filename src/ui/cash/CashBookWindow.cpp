/*
 * Runs the modal cash book dialog over a `CashBookModel`. The widgets hold the filter state:
 * customer and object labels, category buttons, month and year boxes, a date range and a period
 * mode. `currentFilter` turns that state into a `CashFilter` before each model call. The grid and
 * totals row are redrawn from `shownEntries` and `shownTotals` after the model refreshes or
 * recounts. Model calls run through `runShown`, and a failed result stops the step. `prepare` must
 * be called before each showing. It opens the book and, unless a customer is still chosen, reloads
 * from the given context.
 */
#include "ui/cash/CashBookWindow.h"

#include "core/app/MobileCashLink.h"
#include "core/common/DateText.h"
#include "core/common/NumberText.h"
#include "core/output/CompanionJob.h"
#include "office/DocumentConverter.h"
#include "ui/cash/CashBookWidgets.h"
#include "ui/common/OutputFileDialog.h"
#include "ui/common/Prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>

namespace ruvo {

using namespace cashwidgets;

namespace {

const QString kChooseParty = QStringLiteral("Выберите заказчика и объект");
const QString kBookFilter = QStringLiteral("Кассовая книга Руво (cashbase*.db)");

} // namespace

CashBookWindow::CashBookWindow(std::unique_ptr<CashBookModel> model,
                               std::unique_ptr<MobileCashLink> mobile, QWidget *parent)
    : QDialog(parent), m_model(std::move(model)), m_mobile(std::move(mobile))
{
    // Fixed object name, and the dialog is always modal.
    setObjectName(QStringLiteral("TKassaBook"));
    setModal(true);
    buildUi();
    // The model reports when the book becomes readable or not, and the window enables or clears
    // itself to match.
    connect(m_model.get(), &CashBookModel::availabilityChanged, this,
            &CashBookWindow::setBookAvailable);
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // Fitted to the screen: on a 1920 by 1040 area the width is min(1500, 1900) = 1500 and the
        // height 975. It is centred at x 210, y 43.
        resize(qMin(1500, area.width() - 20), area.height() - 65);
        move(area.x() + (area.width() - width()) / 2, area.y() + 43);
    }
}

CashBookWindow::~CashBookWindow() = default;

void CashBookWindow::setCaption()
{
    setWindowTitle(QStringLiteral("Касса  ") + QDir::toNativeSeparators(m_model->file()));
}

void CashBookWindow::prepare(const CashBookContext &context)
{
    // Stored first, because `reload` takes its date, customer and folders from it.
    m_context = context;
    // The entries of a chosen customer stay as they were left.
    const bool keep = m_model->available() && !m_customerLabel->text().isEmpty();
    // If the book cannot be opened, only the caption is brought up to date and the grid is left as
    // it is.
    if (!runShown(this, [this] { m_model->open(); })) {
        setCaption();
        return;
    }
    if (keep)
        return;
    setCaption();
    reload();
}

void CashBookWindow::setBookAvailable(bool on)
{
    m_body->setEnabled(on);
    for (QAction *a : m_bookActions)
        a->setEnabled(on);
    if (on)
        return;
    // Nothing of a book that cannot be read stays on show.
    m_filling = true;
    m_grid->setRowCount(0);
    m_receipts->setRowCount(0);
    m_customers->clear();
    m_objects->clear();
    m_customerLabel->clear();
    m_objectLabel->clear();
    m_filling = false;
}

void CashBookWindow::reload()
{
    if (!m_model->available())
        return;
    showReceipts(false);
    // A context without a valid date falls back to today.
    m_workDate->setDate(m_context.date.isValid() ? m_context.date : QDate::currentDate());
    m_to->setDate(m_workDate->date());
    m_period = Period::None;
    // Only the text before the first comma is kept: "A, B" gives "A".
    const QString customer = m_context.customer.section(u',', 0, 0).trimmed();
    m_customerLabel->setText(customer);
    m_objectLabel->clear();
    const bool read = runShown(this, [this] {
        QStringList years = m_model->years();
        // A book with no entries still offers the current year.
        if (years.isEmpty())
            years << QString::number(QDate::currentDate().year());
        m_yearBox->clear();
        // Index 0 is a placeholder; `currentFilter` reads index 0 as no year.
        m_yearBox->addItem(QStringLiteral("Год"));
        m_yearBox->addItems(years);
        m_customers->clear();
        m_customers->addItems(m_model->customers());
    });
    if (!read)
        return;
    m_objects->clear();
    const QList<QListWidgetItem *> found = m_customers->findItems(customer, Qt::MatchExactly);
    // The label keeps the customer even when the list lacks it, and `currentFilter` filters by the
    // label, so the query still narrows to that name.
    if (!customer.isEmpty() && !found.isEmpty()) {
        m_customers->setCurrentItem(found.first());
        chooseCustomer(customer);
    } else {
        runQuery();
    }
}

void CashBookWindow::chooseCustomer(const QString &customer)
{
    m_customerLabel->setText(customer);
    m_objectLabel->clear();
    m_objects->clear();
    runShown(this, [&] {
        const QStringList objects = m_model->objects(customer);
        m_objects->addItems(objects);
        // A customer with exactly one object has it chosen at once.
        if (objects.size() == 1) {
            m_objectLabel->setText(objects.first());
            m_objects->setCurrentRow(0);
        }
    });
    // Category, month, year and period are reset, so a newly chosen customer shows all of their
    // entries.
    m_category = CashCategory::All;
    m_categoryButtons.first()->setChecked(true);
    m_monthBox->setCurrentIndex(0);
    m_yearBox->setCurrentIndex(0);
    m_period = Period::None;
    runQuery();
    // The range start goes to the first shown entry's date, or to the first of this month when
    // that date does not parse.
    if (!shownEntries().isEmpty()) {
        const QDate first = parseShortDate(shownEntries().first().date);
        const QDate t = QDate::currentDate();
        m_from->setDate(first.isValid() ? first : QDate(t.year(), t.month(), 1));
    }
}

void CashBookWindow::chooseObject(const QString &object)
{
    m_objectLabel->setText(object);
    runQuery();
}

void CashBookWindow::setCategory(CashCategory category)
{
    m_category = category;
    // Buttons are indexed by enum value minus one: a value of 1 checks the first button.
    m_categoryButtons.at(int(category) - 1)->setChecked(true);
    runQuery();
}

void CashBookWindow::filterByPeriod(const QDate &from, const QDate &to)
{
    m_monthBox->setCurrentIndex(0);
    m_yearBox->setCurrentIndex(0);
    m_from->setDate(from);
    // A reversed range shrinks to one day: from the 10th to the 5th becomes the 10th to the 10th.
    m_to->setDate(to < from ? from : to);
    m_period = Period::Range;
    runQuery();
}

void CashBookWindow::filterByMonth(int month, int year)
{
    // Clamped into the box's range: 13 gives 12 and −1 gives 0.
    m_monthBox->setCurrentIndex(qBound(0, month, 12));
    // A year of 0 or below picks the placeholder, and so does a year the box lacks, since
    // `findText` gives −1 and `qMax` lifts it to 0.
    const int yearIndex = year > 0 ? m_yearBox->findText(QString::number(year)) : 0;
    m_yearBox->setCurrentIndex(qMax(0, yearIndex));
    m_period = Period::Month;
    runQuery();
}

void CashBookWindow::clearFilters()
{
    m_customerLabel->clear();
    m_objectLabel->clear();
    m_customers->clearSelection();
    m_customers->setCurrentItem(nullptr);
    m_objects->clear();
    m_monthBox->setCurrentIndex(0);
    m_yearBox->setCurrentIndex(0);
    m_period = Period::None;
    m_category = CashCategory::All;
    m_categoryButtons.first()->setChecked(true);
    runQuery();
}

CashFilter CashBookWindow::currentFilter() const
{
    CashFilter f;
    f.customer = m_customerLabel->text();
    f.object = m_objectLabel->text();
    f.category = m_category;
    // Only the chosen period kind goes into the filter; with `Period::None` the filter has neither
    // dates nor month.
    if (m_period == Period::Range) {
        f.from = m_from->date();
        f.to = m_to->date();
    } else if (m_period == Period::Month) {
        f.month = m_monthBox->currentIndex();
        // The placeholder year gives 0.
        f.year = m_yearBox->currentIndex() > 0 ? m_yearBox->currentText().toInt() : 0;
    }
    return f;
}

void CashBookWindow::runQuery()
{
    // An unreadable book is not queried and the filter is not stored.
    if (!m_model->available())
        return;
    m_model->setFilter(currentFilter());
    runShown(this, [this] { m_model->refresh(); });
    // The grid is redrawn even after a failed refresh, from what the model still holds.
    fillGrid();
    showCalc();
}

void CashBookWindow::writeRow(int row)
{
    const CashEntry &e = shownEntries().at(row);
    setCell(m_grid, row, KeyColumn, e.receiptKey);
    setCell(m_grid, row, DateColumn, e.date);
    // Entries with a receipt key get a grey date cell.
    if (!e.receiptKey.isEmpty())
        m_grid->item(row, DateColumn)->setBackground(QColor(Qt::lightGray));
    // Amount columns run one after another from `FirstAmountColumn`, one per `kCashAmountCount`.
    for (int i = 0; i < kCashAmountCount; ++i)
        setCell(m_grid, row, FirstAmountColumn + i, e.amounts[size_t(i)]);
    setCell(m_grid, row, NoteColumn, e.note);
    QFont italic = m_grid->font();
    italic.setItalic(true);
    m_grid->item(row, NoteColumn)->setFont(italic);
    setCell(m_grid, row, CustomerColumn, e.customer);
    setCell(m_grid, row, ObjectColumn, e.object);
    setCell(m_grid, row, IdColumn, e.id);
}

void CashBookWindow::fillGrid()
{
    m_filling = true;
    // The row count is set once, then each row's items are replaced.
    m_grid->setRowCount(int(shownEntries().size()));
    for (int r = 0; r < shownEntries().size(); ++r)
        writeRow(r);
    m_filling = false;
}

void CashBookWindow::calc()
{
    // Recounts totals without reading the entries again; the grid is left as it is.
    m_model->setFilter(currentFilter());
    runShown(this, [this] { m_model->recount(); });
    showCalc();
}

void CashBookWindow::showBalance()
{
    const double balance = m_model->balance();
    m_balanceLabel->setText(QStringLiteral("Общий остаток  ") + format2n(balance));
    // Compared on the formatted text, so any balance that formats as zero hides the label.
    m_balanceLabel->setVisible(format2n(balance) != QStringLiteral("0,00"));
}

// The totals row, the purchase, the balance and the sales line of what the
// model counted; the last row current.
void CashBookWindow::showCalc()
{
    const QStringList cells = shownTotals().cells();
    // One colour per totals column; an invalid `{}` leaves that cell uncoloured. The array has ten
    // entries, so the totals must have no more than ten cells.
    static const QColor colors[] = {QColor(0xAD, 0xD8, 0xE6),
                                    QColor(0x90, 0xEE, 0x90),
                                    {},
                                    {},
                                    QColor(0xFF, 0xE4, 0xB5),
                                    {},
                                    QColor(0xFF, 0xB6, 0xC1),
                                    {},
                                    QColor(0x90, 0xEE, 0x90),
                                    {}};
    for (int c = 0; c < cells.size(); ++c) {
        setCell(m_totals, 0, c, cells.at(c), false);
        if (colors[c].isValid())
            m_totals->item(0, c)->setBackground(colors[c]);
    }
    m_purchaseAmount->setText(formatFixed(m_model->purchaseAmount(m_purchasePercent->value()), 2));
    showBalance();
    const double sales = m_model->salesTotal();
    m_salesLabel->setText(QStringLiteral("В том числе доход от продажи материалов:     ")
                          + format2n(sales));
    m_salesLabel->setVisible(sales > 0);
    const QList<CashEntry> &entries = shownEntries();
    if (!entries.isEmpty()) {
        const QDate first = parseShortDate(entries.first().date);
        if (first.isValid()) {
            // Signals are blocked while the range start is set; a range the user chose is kept.
            const QSignalBlocker block(m_from);
            if (m_period != Period::Range)
                m_from->setDate(first);
        }
        // The last entry's first amount becomes current, ready for typing.
        m_grid->setCurrentCell(int(entries.size()) - 1, FirstAmountColumn);
    }
}

const CashEntry *CashBookWindow::selectedEntry() const
{
    const int row = m_grid->currentRow();
    if (row < 0 || row >= shownEntries().size())
        return nullptr;
    return &shownEntries().at(row);
}

void CashBookWindow::entryEdited(int row, int column)
{
    // Only the date, amount and note cells write to the book; customer, object and id edits are
    // ignored.
    if (row < 0 || row >= shownEntries().size() || column < DateColumn || column > NoteColumn)
        return;
    const QString text = cellText(m_grid, row, column);
    const bool amount = column >= FirstAmountColumn && column < NoteColumn;
    const Outcome o = runShown(this, [&] {
        if (column == DateColumn)
            return m_model->editDate(row, text);
        if (amount)
            return m_model->editAmount(row, CashAmount(column - FirstAmountColumn), text);
        m_model->editNote(row, text);
        return Outcome::ok();
    });
    // A refused text gives way to what the book holds; after a failure of
    // the book the typed text stays for another try.
    if (o.status() == Outcome::Status::Failed)
        return;
    m_filling = true;
    // Rewritten from the model, so a refused value is replaced by what the book holds.
    writeRow(row);
    m_filling = false;
    // Totals change only after a successful amount edit; date and note edits leave them alone.
    if (!amount || !o.succeeded())
        return;
    const QStringList cells = shownTotals().cells();
    // Updates the items `showCalc` created, in place.
    for (int c = 0; c < cells.size(); ++c)
        m_totals->item(0, c)->setText(cells.at(c));
    m_purchaseAmount->setText(formatFixed(m_model->purchaseAmount(m_purchasePercent->value()), 2));
    showBalance();
}

void CashBookWindow::addEntry()
{
    if (m_customerLabel->text().isEmpty() || m_objectLabel->text().isEmpty()) {
        Prompts::instance().warn(this, kChooseParty);
        return;
    }
    m_model->setFilter(currentFilter());
    // The model gives the draft's row; the grid grows to hold it.
    const int row = m_model->addDraft(m_workDate->date());
    m_filling = true;
    m_grid->setRowCount(row + 1);
    writeRow(row);
    m_filling = false;
    const auto amount = amountOfCategory(m_category);
    // The cursor goes to the amount column of the chosen category, or to the date when the
    // category has none.
    m_grid->setCurrentCell(row, amount ? FirstAmountColumn + int(*amount) : int(DateColumn));
    m_grid->setFocus();
}

void CashBookWindow::deleteEntry()
{
    const int row = m_grid->currentRow();
    if (row < 0 || row >= shownEntries().size())
        return;
    // Asks for confirmation, naming the entry's date.
    if (!Prompts::instance().confirm(this,
                                     QStringLiteral("Удалить запись от ")
                                         + shownEntries().at(row).date + QStringLiteral("?")))
        return;
    // On failure the row stays: it is still in the book.
    if (!runShown(this, [&] { m_model->removeEntry(row); }))
        return;
    // Removed from the grid without a full refresh; `calc` then recounts the totals.
    m_grid->removeRow(row);
    calc();
}

void CashBookWindow::addPurchase()
{
    if (m_customerLabel->text().isEmpty() || m_objectLabel->text().isEmpty()) {
        Prompts::instance().warn(this, kChooseParty);
        return;
    }
    m_model->setFilter(currentFilter());
    if (!runShown(this,
                  [this] { m_model->addPurchase(m_workDate->date(), m_purchasePercent->value()); }))
        return;
    // The model added rows, so the whole grid is redrawn; the cursor ends on the note of the last
    // row.
    fillGrid();
    calc();
    m_grid->setCurrentCell(int(shownEntries().size()) - 1, NoteColumn);
}

void CashBookWindow::putDateIntoRow()
{
    // Warns only when both labels are empty or nothing is shown.
    if ((m_customerLabel->text().isEmpty() && m_objectLabel->text().isEmpty())
        || shownEntries().isEmpty()) {
        Prompts::instance().warn(this, kChooseParty);
        return;
    }
    // With no current row, the date goes into the first row.
    const int row = m_grid->currentRow() < 0 ? 0 : m_grid->currentRow();
    // Stored at once, so that date and date key never disagree.
    m_grid->item(row, DateColumn)->setText(shortDate(m_workDate->date()));
    m_grid->setCurrentCell(row, FirstAmountColumn);
}

void CashBookWindow::clearBook()
{
    if (!Prompts::instance().confirm(this, QStringLiteral("Удалить все записи в книге?")))
        return;
    m_customerLabel->clear();
    m_objectLabel->clear();
    // The grid is reloaded even if clearing failed, so it shows what the book holds.
    runShown(this, [this] { m_model->clearEntries(); });
    reload();
}

void CashBookWindow::saveCopy()
{
    // An earlier copy may be saved over; the book itself may not.
    const QString target = askOutputFileName(
        this, QStringLiteral("Сохранить кассовую книгу"), m_model->copyProposal(), kBookFilter,
        m_model->outputCheck().allowReplacing(QStringLiteral("cashbase_*.db")));
    if (target.isEmpty())
        return;
    runShown(this, [&] { return m_model->saveCopy(target); });
}

void CashBookWindow::openBook()
{
    const QString path = Prompts::instance().openFileName(
        this, QStringLiteral("Открыть кассу и сделать её основной"), m_model->folder(),
        kBookFilter);
    if (path.isEmpty())
        return;
    // A copy made before a reinstall carries the key of that installation.
    QString key;
    if (m_model->needsItsOwnKey(path)) {
        key = Prompts::instance()
                  .askText(this, QStringLiteral("Ключ кассовой книги"),
                           QStringLiteral("Файл %1 не открывается ключом этой программы: он "
                                          "зашифрован другим ключом или повреждён. Введите "
                                          "ключ резервных копий той программы, в которой "
                                          "сделана копия:")
                               .arg(QDir::toNativeSeparators(path)),
                           QString())
                  .trimmed();
        // An empty or cancelled key stops the opening.
        if (key.isEmpty())
            return;
    }
    if (!runShown(this, [&] { return m_model->openAsMain(path, key); }).succeeded())
        return;
    setWindowTitle(QStringLiteral("Касса ") + QDir::toNativeSeparators(path));
    // Merged before the book is read, so that it shows the phone's entries.
    runShown(this, [this] { return m_model->mergeMobile(); });
    // The new book may hold other customers and objects.
    emit partiesChanged();
    m_customerLabel->clear();
    m_objectLabel->clear();
    reload();
    // `reload` may choose the context's customer, and `clearFilters` then drops that choice, so
    // the whole new book is shown.
    clearFilters();
}

CashReportData CashBookWindow::reportData() const
{
    // The filter can be set from this const method because only the pointer to the model is const.
    m_model->setFilter(currentFilter());
    CashReportData d = m_model->reportData(m_withReceipts->isChecked());
    d.contractor = m_context.contractor;
    d.workName = m_context.workName;
    d.from = m_from->date();
    d.to = m_to->date();
    d.monthText = m_monthBox->currentText();
    d.yearText = m_yearBox->currentText();
    // The month goes into the report only in month mode; otherwise it is 0.
    d.month = m_period == Period::Month ? m_monthBox->currentIndex() : 0;
    d.currency = CashReport::currencyFromName(m_currency->currentText());
    return d;
}

void CashBookWindow::makeReport()
{
    CashReportData data;
    // Gathering the data reads the book, so a failure stops the report.
    if (!runShown(this, [&] { data = reportData(); }))
        return;
    // Checked before any folder or file is touched.
    const Outcome checked = CashReport::check(data);
    if (!checked.succeeded()) {
        Prompts::instance().warn(this, checked.message());
        return;
    }
    const QString sh = m_model->templateFolder();
    const QString folder
        = m_context.saveFolder.isEmpty() ? m_model->workFolder() : m_context.saveFolder;
    QDir().mkpath(folder);
    const QString target = CashReport::reportPath(folder, data);
    // The report goes to the companion only when the context asks for it and a handover is set.
    // The template and data are written, the job is handed over, and no report file is written
    // here.
    if (m_context.companion && m_handOver) {
        CashReport::writeTemplateIfMissing(sh);
        if (!runShown(this, [&] { m_model->writeCompanionData(data); }))
            return;
        m_handOver(this,
                   {target, QString(), QString::fromLatin1(CompanionJob::kPreviewCash),
                    QDir(sh).filePath(CashReport::templateName()), QString()});
        return;
    }
    // An existing report is replaced only after confirmation.
    if (QFileInfo::exists(target)
        && !Prompts::instance().confirm(this,
                                        QStringLiteral("Файл ") + QDir::toNativeSeparators(target)
                                            + QStringLiteral(" уже существует. Заменить?")))
        return;
    if (!runShown(this, [&] { return CashReport::write(sh, data, target); }).succeeded())
        return;
    // A set `m_openReport` opens the file; otherwise the system viewer does.
    if (m_openReport)
        m_openReport(target);
    else
        office::DocumentConverter::openInSystemViewer(target);
}

} // namespace ruvo
