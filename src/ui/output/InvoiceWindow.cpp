/*
 * A dialog for composing an invoice and producing it as a sheet, a PDF, a preview, a printout or a
 * mail attachment. prepare fills the parties, services and currency from an InvoiceContext and the
 * registers, and it must run before produce. Every change to the amounts goes first into m_amounts
 * and then through showAmount. showAmount writes the resulting sum back into the amount box with
 * its signals blocked and renders it in words. m_parties collects the seller's requisites and the
 * buyer's data looked up in the registries, and data() overlays the form fields on it. produce
 * hands jobs to the companion when the context asks for it. Otherwise it writes the sheet and, for
 * PDF, preview and print, finishes the work on the background task.
 */
#include "ui/output/InvoiceWindow.h"

#include "core/coefficients/VatRate.h"
#include "core/common/DateText.h"
#include "core/common/WorkPaths.h"
#include "core/output/CompanionJob.h"
#include "core/output/InvoiceTemplate.h"
#include "core/output/OutputRegisters.h"
#include "core/parties/CustomerRegistry.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsKeys.h"
#include "office/DocumentConverter.h"
#include "office/Error.h"
#include "office/Mailer.h"
#include "ui/common/Prompts.h"
#include "ui/office/BackgroundTask.h"
#include "ui/office/PdfPreviewWindow.h"
#include "ui/output/CompanionHandover.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace ruvo {

