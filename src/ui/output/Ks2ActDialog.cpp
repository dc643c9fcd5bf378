/*
 * Edits the parties, site and signatures of a KS-2 act, filling them from `Ks2Parties` registers
 * and writing the user's changes back. `refill` loads a document's act under the `m_loading`
 * counter, so the widget updates it makes don't count as edits, don't mark the registers and don't
 * save. User picks in the customer, object and contractor boxes pull records through the `read*`
 * methods. Committed edits go back through `saveCustomer` and `saveContractor`, which also run on
 * export and whenever the dialog closes. Every call into the registers goes through `guarded`,
 * which turns an `Error` into a `warning` signal so the form keeps working.
 */
#include "ui/output/Ks2ActDialog.h"

#include "core/common/TextUtil.h"
#include "core/parties/Ks2Parties.h"
#include "office/Error.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ruvo {

namespace {

// Captions whose words must not part at a line end.
QString joined(QString text)
{
    // Swaps each ordinary space for a no-break space (U+00A0), so a form label such as "Адрес
    // стройки" stays on one line.
    return text.replace(QLatin1Char(' '), QChar(0xA0));
}

QLineEdit *lineEdit(QWidget *parent, const char *name)
{
    // Object names are set so the widgets can be found by name, for example with `findChild`.
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QComboBox *picker(QWidget *parent, const char *name)
{
    // Editable with `NoInsert`: the user may type any name, but pressing Enter never adds it to
    // the drop-down list.
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

QDateEdit *dateEdit(QWidget *parent, const char *name)
{
    // Starts on today's date. `refill` later shows the stored dates.
    auto *d = new QDateEdit(QDate::currentDate(), parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    return d;
}

// Replaces the items but keeps the typed text. `clear` would otherwise empty the edit text, and
// `refill` would lose the name the user had entered.
void setList(QComboBox *box, const QStringList &items)
{
    const QString text = box->currentText();
    box->clear();
    box->addItems(items);
    box->setEditText(text);
}

} // namespace

// The dialog owns the registers. A null `parties` is allowed, and every register step then returns
// early.
Ks2ActDialog::Ks2ActDialog(std::unique_ptr<Ks2Parties> parties, QWidget *parent)
    : QDialog(parent), m_parties(std::move(parties))
{
    setObjectName(QStringLiteral("FormKS2"));
    setWindowTitle(QStringLiteral("Данные Акт КС-2"));
    build();
}

Ks2ActDialog::~Ks2ActDialog() = default;

// Runs `f` and reports any `Error` as one `warning` signal carrying the error's message. A step
// that throws is abandoned partway, and the widgets keep whatever it had already set.
template<typename F>
void Ks2ActDialog::guarded(F &&f)
{
    try {
        f();
    } catch (const Error &e) {
        emit warning(QStringLiteral("Не удалось прочитать или записать данные заказчика и "
                                    "подрядчика"),
                     e.message());
    }
}

// Builds the widgets, then connects them. `partyKindChanged` runs before any connection exists, so
// the position and apartment rows start out matching the default "Организации" choice.
void Ks2ActDialog::build()
{
    auto *top = new QVBoxLayout(this);
    // Two columns: the parties on the left, the work and the signatures on
    // the right, so that the window fits a 768-pixel-high screen.
    auto *columns = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    top->addLayout(columns);

    auto *customerBox = new QGroupBox(QStringLiteral("Заказчик"), this);
    auto *cf = new QFormLayout(customerBox);
    m_customer = picker(customerBox, "ComboBoxZakaz");
    m_customerAddress = lineEdit(customerBox, "ZEditAddress");
    m_customerPhone = lineEdit(customerBox, "ZEditPhone");
    m_customerFax = lineEdit(customerBox, "ZEditFax");
    auto *customerRow = new QHBoxLayout;
    customerRow->addWidget(m_customer, 1);
    auto *customers = new QPushButton(QStringLiteral("..."), customerBox);
    customers->setObjectName(QStringLiteral("spdZakaz"));
    customers->setToolTip(QStringLiteral("Заказчики и объекты"));
    customerRow->addWidget(customers);
    cf->addRow(QStringLiteral("Заказчик"), customerRow);
    cf->addRow(QStringLiteral("Адрес"), m_customerAddress);
    cf->addRow(QStringLiteral("Телефон(ы)"), m_customerPhone);
    cf->addRow(QStringLiteral("Факс"), m_customerFax);
    left->addWidget(customerBox);

    auto *contractorBox = new QGroupBox(QStringLiteral("Подрядчик"), this);
    auto *pf = new QFormLayout(contractorBox);
    m_contractor = picker(contractorBox, "ComboBoxPodryad");
    m_contractorAddress = lineEdit(contractorBox, "PEditAddress");
    m_contractorPhone = lineEdit(contractorBox, "PEditPhone");
    m_contractorFax = lineEdit(contractorBox, "PEditFax");
    auto *contractorRow = new QHBoxLayout;
    contractorRow->addWidget(m_contractor, 1);
    auto *nameSwitch = new QPushButton(QStringLiteral("Имя"), contractorBox);
    nameSwitch->setObjectName(QStringLiteral("spdNamePodr"));
    nameSwitch->setToolTip(QStringLiteral("Имя для сметы/имя для договора"));
    contractorRow->addWidget(nameSwitch);
    auto *contractors = new QPushButton(QStringLiteral("..."), contractorBox);
    contractors->setObjectName(QStringLiteral("spdPodryad"));
    contractors->setToolTip(QStringLiteral("Подрядчики"));
    contractorRow->addWidget(contractors);
    pf->addRow(QStringLiteral("Подрядчик"), contractorRow);
    pf->addRow(QStringLiteral("Адрес"), m_contractorAddress);
    pf->addRow(QStringLiteral("Телефон(ы)"), m_contractorPhone);
    pf->addRow(QStringLiteral("Факс"), m_contractorFax);
    left->addWidget(contractorBox);
    left->addStretch();

    auto *workBox = new QGroupBox(QStringLiteral("Стройка и договор"), this);
    auto *wf = new QFormLayout(workBox);
    m_workType = new QComboBox(workBox);
    m_workType->setObjectName(QStringLiteral("ComboBoxTypeWork"));
    m_workType->addItems(Ks2ActData::workTypeItems());
    m_workName = lineEdit(workBox, "EditNameWork");
    m_workAddress = lineEdit(workBox, "AddressWork");
    m_object = picker(workBox, "ComboBoxObject");
    m_contractNumber = lineEdit(workBox, "EditNumDoc");
    m_contractDate = dateEdit(workBox, "DateEditContract");
    m_estimateValue = lineEdit(workBox, "EditSumSmet");
    wf->addRow(m_workType, m_workName);
    wf->addRow(joined(QStringLiteral("Адрес стройки")), m_workAddress);
    wf->addRow(QStringLiteral("Наименование объекта"), m_object);
    wf->addRow(joined(QStringLiteral("Номер договора подряда")), m_contractNumber);
    wf->addRow(joined(QStringLiteral("Дата договора подряда")), m_contractDate);
    // No-break spaces join the first two words only. The label can still wrap before "по
    // договору".
    wf->addRow(QStringLiteral("Сметная\u00A0стоимость\u00A0по договору"), m_estimateValue);
    right->addWidget(workBox);

    auto *peopleBox = new QGroupBox(QStringLiteral("Сдал / Принял"), this);
    auto *sf = new QFormLayout(peopleBox);
    auto *kindRow = new QHBoxLayout;
    m_organisations = new QRadioButton(QStringLiteral("Организации"), peopleBox);
    m_organisations->setObjectName(QStringLiteral("RadioButton1"));
    m_owners = new QRadioButton(QStringLiteral("Собственники"), peopleBox);
    m_owners->setObjectName(QStringLiteral("RadioButton2"));
    m_organisations->setChecked(true);
    kindRow->addWidget(m_organisations);
    kindRow->addWidget(m_owners);
    kindRow->addStretch();
    sf->addRow(kindRow);
    m_handedBy = lineEdit(peopleBox, "EditSdal");
    m_handedByPosition = lineEdit(peopleBox, "EditDolSdal");
    m_acceptedBy = lineEdit(peopleBox, "EditPrinal");
    m_acceptedByPosition = lineEdit(peopleBox, "EditDolPrinal");
    m_apartment = lineEdit(peopleBox, "EditNumKv");
    sf->addRow(QStringLiteral("Сдал\u00A0(ФИО)"), m_handedBy);
    sf->addRow(QStringLiteral("Должность"), m_handedByPosition);
    sf->addRow(QStringLiteral("Принял\u00A0(ФИО)"), m_acceptedBy);
    m_acceptedByPositionLabel = new QLabel(QStringLiteral("Должность"), peopleBox);
    sf->addRow(m_acceptedByPositionLabel, m_acceptedByPosition);
    m_apartmentLabel = new QLabel(QStringLiteral("Номер квартиры"), peopleBox);
    sf->addRow(m_apartmentLabel, m_apartment);
    m_periodFrom = dateEdit(peopleBox, "DateEditPeriodS");
    m_periodTo = dateEdit(peopleBox, "DateEditPeriodPo");
    sf->addRow(joined(QStringLiteral("Отчетный период с")), m_periodFrom);
    sf->addRow(joined(QStringLiteral("Отчетный период по")), m_periodTo);
    right->addWidget(peopleBox);
    right->addStretch();

    auto *buttons = new QHBoxLayout;
    auto *koef = new QPushButton(QStringLiteral("Коэффициенты"), this);
    koef->setObjectName(QStringLiteral("spdKoef"));
    auto *excel = new QPushButton(QStringLiteral("Экспорт в Excel"), this);
    excel->setObjectName(QStringLiteral("spdExcel"));
    auto *close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("spdClose"));
    buttons->addWidget(koef);
    buttons->addStretch();
    buttons->addWidget(excel);
    buttons->addWidget(close);
    top->addLayout(buttons);
    // `m_loading` is zero here, so the `edited` call inside emits `changed` once. Nothing outside
    // can have connected yet, because the constructor is still running.
    partyKindChanged();

    connect(customers, &QPushButton::clicked, this, &Ks2ActDialog::customersRequested);
    connect(contractors, &QPushButton::clicked, this, &Ks2ActDialog::contractorsRequested);
    connect(koef, &QPushButton::clicked, this, &Ks2ActDialog::coefficientsRequested);
    // Saves both parties before the export. A register failure only produces a warning, so
    // `exportRequested` is still emitted.
    connect(excel, &QPushButton::clicked, this, [this] {
        guarded([this] {
            saveCustomer();
            saveContractor();
        });
        emit exportRequested();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(nameSwitch, &QPushButton::clicked, this, &Ks2ActDialog::switchContractorName);

    connect(m_customer, &QComboBox::activated, this, &Ks2ActDialog::pickCustomer);
    connect(m_object, &QComboBox::activated, this, &Ks2ActDialog::pickObject);
    connect(m_contractor, &QComboBox::activated, this, &Ks2ActDialog::pickContractor);
    // `activated` fires only on a user pick, never on `setCurrentIndex`, so `setWorkType` in
    // `refill` doesn't clear the work fields. A user pick does clear them and counts as a customer
    // edit.
    connect(m_workType, &QComboBox::activated, this, [this](int index) {
        if (m_parties)
            m_parties->markCustomerEdited();
        workTypeChanged();
        emit workTypeChosen(index);
    });
    connect(m_organisations, &QRadioButton::toggled, this, &Ks2ActDialog::partyKindChanged);
    // In ground mode (index 1), the work name is generated text that includes the contract number,
    // so each keystroke in the number rebuilds it.
    connect(m_contractNumber, &QLineEdit::textEdited, this, [this] {
        if (m_workType->currentIndex() == 1)
            updateGroundText();
    });
    // The registers take an edit once it is committed, not on every key,
    // and only what the user typed: a field merely passed through is not.
    const QList<QLineEdit *> customerSide {m_customerAddress, m_customerPhone, m_customerFax,
                                           m_workName,        m_workAddress,   m_acceptedByPosition,
                                           m_apartment};
    const QList<QLineEdit *> contractorSide {m_contractorAddress, m_contractorPhone,
                                             m_contractorFax};
    // `editingFinished` fires on Enter or when focus leaves the field. Each firing saves the whole
    // customer side, not just the field that changed.
    for (QLineEdit *e : customerSide)
        connect(e, &QLineEdit::editingFinished, this,
                [this] { guarded([this] { saveCustomer(); }); });
    for (QLineEdit *e : contractorSide)
        connect(e, &QLineEdit::editingFinished, this,
                [this] { guarded([this] { saveContractor(); }); });
    // `textEdited` comes only from typing, never from `setText`, so a value filled in from the
    // registers isn't marked. The `m_loading` check also covers typing while a load is in
    // progress. The customer and object combo editors count as customer edits.
    for (QLineEdit *e :
         customerSide + QList<QLineEdit *> {m_customer->lineEdit(), m_object->lineEdit()})
        connect(e, &QLineEdit::textEdited, this, [this] {
            if (m_parties && m_loading == 0)
                m_parties->markCustomerEdited();
        });
    // Typing in the contractor combo or its fields marks the contractor edited.
    for (QLineEdit *e : contractorSide + QList<QLineEdit *> {m_contractor->lineEdit()})
        connect(e, &QLineEdit::textEdited, this, [this] {
            if (m_parties && m_loading == 0)
                m_parties->markContractorEdited();
        });
    // Collects every line edit under the dialog, including the editors inside the editable combos,
    // so typing anywhere raises `changed`.
    for (QLineEdit *e : findChildren<QLineEdit *>())
        connect(e, &QLineEdit::textEdited, this, &Ks2ActDialog::edited);
    for (QDateEdit *d : {m_contractDate, m_periodFrom, m_periodTo})
        connect(d, &QDateEdit::dateChanged, this, &Ks2ActDialog::edited);
}

// The single gate for `changed`: it stays silent while `m_loading` is above zero.
void Ks2ActDialog::edited()
{
    if (m_loading == 0)
        emit changed();
}

// Loads the act for a newly opened document. `m_loading` is a counter, not a flag, so nested
// increments (such as one from a pick) unwind correctly.
void Ks2ActDialog::refill(const Ks2ActContext &context, const Ks2ActData &stored)
{
    ++m_loading;
    m_context = context;
    setList(m_customer, context.customers);
    setList(m_contractor, context.contractors);
    setList(m_object, context.objects);
    // `Ks2ActOpening` holds what the main window knows about the document: its names, date and
    // estimate value.
    const Ks2ActOpening opening {context.customer, context.contractor, context.object,
                                 context.documentDate, context.estimateValue};
    // Should the registers fail, the act is shown as it is.
    Ks2ActData shown = ks2ActForDocument(stored, opening, nullptr);
    // A second pass with the registers replaces `shown`. If it throws, the first pass, computed
    // without registers, stays in place.
    guarded([&] { shown = ks2ActForDocument(stored, opening, m_parties.get()); });
    // What was typed over the document before is not this document's.
    if (m_parties)
        m_parties->forgetEdits();
    // `showData` sets the widgets only through `setText` and `setEditText`. These don't fire
    // `textEdited`, so nothing here is marked as edited.
    showData(shown);
    // Stored ground text that doesn't match the generated form is replaced with freshly built
    // text.
    if (m_workType->currentIndex() == 1 && !isKs2GroundText(m_workName->text()))
        updateGroundText();
    // Re-applies the row visibility for the loaded organisations/owners choice. Its `changed`
    // signal is suppressed by `m_loading`.
    partyKindChanged();
    --m_loading;
}

// Copies every field of `d` into the widgets and records the customer and contractor names as
// shown. `m_amountInWords` has no widget and is kept only so `data()` can return it.
void Ks2ActDialog::showData(const Ks2ActData &d)
{
    m_customer->setEditText(d.customer);
    m_shownCustomer = d.customer;
    m_customerAddress->setText(d.customerAddress);
    m_customerPhone->setText(d.customerPhone);
    m_customerFax->setText(d.customerFax);
    m_contractor->setEditText(d.contractor);
    m_shownContractor = d.contractor;
    m_contractorAddress->setText(d.contractorAddress);
    m_contractorPhone->setText(d.contractorPhone);
    m_contractorFax->setText(d.contractorFax);
    setWorkType(d.workType);
    m_workName->setText(d.workName);
    m_workAddress->setText(d.workAddress);
    m_object->setEditText(d.object);
    m_contractNumber->setText(d.contractNumber);
    m_contractDate->setDate(d.contractDate);
    m_estimateValue->setText(d.estimateValue);
    m_organisations->setChecked(d.organisations);
    m_owners->setChecked(!d.organisations);
    m_handedBy->setText(d.handedBy);
    m_handedByPosition->setText(d.handedByPosition);
    m_acceptedBy->setText(d.acceptedBy);
    m_acceptedByPosition->setText(d.acceptedByPosition);
    m_apartment->setText(d.apartment);
    m_periodFrom->setDate(d.periodFrom);
    m_periodTo->setDate(d.periodTo);
    m_amountInWords = d.amountInWords;
}

// Fills the customer fields from the register entry `name` and reads that customer's site. Before
// the merge, the customer name is set to the last shown name, so `takeKs2Customer` starts from
// what was on screen, not from the raw picked text.
void Ks2ActDialog::readCustomer(const QString &name)
{
    if (!m_parties)
        return;
    const Ks2Customer customer = m_parties->customer(name);
    // Begins from the whole current form, so fields the merge doesn't touch keep their values.
    Ks2ActData d = data();
    d.customer = m_shownCustomer;
    takeKs2Customer(d, customer);
    m_shownCustomer = d.customer;
    m_customerAddress->setText(d.customerAddress);
    m_customerPhone->setText(d.customerPhone);
    m_customerFax->setText(d.customerFax);
    m_acceptedByPosition->setText(d.acceptedByPosition);
    m_apartment->setText(d.apartment);
    // The first object is used only when the object box is empty. `pickCustomer` empties it on
    // purpose so that this happens.
    if (m_object->currentText().isEmpty())
        m_object->setEditText(customer.firstObject);
    readSite();
}

// Only construction work (index 0) has a site in the registers. A site that isn't found leaves the
// name and address as they are.
void Ks2ActDialog::readSite()
{
    if (!m_parties || m_workType->currentIndex() != 0)
        return;
    const Ks2Site site = m_parties->site(m_customer->currentText(), m_object->currentText());
    if (!site.found)
        return;
    m_workName->setText(site.name);
    m_workAddress->setText(site.address);
}

void Ks2ActDialog::readContractor(const QString &name)
{
    // `trimLow` producing empty means the name is blank after trimming, and nothing is looked up.
    if (!m_parties || trimLow(name).isEmpty())
        return;
    Ks2ActData d = data();
    d.contractor = m_shownContractor;
    // The `same` flag tells `takeKs2Contractor` whether the picked name and the shown name are one
    // contractor.
    const bool same = m_parties->sameContractor(m_shownContractor, name);
    takeKs2Contractor(d, m_parties->contractor(name), same);
    // The merge decides which name appears in the box, so it may differ from what the user picked.
    m_contractor->setEditText(d.contractor);
    m_shownContractor = d.contractor;
    m_contractorPhone->setText(d.contractorPhone);
    m_contractorAddress->setText(d.contractorAddress);
    m_contractorFax->setText(d.contractorFax);
}

// Picking a customer clears the object first, so `readCustomer` fills in that customer's first
// object and its site. `customerPicked` and `changed` are emitted even when the read fails.
void Ks2ActDialog::pickCustomer()
{
    const QString customer = m_customer->currentText();
    ++m_loading;
    // The customer's first object, as the main window picks it.
    m_object->setEditText(QString());
    guarded([&] { readCustomer(customer); });
    --m_loading;
    emit customerPicked(customer);
    emit changed();
}

// Finds the customer who owns the picked object. Without registers the method returns before
// emitting anything.
void Ks2ActDialog::pickObject()
{
    const QString object = m_object->currentText();
    if (!m_parties)
        return;
    ++m_loading;
    guarded([&] {
        const QString owner = m_parties->ownerOf(object, m_customer->currentText());
        // No owner found: the customer name and contact fields are cleared, and a warning with an
        // empty message is emitted. The position, apartment and site fields are left as they are.
        if (owner.isEmpty()) {
            m_customer->setEditText(QString());
            m_shownCustomer.clear();
            m_customerAddress->clear();
            m_customerPhone->clear();
            m_customerFax->clear();
            emit warning(QStringLiteral("Заказчик не найден"), {});
        } else {
            m_customer->setEditText(owner);
            readCustomer(owner);
            // Sets the picked object again after `readCustomer` and reads its site for the owner
            // just chosen.
            m_object->setEditText(object);
            readSite();
        }
    });
    --m_loading;
    emit objectPicked(object);
    emit changed();
}

void Ks2ActDialog::pickContractor()
{
    // Not under `m_loading`, but `readContractor` sets text only through `setText` and
    // `setEditText`, which fire no `textEdited`. `changed` is emitted here instead.
    guarded([this] { readContractor(m_contractor->currentText()); });
    emit changed();
}

// Runs only on a user pick, never from `refill`. Construction (index 0) enables the address and
// reloads the site. Ground disables the address and writes the generated text, with the cursor
// placed at its end.
void Ks2ActDialog::workTypeChanged()
{
    m_workName->clear();
    m_workAddress->clear();
    const bool construction = m_workType->currentIndex() == 0;
    m_workAddress->setEnabled(construction);
    if (construction) {
        guarded([this] { readSite(); });
    } else {
        updateGroundText();
        m_workName->setCursorPosition(int(m_workName->text().size()));
    }
    edited();
}

// Any type other than `Ground` maps to index 0. The address field is enabled only for
// `Construction`.
void Ks2ActDialog::setWorkType(Ks2ActData::WorkType type)
{
    m_workType->setCurrentIndex(type == Ks2ActData::WorkType::Ground ? 1 : 0);
    m_workAddress->setEnabled(type == Ks2ActData::WorkType::Construction);
}

void Ks2ActDialog::updateGroundText()
{
    // An invalid invoice date in the context falls back to the document date.
    const QDate invoiceDate
        = m_context.invoiceDate.isValid() ? m_context.invoiceDate : m_context.documentDate;
    m_workName->setText(ks2GroundText(m_context.number, m_contractNumber->text(),
                                      m_context.invoiceNumber, invoiceDate));
}

// Toggles the box between the contractor's two registered names, one for estimates and one for
// contracts. An empty box is left untouched.
void Ks2ActDialog::switchContractorName()
{
    if (!m_parties || m_contractor->currentText().isEmpty())
        return;
    guarded([this] {
        m_contractor->setEditText(m_parties->otherContractorName(m_contractor->currentText()));
    });
    edited();
}

// Organisations show the position row and hide the apartment row. Owners show the reverse.
void Ks2ActDialog::partyKindChanged()
{
    const bool organisations = m_organisations->isChecked();
    m_acceptedByPositionLabel->setVisible(organisations);
    m_acceptedByPosition->setVisible(organisations);
    m_apartmentLabel->setVisible(!organisations);
    m_apartment->setVisible(!organisations);
    edited();
}

// Does nothing while loading, so filling the form never writes back to the registers. The whole
// customer state is sent together, including the site, which matters only for construction.
void Ks2ActDialog::saveCustomer()
{
    if (!m_parties || m_loading > 0)
        return;
    Ks2CustomerEdit e;
    e.customer = m_customer->currentText();
    e.object = m_object->currentText();
    e.address = m_customerAddress->text();
    e.phone = m_customerPhone->text();
    e.fax = m_customerFax->text();
    e.position = m_acceptedByPosition->text();
    e.apartment = m_apartment->text();
    e.construction = m_workType->currentIndex() == 0;
    e.siteName = m_workName->text();
    e.siteAddress = m_workAddress->text();
    m_parties->saveEditedCustomer(e);
}

// The field order in the braces follows `Ks2ContractorEdit`: name, phone, address, fax.
void Ks2ActDialog::saveContractor()
{
    if (!m_parties || m_loading > 0)
        return;
    m_parties->saveEditedContractor({m_contractor->currentText(), m_contractorPhone->text(),
                                     m_contractorAddress->text(), m_contractorFax->text()});
}

// Every way of closing passes through `done`: the Close button, Escape and the window's close box.
// The parties are saved before the dialog is hidden.
void Ks2ActDialog::done(int result)
{
    guarded([this] {
        saveCustomer();
        saveContractor();
    });
    QDialog::done(result);
}

// Sets the estimate value with `setText`, so no `textEdited` fires and `changed` isn't emitted.
void Ks2ActDialog::setEstimateValue(const QString &text)
{
    m_estimateValue->setText(text);
}

// Reads the act straight from the widgets. Index 1 of the work type box means ground and any other
// index means construction, matching `setWorkType`.
Ks2ActData Ks2ActDialog::data() const
{
    Ks2ActData d;
    d.customer = m_customer->currentText();
    d.customerAddress = m_customerAddress->text();
    d.customerPhone = m_customerPhone->text();
    d.customerFax = m_customerFax->text();
    d.contractor = m_contractor->currentText();
    d.contractorAddress = m_contractorAddress->text();
    d.contractorPhone = m_contractorPhone->text();
    d.contractorFax = m_contractorFax->text();
    d.workType = m_workType->currentIndex() == 1 ? Ks2ActData::WorkType::Ground
                                                 : Ks2ActData::WorkType::Construction;
    d.workName = m_workName->text();
    d.workAddress = m_workAddress->text();
    d.object = m_object->currentText();
    d.contractNumber = m_contractNumber->text();
    d.contractDate = m_contractDate->date();
    d.estimateValue = m_estimateValue->text();
    d.organisations = m_organisations->isChecked();
    d.handedBy = m_handedBy->text();
    d.handedByPosition = m_handedByPosition->text();
    d.acceptedBy = m_acceptedBy->text();
    d.acceptedByPosition = m_acceptedByPosition->text();
    d.apartment = m_apartment->text();
    d.periodFrom = m_periodFrom->date();
    d.periodTo = m_periodTo->date();
    d.amountInWords = m_amountInWords;
    return d;
}

} // namespace ruvo