namespace {

// The warning given for preview and print when the converter is missing. The PDF export has its
// own message.
const QString kNoConverter = QStringLiteral(
    "Программа LibreOffice не установлена. Предварительный просмотр и печать недоступны.");

template<typename T>
T *named(T *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Amount fields share one setup: 0 to 1 000 000 000 with two decimals, grouped digits, no arrow
// buttons and room for large sums.
QDoubleSpinBox *amountBox(QWidget *parent, const char *name)
{
    auto *box = named(new QDoubleSpinBox(parent), name);
    box->setRange(0, 1000000000);
    box->setDecimals(2);
    box->setGroupSeparatorShown(true);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setMinimumWidth(130);
    return box;
}

QLineEdit *lineEdit(QWidget *parent, const char *name)
{
    return named(new QLineEdit(parent), name);
}

// The box is editable, but typed names are not added to the list, so the list keeps only what the
// context supplied.
QComboBox *editableCombo(QWidget *parent, const char *name)
{
    auto *box = named(new QComboBox(parent), name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumWidth(320);
    return box;
}

void fillCombo(QComboBox *box, const QStringList &items, const QString &text)
{
    // Signals are blocked while filling, so no selection or activation slot fires. Callers run the
    // matching handler themselves afterwards.
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(items);
    // With no item selected, the edit text can show a name that is not in the list.
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

} // namespace

InvoiceWindow::InvoiceWindow(std::unique_ptr<OutputRegisters> registers, QWidget *parent)
    : QDialog(parent), m_registers(std::move(registers)), m_task(new ui::BackgroundTask(this))
{
    setObjectName(QStringLiteral("TFAccount"));
    setWindowTitle(QStringLiteral("Счёт на оплату"));
    // The default opener hands the file to the desktop. When openFile is empty, produced files are
    // not opened.
    openFile = [](const QString &path) {
        return office::DocumentConverter::openInSystemViewer(path);
    };
    buildUi();
}

InvoiceWindow::~InvoiceWindow() = default;

void InvoiceWindow::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    auto *bar = named(new QToolBar(this), "ToolBar1");
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const auto tool = [&](const char *name, const QString &text, const QString &hint) {
        auto *b = named(new QToolButton(bar), name);
        b->setText(text);
        b->setToolTip(hint);
        bar->addWidget(b);
        return b;
    };
    QToolButton *clear = tool("ToolDelRow", QStringLiteral("Очистить"),
                              QStringLiteral("Очистить платёжную форму"));
    bar->addSeparator();
    QToolButton *preview = tool("ToolPreview", QStringLiteral("Просмотр"),
                                QStringLiteral("Предварительный просмотр"));
    QToolButton *print = tool("ToolPrint", QStringLiteral("Печать"), QStringLiteral("Печать"));
    QToolButton *excel
        = tool("spdExcel", QStringLiteral("Excel"), QStringLiteral("Экспорт в Excel"));
    QToolButton *pdf = tool("spdPDF", QStringLiteral("PDF"), QStringLiteral("Экспорт в PDF"));
    m_mailButton
        = tool("spdMail", QStringLiteral("Почта"), QStringLiteral("Отправить счёт по почте"));
    layout->addWidget(bar);

    // Number, date, amount and currency.
    auto *head = new QGridLayout;
    m_number = named(new QSpinBox(this), "edNumber");
    // Invoice numbers run from 1 to 10000. prepare and clearForm select the number so that typing
    // replaces it.
    m_number->setRange(1, 10000);
    m_number->setValue(1);
    m_date = named(new QDateEdit(QDate::currentDate(), this), "DateEdit");
    // The date is shown as day, full month name, year and "г.".
    m_date->setDisplayFormat(QStringLiteral("d MMMM yyyy 'г.'"));
    m_date->setCalendarPopup(true);
    m_amount = amountBox(this, "edSumma");
    QFont bold = m_amount->font();
    bold.setBold(true);
    m_amount->setFont(bold);
    // What is typed is the amount before VAT; the box shows the amount to
    // pay once the typing is done, not under the user's cursor.
    m_amount->setKeyboardTracking(false);
    m_currency = named(new QComboBox(this), "EditValuta");
    // The order of these entries is the index passed to AmountInWords::currencyAt, so it must
    // match that function's order.
    m_currency->addItems({QStringLiteral("Рубль РФ"), QStringLiteral("Доллар США"),
                          QStringLiteral("Гривна"), QStringLiteral("Белорусский рубль"),
                          QStringLiteral("Тенге")});
    auto *takeTotal = named(new QToolButton(this), "spdAddSumSmet");
    takeTotal->setText(QStringLiteral("Σ"));
    takeTotal->setToolTip(QStringLiteral("Записать сметную стоимость"));
    m_words = named(new QLabel(this), "LabelSummaWord");
    m_words->setWordWrap(true);
    head->addWidget(new QLabel(QStringLiteral("Номер счёта"), this), 0, 0);
    head->addWidget(m_number, 0, 1);
    head->addWidget(new QLabel(QStringLiteral("Дата"), this), 0, 2);
    head->addWidget(m_date, 0, 3);
    head->addWidget(new QLabel(QStringLiteral("Сумма"), this), 1, 0);
    auto *amountRow = new QHBoxLayout;
    amountRow->addWidget(m_amount);
    amountRow->addWidget(takeTotal);
    head->addLayout(amountRow, 1, 1);
    head->addWidget(new QLabel(QStringLiteral("Валюта"), this), 1, 2);
    head->addWidget(m_currency, 1, 3);
    head->addWidget(m_words, 2, 0, 1, 4);
    head->setColumnStretch(3, 1);
    layout->addLayout(head);

    // Parties.
    auto *parties = new QGroupBox(this);
    auto *pl = new QGridLayout(parties);
    m_sellerBox = editableCombo(parties, "ComboBoxPodryad");
    auto *nameButton = named(new QToolButton(parties), "spdNamePodr");
    nameButton->setText(QStringLiteral("Имя"));
    nameButton->setToolTip(QStringLiteral("Имя подрядчика (для сметы/счёта)"));
    m_sellerLegal = named(
        new QCheckBox(QStringLiteral("Добавлять к имени юридические данные подрядчика"), parties),
        "PCheckBoxUridDan");
    m_buyerBox = editableCombo(parties, "ComboBoxZakaz");
    m_buyerLegal = named(
        new QCheckBox(QStringLiteral("Добавлять к имени юридические данные заказчика"), parties),
        "ZCheckBoxUridDan");
    pl->addWidget(new QLabel(QStringLiteral("Продавец (Подрядчик)"), parties), 0, 0);
    pl->addWidget(m_sellerBox, 0, 1);
    pl->addWidget(nameButton, 0, 2);
    pl->addWidget(m_sellerLegal, 1, 1, 1, 2);
    pl->addWidget(new QLabel(QStringLiteral("Покупатель (Заказчик)"), parties), 2, 0);
    pl->addWidget(m_buyerBox, 2, 1, 1, 2);
    pl->addWidget(m_buyerLegal, 3, 1, 1, 2);
    pl->setColumnStretch(1, 1);
    layout->addWidget(parties);

    // Services and VAT.
    auto *services = new QGroupBox(this);
    auto *sl = new QGridLayout(services);
    m_service1 = editableCombo(services, "ComboBoxNameWork");
    m_service2 = lineEdit(services, "EditNameWork2");
    m_service3 = lineEdit(services, "EditNameWork3");
    // Row i uses the i-th name and the i-th object name. Only the first service name is a combo
    // with suggestions; the other two are plain edits.
    const char *amountNames[] = {"edSumma1", "edSumma2", "edSumma3"};
    QWidget *names[] = {m_service1, m_service2, m_service3};
    for (int i = 0; i < 3; ++i) {
        m_serviceAmounts[i] = amountBox(services, amountNames[i]);
        sl->addWidget(new QLabel(QStringLiteral("Наименование услуги %1").arg(i + 1), services), i,
                      0);
        sl->addWidget(names[i], i, 1);
        sl->addWidget(m_serviceAmounts[i], i, 2);
    }
    auto *vatRow = new QHBoxLayout;
    m_vat = named(new QCheckBox(QStringLiteral("НДС, %"), services), "CheckBoxNDS");
    m_vatRate = named(new QSpinBox(services), "SpinEditNDS");
    m_vatRate->setRange(0, 100);
    // The rate starts at the program's default VAT percent.
    m_vatRate->setValue(VatRate::defaultPercent());
    m_vatAdded = named(new QRadioButton(QStringLiteral("Сумма + НДС"), services), "rbtSumma");
    m_vatIncluded
        = named(new QRadioButton(QStringLiteral("НДС в том числе"), services), "rbtVtomChisle");
    // The two radio buttons share a parent, so they are exclusive, and "НДС в том числе" is the
    // initial mode.
    m_vatIncluded->setChecked(true);
    vatRow->addWidget(m_vat);
    vatRow->addWidget(m_vatRate);
    vatRow->addSpacing(16);
    vatRow->addWidget(m_vatAdded);
    vatRow->addWidget(m_vatIncluded);
    vatRow->addStretch();
    sl->addLayout(vatRow, 3, 0, 1, 3);
    sl->setColumnStretch(1, 1);
    layout->addWidget(services);

    // The seller's requisites, filled from the registry.
    auto *req = new QGroupBox(QStringLiteral("Реквизиты продавца"), this);
    auto *rl = new QGridLayout(req);
    // Each entry gives the member to set, the object name and the caption, so one loop creates the
    // eight requisite edits.
    const std::tuple<QLineEdit **, const char *, QString> fields[]
        = {{&m_inn, "Edit8", QStringLiteral("ИНН")},
           {&m_kpp, "Edit9", QStringLiteral("КПП")},
           {&m_boss, "Edit10", QStringLiteral("Руководитель")},
           {&m_accountant, "Edit11", QStringLiteral("Главный бухгалтер")},
           {&m_account, "Edit12", QStringLiteral("Расчетный счет")},
           {&m_bank, "Edit13", QStringLiteral("Наименование банка")},
           {&m_bik, "Edit14", QStringLiteral("БИК")},
           {&m_corrAccount, "Edit15", QStringLiteral("Корр. счет")}};
    int i = 0;
    for (const auto &[edit, name, caption] : fields) {
        *edit = lineEdit(req, name);
        // The fields are laid out two to a row: row i/2, with the label in column (i%2)*2 and the
        // edit beside it. For example, the bank is entry 5, so it goes to row 2 with its label in
        // column 2 and its edit in column 3.
        rl->addWidget(new QLabel(caption, req), i / 2, (i % 2) * 2);
        rl->addWidget(*edit, i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    layout->addWidget(req);

    connect(clear, &QToolButton::clicked, this, [this] {
        // The form is cleared only after the user confirms.
        if (Prompts::instance().confirm(this, QString::fromUtf16(Invoice::clearQuestion)))
            clearForm();
    });
    connect(preview, &QToolButton::clicked, this, [this] { produce(Output::Preview); });
    connect(print, &QToolButton::clicked, this, [this] { produce(Output::Print); });
    connect(excel, &QToolButton::clicked, this, [this] { produce(Output::Excel); });
    connect(pdf, &QToolButton::clicked, this, [this] { produce(Output::Pdf); });
    connect(m_mailButton, &QToolButton::clicked, this, [this] { produce(Output::Mail); });
    m_task->setCommands({});
    // Any service amount change recomputes the total from the three services.
    for (QDoubleSpinBox *box : m_serviceAmounts)
        connect(box, &QDoubleSpinBox::valueChanged, this, &InvoiceWindow::servicesChanged);
    // Keyboard tracking is off, so this fires once the typed amount is finished rather than on
    // each digit.
    connect(m_amount, &QDoubleSpinBox::valueChanged, this, &InvoiceWindow::amountTyped);
    connect(m_vat, &QCheckBox::toggled, this, &InvoiceWindow::vatChanged);
    // Only "Сумма + НДС" is connected. Because the pair is exclusive, choosing the other button
    // also toggles this one.
    connect(m_vatAdded, &QRadioButton::toggled, this, &InvoiceWindow::vatChanged);
    connect(m_vatRate, &QSpinBox::valueChanged, this, &InvoiceWindow::vatChanged);
    connect(m_currency, &QComboBox::currentIndexChanged, this, &InvoiceWindow::currencyChanged);
    connect(takeTotal, &QToolButton::clicked, this, &InvoiceWindow::takeEstimateTotal);
    connect(nameButton, &QToolButton::clicked, this, &InvoiceWindow::toggleSellerName);
    // Both picking a name from the list and finishing a typed name look up the seller. The buyer
    // below works the same way.
    connect(m_sellerBox, &QComboBox::activated, this, &InvoiceWindow::sellerChanged);
    connect(m_sellerBox->lineEdit(), &QLineEdit::editingFinished, this,
            &InvoiceWindow::sellerChanged);
    connect(m_buyerBox, &QComboBox::activated, this, &InvoiceWindow::buyerChanged);
    connect(m_buyerBox->lineEdit(), &QLineEdit::editingFinished, this,
            &InvoiceWindow::buyerChanged);
    // clicked fires only on the user's action, so prepare's setChecked calls do not write the
    // settings back.
    connect(m_sellerLegal, &QCheckBox::clicked, this,
            [this](bool on) { legalBoxClicked(m_sellerLegal, on); });
    connect(m_buyerLegal, &QCheckBox::clicked, this,
            [this](bool on) { legalBoxClicked(m_buyerLegal, on); });
}

void InvoiceWindow::prepare(const InvoiceContext &context)
{
    m_context = context;
    // In companion mode, mail is not available. produce sends every other output to the companion.
    m_mailButton->setEnabled(!context.companion);
    // An invalid date in the context falls back to today.
    m_date->setDate(context.date.isValid() ? context.date : QDate::currentDate());
    runShown(this, [this] {
        IniFile ini(m_registers->settingsFile());
        m_sellerLegal->setChecked(settings::contractorLegalDataShown.read(ini));
        m_buyerLegal->setChecked(settings::customerLegalDataShown.read(ini));
    });
    fillCombo(m_sellerBox, context.contractors, context.contractor);
    // fillCombo blocked the combo's signals, so the lookup is run here directly. The same holds
    // for buyerChanged below.
    sellerChanged();
    fillCombo(m_buyerBox, context.customers, context.customer);
    buyerChanged();
    fillCombo(m_service1, context.worksNames, context.worksName);
    {
        // The blocker keeps currencyChanged from running, so no warning about the currency file is
        // shown here. The word list is loaded just below, and its note is ignored.
        const QSignalBlocker block(m_currency);
        // The context's currency index is clamped into the valid range, so an out-of-range value
        // selects the first or the last currency.
        m_currency->setCurrentIndex(qBound(0, context.currency, AmountInWords::CurrencyCount - 1));
    }
    AmountInWords words;
    words.useCurrencyFile(AmountInWords::currencyAt(m_currency->currentIndex()),
                          m_registers->paths().sh());
    m_wordList = words.wordList();
    // setValue emits nothing when the value is unchanged, so servicesChanged is called explicitly
    // as well.
    m_serviceAmounts[0]->setValue(context.estimateTotal);
    servicesChanged();
    m_number->setFocus();
    m_number->selectAll();
}

InvoiceData InvoiceWindow::data() const
{
    // Starting from m_parties carries the registry data (buyer contacts and seller requisites)
    // that the form does not show as fields.
    InvoiceData d = m_parties;
    d.number = m_number->text();
    d.date = m_date->date();
    // The amount comes from the model, not from the box, which may still hold text being typed.
    d.amount = m_amounts.amount();
    d.currency = AmountInWords::currencyAt(m_currency->currentIndex());
    d.wordList = m_wordList;
    d.seller = m_sellerBox->currentText();
    d.sellerAddLegal = m_sellerLegal->isChecked();
    d.buyer = m_buyerBox->currentText();
    d.buyerAddLegal = m_buyerLegal->isChecked();
    // Exactly three service rows, each a name with its amount.
    d.services = {{{m_service1->currentText(), m_serviceAmounts[0]->value()},
                   {m_service2->text(), m_serviceAmounts[1]->value()},
                   {m_service3->text(), m_serviceAmounts[2]->value()}}};
    d.vatOn = m_vat->isChecked();
    d.vatMode = m_vatAdded->isChecked() ? InvoiceVatMode::Added : InvoiceVatMode::Included;
    d.vatRate = m_vatRate->value();
    d.inn = m_inn->text();
    d.kpp = m_kpp->text();
    d.boss = m_boss->text();
    d.chiefAccountant = m_accountant->text();
    d.account = m_account->text();
    d.bank = m_bank->text();
    d.bik = m_bik->text();
    d.corrAccount = m_corrAccount->text();
    return d;
}

void InvoiceWindow::showAmount()
{
    {
        // Blocked so that writing the computed amount does not re-enter amountTyped and feed the
        // amount back as typed.
        const QSignalBlocker block(m_amount);
        m_amount->setValue(m_amounts.amount());
    }
    // Only the amount, the currency and the word list are set, as these are what the amount in
    // words needs.
    InvoiceData d;
    d.amount = m_amounts.amount();
    d.currency = AmountInWords::currencyAt(m_currency->currentIndex());
    d.wordList = m_wordList;
    m_words->setText(Invoice::words(d));
}

void InvoiceWindow::servicesChanged()
{
    // data() is rebuilt only to collect the three service rows.
    m_amounts.setServices(data().services);
    showAmount();
}

void InvoiceWindow::amountTyped()
{
    m_amounts.setAmount(m_amount->value());
    showAmount();
}

void InvoiceWindow::vatChanged()
{
    m_amounts.applyVat(m_vat->isChecked(),
                       m_vatAdded->isChecked() ? InvoiceVatMode::Added : InvoiceVatMode::Included,
                       m_vatRate->value());
    showAmount();
}

void InvoiceWindow::takeEstimateTotal()
{
    // The estimateTotal callback, when set, supplies the current estimate total. Otherwise the
    // total captured in the context at prepare is used.
    m_amounts.takeEstimateTotal(estimateTotal ? estimateTotal() : m_context.estimateTotal);
    showAmount();
}

void InvoiceWindow::currencyChanged()
{
    AmountInWords words;
    const QString note = words.useCurrencyFile(
        AmountInWords::currencyAt(m_currency->currentIndex()), m_registers->paths().sh());
    m_wordList = words.wordList();
    // useCurrencyFile returns a note when something about the currency file needs the user's
    // attention, and only then is a warning shown.
    if (!note.isEmpty())
        Prompts::instance().warn(this, note);
    showAmount();
}

void InvoiceWindow::showRequisites(const InvoiceData &d)
{
    m_inn->setText(d.inn);
    m_kpp->setText(d.kpp);
    m_boss->setText(d.boss);
    m_accountant->setText(d.chiefAccountant);
    m_account->setText(d.account);
    m_bank->setText(d.bank);
    m_bik->setText(d.bik);
    m_corrAccount->setText(d.corrAccount);
}

void InvoiceWindow::sellerChanged()
{
    // When the registry lookup fails, m_seller is reset, so takeSeller runs with no seller and the
    // requisites shown follow that.
    if (!runShown(this, [this] {
            ContractorRegistry registry = m_registers->contractors();
            m_seller = Invoice::findContractor(registry, m_sellerBox->currentText());
        }))
        m_seller.reset();
    Invoice::takeSeller(m_parties, m_seller);
    showRequisites(m_parties);
}

void InvoiceWindow::toggleSellerName()
{
    // Without a registry match there are no two names to switch between.
    if (!m_seller)
        return;
    // If the shown text is the short name, the long name replaces it. Any other text, including
    // the long name, is replaced by the short name.
    const QString text = m_sellerBox->currentText() == m_seller->shortName ? m_seller->longName
                                                                           : m_seller->shortName;
    m_sellerBox->setEditText(text);
}

void InvoiceWindow::buyerChanged()
{
    // The typed buyer name is stored before the lookup. On failure the contact fields are cleared,
    // so data from an earlier buyer is not carried over.
    m_parties.buyer = m_buyerBox->currentText();
    if (!runShown(this, [this] {
            CustomerRegistry registry = m_registers->customers();
            Invoice::takeBuyer(m_parties, registry);
        })) {
        m_parties.buyerLegal.clear();
        m_parties.buyerPhone.clear();
        m_parties.buyerEmail.clear();
    }
}

void InvoiceWindow::legalBoxClicked(QCheckBox *box, bool on)
{
    runShown(this, [&] {
        // The box clicked decides which of the two settings is written.
        IniFile ini(m_registers->settingsFile());
        (box == m_sellerLegal ? settings::contractorLegalDataShown
                              : settings::customerLegalDataShown)
            .write(ini, on);
    });
}

void InvoiceWindow::clearForm()
{
    m_date->setDate(QDate::currentDate());
    // The service amounts are zeroed with signals blocked, so servicesChanged does not run once
    // per box. The model is updated directly below.
    for (QDoubleSpinBox *box : m_serviceAmounts) {
        const QSignalBlocker block(box);
        box->setValue(0);
    }
    // setEditText does not emit activated, so the seller and buyer lookups are rerun explicitly
    // further down.
    for (QComboBox *box : {m_sellerBox, m_buyerBox, m_service1})
        box->setEditText(QString());
    m_service2->clear();
    m_service3->clear();
    {
        // Unchecking VAT with signals blocked avoids vatChanged. applyVat then puts the model into
        // the no-VAT, included state itself.
        const QSignalBlocker block(m_vat);
        m_vat->setChecked(false);
    }
    m_amounts.applyVat(false, InvoiceVatMode::Included, m_vatRate->value());
    // Zero is set as the typed amount. showAmount then shows the model's result and its words.
    m_amounts.setAmount(0);
    sellerChanged();
    buyerChanged();
    showAmount();
    m_number->setFocus();
    m_number->selectAll();
}

QString InvoiceWindow::templatePath() const
{
    // The invoice template is looked up in the sh folder by its fixed file name.
    return QDir(m_registers->paths().sh()).filePath(InvoiceTemplate::fileName());
}

bool InvoiceWindow::isBusy() const
{
    return m_task->isRunning();
}

bool InvoiceWindow::writeSheet(const QString &target)
{
    // A failed write shows its outcome and returns false. m_lastOutput changes only on success.
    const Outcome o = Invoice::write(m_registers->paths().sh(), data(), target);
    if (!o.succeeded()) {
        showOutcome(this, o);
        return false;
    }
    m_lastOutput = target;
    return true;
}

void InvoiceWindow::produce(Output output)
{
    if (isBusy())
        return;
    // An amount still being typed counts.
    m_amount->interpretText();
    const InvoiceData d = data();
    // Without a folder in the context, invoices go to the sm folder.
    const QString folder
        = m_context.folder.isEmpty() ? m_registers->paths().sm() : m_context.folder;
    // The file name is derived from the invoice data and the current time.
    const QString target = Invoice::outputPath(folder, d, QDateTime::currentDateTime());

    if (m_context.companion && output != Output::Mail) {
        // The companion needs the template file, so its absence is reported before anything is
        // written.
        if (!QFileInfo::exists(templatePath())) {
            Prompts::instance().error(this,
                                      QStringLiteral("Отсутствует файл ")
                                          + QDir::toNativeSeparators(templatePath()));
            return;
        }
        // The hand-over data is written first. If that fails, the companion is not started.
        if (!runShown(this, [&] { m_registers->writeInvoiceHandOver(d); }))
            return;
        // Print maps to the print action and Pdf to the PDF action. Preview and Excel both map to
        // the preview action.
        const char *action = output == Output::Print ? CompanionJob::kPrintAccount
            : output == Output::Pdf                  ? CompanionJob::kPdfAccount
                                                     : CompanionJob::kPreviewAccount;
        CompanionDesk desk = m_registers->companion();
        handToCompanion(
            this, desk,
            {target, QString(), QString::fromLatin1(action), templatePath(), QString()});
        return;
    }

    // Excel and mail both write the invoice directly to the target path.
    if (output == Output::Excel || output == Output::Mail) {
        if (!writeSheet(target))
            return;
        if (output == Output::Excel) {
            if (openFile && !openFile(target))
                Prompts::instance().warn(this,
                                         QStringLiteral("Не удалось открыть файл ")
                                             + QDir::toNativeSeparators(target));
            return;
        }
        // The buyer's e-mail from the registry is the recipient. The invoice heading fills two of
        // the message fields, and the written sheet is the last one.
        const office::MailMessage message {d.buyerEmail, Invoice::heading(d), Invoice::heading(d),
                                           target};
        // A mailer that cannot be opened is only warned about. The sheet stays written.
        if (!office::Mailer::send(message))
            Prompts::instance().warn(this, QStringLiteral("Не удалось открыть почтовую программу"));
        return;
    }

    // Preview and print work on a sheet of their own in a folder that goes
    // when they are done; the PDF is written beside the invoice.
    std::shared_ptr<QTemporaryDir> scratch;
    QString sheet = target;
    // Checked before writing, so that after a PDF export the sheet is removed only if produce
    // created it.
    const bool existed = QFileInfo::exists(target);
    if (output != Output::Pdf) {
        // The temporary folder is held by a shared_ptr captured in the completion handler, so it,
        // with the sheet in it, is removed once that handler is released.
        scratch = std::make_shared<QTemporaryDir>();
        if (!scratch->isValid()) {
            Prompts::instance().error(this,
                                      QStringLiteral("Не удалось подготовить счёт к печати: %1")
                                          .arg(scratch->errorString()));
            return;
        }
        // The scratch sheet keeps the target's file name inside the temporary folder.
        sheet = scratch->filePath(QFileInfo(target).fileName());
    }
    if (!writeSheet(sheet))
        return;
    // The PDF is written by the program, or by the office when so set; the
    // preview and the printer get the pages as the program draws them.
    struct Work
    {
        ui::PreparedSheet prepared;
    };
    // Shared between the worker and the completion handler, because the result is read after
    // produce has returned.
    auto work = std::make_shared<Work>();
    m_task->start(
        windowTitle(),
        [work, sheet, output](const std::atomic_bool &cancelled) {
            // The PDF goes into the folder of the sheet, that is, beside the invoice. Preview and
            // print get pages prepared from the scratch sheet.
            if (output == Output::Pdf)
                work->prepared.pdf = office::DocumentConverter::sheetToPdf(
                    sheet, QFileInfo(sheet).absolutePath(), 120000, &cancelled);
            else
                work->prepared = ui::PdfPreviewWindow::prepare(sheet, &cancelled);
        },
        [this, output, work, scratch, sheet, existed] {
            const office::ConversionResult &pdf = work->prepared.pdf;
            // Preview and print also report their conversion through prepared.pdf, so one check
            // covers all three outputs.
            if (pdf.status == office::ConversionResult::Status::NotInstalled) {
                Prompts::instance().warn(this,
                                         output == Output::Pdf ? QStringLiteral(
                                             "Программа LibreOffice не установлена. "
                                             "Счёт сохранён в формате xlsx, PDF не создан.")
                                                               : kNoConverter);
                return;
            }
            if (pdf.status != office::ConversionResult::Status::Ok) {
                Prompts::instance().error(
                    this, QStringLiteral("Не удалось создать PDF: %1").arg(pdf.errorText));
                return;
            }
            if (output == Output::Pdf) {
                // The sheet was only the way to the PDF unless it was there before.
                if (!existed)
                    QFile::remove(sheet);
                // After a PDF export, the last output is the PDF, not the sheet.
                m_lastOutput = pdf.outputPath;
                if (openFile)
                    openFile(pdf.outputPath);
                return;
            }
            if (output == Output::Print) {
                QString why;
                // Only a failed print is reported. Any other result from the print dialog passes
                // without a message.
                if (ui::PdfPreviewWindow::printWithDialog(this, work->prepared, &why)
                    == ui::PdfPreviewWindow::Printing::Failed)
                    Prompts::instance().warn(this, ui::PdfPreviewWindow::notPrinted(why));
                return;
            }
            // The only output left here is the preview.
            ui::PdfPreviewWindow::preview(this, work->prepared);
        });
}

} // namespace ruvo
