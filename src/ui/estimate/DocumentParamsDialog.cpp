/*
 * A modal dialog for a document's parties, signature lines, income and expense figures, lifting
 * and purchasing amounts, totals options and coefficients. setParams fills every field while
 * m_loading is set, and params copies the fields back into a DocumentParams. A user edit emits
 * modified, and edits that affect sums also emit recalcRequested. The balance, lifting and
 * purchasing boxes are recomputed from other fields through DocumentAmounts and DocumentRules.
 * Each time the dialog is shown, the name lists are reloaded from the DocumentParties registry and
 * the name-of-works file. OK registers newly typed names, adds the name of works to its file, may
 * ask for a document number and closes the dialog.
 */
#include "ui/estimate/DocumentParamsDialog.h"

#include "core/app/DocumentParties.h"
#include "core/catalogue/CatalogueRow.h"
#include "core/common/NumberText.h"
#include "core/estimate/DocumentNameWorks.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsKeys.h"
#include "ui/coefficients/CoefficientPanel.h"
#include "ui/common/ColumnsWidget.h"
#include "ui/common/Prompts.h"
#include "ui/common/VerticalScrollArea.h"
#include "ui/common/WindowFit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

namespace ruvo {

namespace {

// NoInsert keeps typed text out of the drop-down list, so the list holds only what reloadLists
// loads.
QComboBox *editableCombo(QWidget *parent, const char *name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

} // namespace

// Both the registry and the coefficient binding are held by reference, so they must outlive the
// dialog.
DocumentParamsDialog::DocumentParamsDialog(const DocumentParties &registry,
                                           DocumentCoefficients &binding, QWidget *parent)
    : QDialog(parent), m_parties(registry), m_binding(binding)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Параметры документа"));
    setModal(true);

    // Two columns, so that the whole window fits a small screen: the parties
    // and the coefficients on the left, the income and expenses on the right.
    auto *body = new ColumnsWidget(this);
    auto *column = new QVBoxLayout;
    body->addColumn(column);

    // Parties and texts.
    auto *parties = new QFormLayout;
    m_customerBox = editableCombo(body, "ComboBoxZakaz");
    m_objectBox = editableCombo(body, "ComboBoxObject");
    m_contractorBox = editableCombo(body, "ComboBoxPodryad");
    m_nameOfWorksBox = editableCombo(body, "ComboBoxNameWork");
    m_currencyBox = new QComboBox(body);
    m_currencyBox->setObjectName(QStringLiteral("EditValuta"));
    m_currencyBox->addItems(currencyNames());
    auto *customersButton = new QPushButton(QStringLiteral("Заказчики и объекты"), body);
    customersButton->setObjectName(QStringLiteral("btnZakObj"));
    auto *contractorButton = new QPushButton(QStringLiteral("Данные подрядчика"), body);
    contractorButton->setObjectName(QStringLiteral("btnPodryad"));
    auto *nameWorksButton = new QPushButton(QStringLiteral("Редактировать список"), body);
    nameWorksButton->setObjectName(QStringLiteral("btnNameWork"));
    // The field takes the stretch and the button, if any, keeps its own width; a null button
    // leaves the field alone in its row.
    const auto withButton = [body](QWidget *field, QWidget *button) {
        auto *w = new QWidget(body);
        auto *l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(field, 1);
        if (button)
            l->addWidget(button);
        return w;
    };
    parties->addRow(QStringLiteral("Заказчик"), withButton(m_customerBox, customersButton));
    parties->addRow(QStringLiteral("Объект"), m_objectBox);
    parties->addRow(QStringLiteral("Подрядчик"), withButton(m_contractorBox, contractorButton));
    parties->addRow(QStringLiteral("Наименование работ"),
                    withButton(m_nameOfWorksBox, nameWorksButton));
    parties->addRow(QStringLiteral("Денежная единица"), m_currencyBox);
    m_checkedByBox = checkBox("CheckBoxProveril", QStringLiteral("Проверил"));
    m_checkedByEdit = textEdit("EditProveril");
    m_compiledByBox = checkBox("CheckBoxSostavil", QStringLiteral("Составил"));
    m_compiledByEdit = textEdit("EditSostavil");
    parties->addRow(m_checkedByBox, m_checkedByEdit);
    parties->addRow(m_compiledByBox, m_compiledByEdit);
    column->addLayout(parties);

    // Income and expenses.
    auto *money
        = new QGroupBox(QStringLiteral("Шаблон файла Excel \"Руво\" (приход / расход)"), body);
    auto *grid = new QGridLayout(money);
    int row = 0;
    // Captures row by reference: each call fills one grid row, with the optional comment spanning
    // columns 2 and 3, and moves row on by one.
    const auto line = [&](const QString &caption, QWidget *amount, QWidget *comment = nullptr) {
        grid->addWidget(new QLabel(caption, money), row, 0);
        grid->addWidget(amount, row, 1);
        if (comment)
            grid->addWidget(comment, row, 2, 1, 2);
        ++row;
    };
    m_incomeBox = amountBox("EditPrihod");
    m_incomeCommentEdit = textEdit("EditKomPrihod");
    line(QStringLiteral("Приход"), m_incomeBox, m_incomeCommentEdit);
    m_wagesBox = amountBox("EditZarplata");
    m_wagesCommentEdit = textEdit("EditKomZarplata");
    line(QStringLiteral("З/п субподрядчиков"), m_wagesBox, m_wagesCommentEdit);
    m_receiptsBox = amountBox("EditCheki");
    line(QStringLiteral("Материал (чеки)"), m_receiptsBox);
    m_otherCostsBox = amountBox("EditProchii");
    m_otherCommentEdit = textEdit("EditKomPro");
    line(QStringLiteral("Прочии расходы"), m_otherCostsBox, m_otherCommentEdit);
    m_deliveryBox = amountBox("EditDostavka");
    line(QStringLiteral("Транспорт"), m_deliveryBox);
    m_balanceBox = amountBox("EditOstatok");
    m_balanceBox->setReadOnly(true);
    // amountBox sets the range from zero, but the balance is a difference and may be negative, so
    // its floor is lowered.
    m_balanceBox->setMinimum(-1000000000);
    m_balanceOnBox = checkBox("CheckBoxOstatok", QStringLiteral("Вычесть остаток из зарплаты"));
    line(QStringLiteral("Остаток"), m_balanceBox, m_balanceOnBox);
    m_advanceBox = amountBox("EditAvans");
    m_advanceCommentEdit = textEdit("EditKomAva");
    line(QStringLiteral("Аванс"), m_advanceBox, m_advanceCommentEdit);
    m_liftingBox = amountBox("EditPodem");
    m_liftUnitBox = new QComboBox(money);
    m_liftUnitBox->setObjectName(QStringLiteral("ComboBoxTonn"));
    m_liftUnitBox->addItems({QStringLiteral("Тонн"), QStringLiteral("Меш.")});
    // The lifting line takes one row; the three input figures are placed beside it and below it.
    line(QStringLiteral("Подъём материалов"), m_liftingBox);
    m_liftQuantityBox = amountBox("EditPodTonn");
    m_liftPriceBox = amountBox("EditPodCena");
    // The floor count has no decimals.
    m_liftFloorsBox = amountBox("EditPodEtazh", 0);
    // The figures the lifting is computed from, one under another below it.
    auto *lift = new QGridLayout;
    lift->setContentsMargins(0, 0, 0, 0);
    lift->addWidget(m_liftUnitBox, 0, 0);
    int liftRow = 0;
    for (const auto &[caption, box] :
         {std::pair {QStringLiteral("Кол-во"), m_liftQuantityBox},
          std::pair {QStringLiteral("Цена за ед."), m_liftPriceBox},
          std::pair {QStringLiteral("Кол-во этажей"), m_liftFloorsBox}}) {
        lift->addWidget(new QLabel(caption, money), liftRow, 1, Qt::AlignRight);
        lift->addWidget(box, liftRow++, 2);
    }
    lift->setColumnStretch(3, 1);
    // The sub-grid starts on the lifting row (row - 1, since line has already advanced row) and
    // spans three rows, one per figure. Adding 2 skips the rows it covers: a lifting line at row 7
    // leaves row at 8, the block takes rows 7 to 9, and the next line goes on row 10.
    grid->addLayout(lift, row - 1, 2, 3, 2);
    row += 2;
    m_purchasingBox = amountBox("EditZakupka");
    m_purchaseAutoBox = checkBox("CheckBoxCheckBoxZakupkaAuto", QStringLiteral("Включить"));
    m_purchasePercentBox = new QSpinBox(money);
    m_purchasePercentBox->setObjectName(QStringLiteral("SpinEditZakupka"));
    m_purchasePercentBox->setRange(0, 100);
    m_purchasePercentBox->setValue(5);
    m_receiptsLabel = new QLabel(QStringLiteral("0"), money);
    m_receiptsLabel->setObjectName(QStringLiteral("LabelCheki"));
    auto *purchase = new QHBoxLayout;
    purchase->addWidget(m_purchaseAutoBox);
    purchase->addWidget(m_purchasePercentBox);
    purchase->addWidget(new QLabel(QStringLiteral("%     от"), money));
    purchase->addWidget(m_receiptsLabel, 1);
    line(QStringLiteral("Закупка материалов"), m_purchasingBox);
    // Placed on the purchasing row that line has just filled, in the comment columns.
    grid->addLayout(purchase, row - 1, 2, 1, 2);
    m_generalCommentOnBox = checkBox("CheckBoxKomVse",
                                     QStringLiteral("Комментарий, отображаемый после "
                                                    "итоговой суммы \"Всего:\""));
    m_generalCommentEdit = textEdit("EditKomVse");
    grid->addWidget(m_generalCommentOnBox, row++, 0, 1, 4);
    grid->addWidget(m_generalCommentEdit, row++, 0, 1, 4);
    m_totalInWordsBox = checkBox("CheckBoxSummaWord", QStringLiteral("Сумма прописью"));
    m_totalInWordsBox->setChecked(true);
    grid->addWidget(m_totalInWordsBox, row++, 0, 1, 4);
    grid->setColumnStretch(2, 1);
    auto *rightColumn = new QVBoxLayout;
    rightColumn->addWidget(money);
    rightColumn->addStretch();
    body->addColumn(rightColumn);

    // The coefficient panel.
    auto *koef
        = new QGroupBox(QStringLiteral("Шаблон файла Excel \"Руво\" (налоги / скидки)"), body);
    koef->setObjectName(QStringLiteral("LayoutKoef"));
    auto *koefLayout = new QVBoxLayout(koef);
    m_coefficientPanel = new CoefficientPanel(m_binding, CoefficientPanel::Host::Parameters, koef);
    koefLayout->addWidget(m_coefficientPanel);
    auto *editorButton = new QPushButton(QStringLiteral("Редактор коэффициентов"), koef);
    editorButton->setObjectName(QStringLiteral("btnEditorKoef"));
    koefLayout->addWidget(editorButton, 0, Qt::AlignLeft);
    column->addWidget(koef);
    column->addStretch();

    // The body scrolls on a screen too low for it; OK stays in sight.
    auto *scroll = new VerticalScrollArea(this);
    scroll->setContents(body);
    auto *okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("btnOK"));
    okButton->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addWidget(okButton, 0, Qt::AlignRight);

    // Every change made by the user marks the document modified; loading does not.
    for (QComboBox *box : {m_customerBox, m_objectBox, m_contractorBox, m_nameOfWorksBox})
        connect(box, &QComboBox::editTextChanged, this, [this] { userChange(); });
    // activated comes only from a pick in the list, so typing in the field does not start the
    // customer/object matching.
    connect(m_customerBox, &QComboBox::activated, this, &DocumentParamsDialog::customerPicked);
    connect(m_objectBox, &QComboBox::activated, this, &DocumentParamsDialog::objectPicked);
    connect(m_objectBox->lineEdit(), &QLineEdit::editingFinished, this,
            &DocumentParamsDialog::tidyObject);
    connect(m_customerBox, &QComboBox::editTextChanged, this, [this](const QString &t) {
        if (!m_loading)
            emit customerChanged(t);
    });
    connect(m_objectBox, &QComboBox::editTextChanged, this, [this](const QString &t) {
        if (!m_loading)
            emit objectChanged(t);
    });
    connect(m_contractorBox, &QComboBox::editTextChanged, this, [this](const QString &t) {
        if (!m_loading)
            emit contractorChanged(t);
    });
    connect(m_nameOfWorksBox, &QComboBox::editTextChanged, this, [this](const QString &t) {
        if (!m_loading)
            emit nameWorkChanged(t);
    });
    // activated is user-only, so currencyChanged is emitted without checking m_loading.
    connect(m_currencyBox, &QComboBox::activated, this, [this](int i) {
        userChange();
        emit currencyChanged(i);
    });
    connect(m_liftUnitBox, &QComboBox::activated, this, [this] { userChange(); });
    for (QLineEdit *e : {m_checkedByEdit, m_compiledByEdit, m_incomeCommentEdit, m_wagesCommentEdit,
                         m_otherCommentEdit, m_advanceCommentEdit, m_generalCommentEdit})
        connect(e, &QLineEdit::textEdited, this, [this] { userChange(); });
    // The shown flag of each signature line is written to the registry's ini file at once, on
    // every click, apart from the document's own parameters.
    for (const auto &[box, option] : {std::pair {m_checkedByBox, settings::checkedByShown},
                                      std::pair {m_compiledByBox, settings::compiledByShown}}) {
        connect(box, &QCheckBox::clicked, this, [this, option](bool on) {
            userChange();
            runShown(this, [&] {
                IniFile ini(m_parties.iniFile());
                option.write(ini, on);
            });
        });
    }
    connect(m_generalCommentOnBox, &QCheckBox::clicked, this, [this] { userChange(); });
    connect(m_totalInWordsBox, &QCheckBox::clicked, this, [this] { userChange(); });
    // clicked is user-only; switching the balance deduction changes the sums, so a recalculation
    // is asked for.
    connect(m_balanceOnBox, &QCheckBox::clicked, this, [this] {
        userChange();
        emit recalcRequested();
    });
    for (QDoubleSpinBox *b : {m_incomeBox, m_wagesBox, m_otherCostsBox, m_deliveryBox})
        connect(b, &QDoubleSpinBox::valueChanged, this, &DocumentParamsDialog::amountsChanged);
    // The receipts feed the balance and the purchasing percentage, and the label shows the base
    // that percentage is taken from.
    connect(m_receiptsBox, &QDoubleSpinBox::valueChanged, this, [this] {
        m_receiptsLabel->setText(formatGeneral(m_receiptsBox->value()));
        amountsChanged();
        purchasingChanged();
    });
    for (QDoubleSpinBox *b : {m_liftQuantityBox, m_liftPriceBox, m_liftFloorsBox})
        connect(b, &QDoubleSpinBox::valueChanged, this, &DocumentParamsDialog::liftingChanged);
    // liftingChanged and purchasingChanged write their results into these boxes, and that
    // valueChanged is what sends lifting changes on to recalcRequested.
    for (QDoubleSpinBox *b : {m_advanceBox, m_liftingBox, m_purchasingBox}) {
        connect(b, &QDoubleSpinBox::valueChanged, this, [this] {
            userChange();
            if (!m_loading)
                emit recalcRequested();
        });
    }
    connect(m_purchaseAutoBox, &QCheckBox::clicked, this, &DocumentParamsDialog::purchasingChanged);
    connect(m_purchasePercentBox, &QSpinBox::valueChanged, this,
            &DocumentParamsDialog::purchasingChanged);

    connect(okButton, &QPushButton::clicked, this, &DocumentParamsDialog::acceptParams);
    connect(customersButton, &QPushButton::clicked, this,
            &DocumentParamsDialog::customersWindowRequested);
    connect(contractorButton, &QPushButton::clicked, this,
            &DocumentParamsDialog::contractorsWindowRequested);
    connect(editorButton, &QPushButton::clicked, this, &DocumentParamsDialog::editorRequested);
    // The list file is opened in the system's default application only if it exists; the combo is
    // refilled from it the next time reloadLists runs.
    connect(nameWorksButton, &QPushButton::clicked, this, [this] {
        const QString file = m_parties.nameOfWorksFile();
        if (QFileInfo::exists(file))
            QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    });
    // The panel's flag, which says whether the sums must be recalculated, is passed on as it is.
    connect(m_coefficientPanel, &CoefficientPanel::changed, this, [this](bool recalc) {
        userChange();
        emit coefficientsChanged(recalc);
    });
    connect(m_coefficientPanel, &CoefficientPanel::failed, this,
            [this](const QString &m) { Prompts::instance().error(this, m); });
}

// Every amount box shares these settings: the range runs from zero to DocumentParams::amountLimit,
// there are no arrow buttons, and no group separator is shown.
QDoubleSpinBox *DocumentParamsDialog::amountBox(const char *name, int decimals)
{
    auto *b = new QDoubleSpinBox(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setLocale(russianLocale());
    b->setDecimals(decimals);
    b->setRange(0, DocumentParams::amountLimit);
    b->setGroupSeparatorShown(false);
    b->setButtonSymbols(QAbstractSpinBox::NoButtons);
    b->setAlignment(Qt::AlignRight);
    return b;
}

QLineEdit *DocumentParamsDialog::textEdit(const char *name)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QCheckBox *DocumentParamsDialog::checkBox(const char *name, const QString &text)
{
    auto *c = new QCheckBox(text, this);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// Every user-change path goes through here, so nothing is marked modified while setParams or
// reloadLists is filling fields.
void DocumentParamsDialog::userChange()
{
    if (!m_loading)
        emit modified();
}

// Skipped while loading, so the balance shown is the one stored in the parameters; after a user
// edit it is recomputed from the five figures by DocumentAmounts::balance.
void DocumentParamsDialog::amountsChanged()
{
    if (m_loading)
        return;
    DocumentAmounts a;
    a.income = m_incomeBox->value();
    a.wages = m_wagesBox->value();
    a.receipts = m_receiptsBox->value();
    a.other = m_otherCostsBox->value();
    a.transport = m_deliveryBox->value();
    m_balanceBox->setValue(a.balance()); // CalcOstatok
    userChange();
    emit recalcRequested();
}

// The current lifting amount is passed in with the quantity, price and floors, and the box takes
// whatever DocumentRules::lifting returns, so the rule decides when a typed amount survives.
void DocumentParamsDialog::liftingChanged()
{
    if (m_loading)
        return;
    userChange();
    m_liftingBox->setValue(DocumentRules::lifting(m_liftQuantityBox->value(),
                                                  m_liftPriceBox->value(), m_liftFloorsBox->value(),
                                                  m_liftingBox->value()));
}

// Like lifting, the current amount goes in with the receipts, percentage and auto flag, and
// DocumentRules::purchasing decides the result; this function then asks for a recalculation
// itself.
void DocumentParamsDialog::purchasingChanged()
{
    if (m_loading)
        return;
    userChange();
    m_purchasingBox->setValue(
        DocumentRules::purchasing(m_receiptsBox->value(), m_purchasePercentBox->value(),
                                  m_purchaseAutoBox->isChecked(), m_purchasingBox->value()));
    emit recalcRequested();
}

// The captions of the two signature checkboxes depend on the document kind.
void DocumentParamsDialog::setKind(DocumentKind kind)
{
    m_checkedByBox->setText(EstimateTotals::checkedByCaption(kind));
    m_compiledByBox->setText(EstimateTotals::compiledByCaption(kind));
}

void DocumentParamsDialog::setParams(const DocumentParams &p)
{
    // The flag stays set for every assignment below, so the valueChanged and editTextChanged
    // handlers return early. Balance, lifting and purchasing therefore show the stored values
    // rather than recomputed ones.
    m_loading = true;
    m_customerBox->setEditText(p.customer);
    m_objectBox->setEditText(p.object);
    m_contractorBox->setEditText(p.contractor);
    m_nameOfWorksBox->setEditText(p.nameOfWorks);
    m_currencyBox->setCurrentIndex(p.currency);
    m_checkedByEdit->setText(p.checkedBy);
    m_compiledByEdit->setText(p.compiledBy);
    m_checkedByBox->setChecked(p.checkedByOn);
    m_compiledByBox->setChecked(p.compiledByOn);
    m_incomeBox->setValue(p.income);
    m_incomeCommentEdit->setText(p.incomeComment);
    m_wagesBox->setValue(p.wages);
    m_wagesCommentEdit->setText(p.wagesComment);
    m_receiptsBox->setValue(p.receipts);
    m_receiptsLabel->setText(formatGeneral(p.receipts));
    m_otherCostsBox->setValue(p.otherCosts);
    m_otherCommentEdit->setText(p.otherComment);
    m_deliveryBox->setValue(p.delivery);
    m_balanceBox->setValue(p.balance);
    m_balanceOnBox->setChecked(p.balanceOn);
    m_advanceBox->setValue(p.advance);
    m_advanceCommentEdit->setText(p.advanceComment);
    m_liftingBox->setValue(p.liftingAmount);
    m_liftQuantityBox->setValue(p.liftQuantity);
    m_liftPriceBox->setValue(p.liftPrice);
    m_liftFloorsBox->setValue(p.liftFloors);
    m_liftUnitBox->setCurrentIndex(p.liftUnit);
    m_purchasingBox->setValue(p.purchasingAmount);
    m_purchasePercentBox->setValue(p.purchasePercent);
    m_purchaseAutoBox->setChecked(p.purchaseAuto);
    m_generalCommentEdit->setText(p.generalComment);
    m_generalCommentOnBox->setChecked(p.generalCommentOn);
    m_totalInWordsBox->setChecked(p.totalInWords);
    setKind(p.kind);
    m_loading = false;
}

// p is taken by value and only the fields this dialog edits are overwritten; everything else comes
// back as it was passed in.
DocumentParams DocumentParamsDialog::params(DocumentParams p) const
{
    p.customer = m_customerBox->currentText();
    p.object = m_objectBox->currentText();
    p.contractor = m_contractorBox->currentText();
    p.nameOfWorks = m_nameOfWorksBox->currentText();
    p.currency = m_currencyBox->currentIndex();
    p.checkedBy = m_checkedByEdit->text();
    p.compiledBy = m_compiledByEdit->text();
    p.checkedByOn = m_checkedByBox->isChecked();
    p.compiledByOn = m_compiledByBox->isChecked();
    p.income = m_incomeBox->value();
    p.incomeComment = m_incomeCommentEdit->text();
    p.wages = m_wagesBox->value();
    p.wagesComment = m_wagesCommentEdit->text();
    p.receipts = m_receiptsBox->value();
    p.otherCosts = m_otherCostsBox->value();
    p.otherComment = m_otherCommentEdit->text();
    p.delivery = m_deliveryBox->value();
    p.balance = m_balanceBox->value();
    p.balanceOn = m_balanceOnBox->isChecked();
    p.advance = m_advanceBox->value();
    p.advanceComment = m_advanceCommentEdit->text();
    p.liftingAmount = m_liftingBox->value();
    p.liftQuantity = m_liftQuantityBox->value();
    p.liftPrice = m_liftPriceBox->value();
    p.liftFloors = m_liftFloorsBox->value();
    p.liftUnit = m_liftUnitBox->currentIndex();
    p.purchasingAmount = m_purchasingBox->value();
    p.purchasePercent = m_purchasePercentBox->value();
    p.purchaseAuto = m_purchaseAutoBox->isChecked();
    p.generalComment = m_generalCommentEdit->text();
    p.generalCommentOn = m_generalCommentOnBox->isChecked();
    p.totalInWords = m_totalInWordsBox->isChecked();
    return p;
}

void DocumentParamsDialog::reloadLists()
{
    m_loading = true;
    // clear() would also wipe the typed text, so the current text is saved and put back after the
    // items are replaced.
    const auto fill = [](QComboBox *box, const QStringList &items) {
        const QString text = box->currentText();
        box->clear();
        box->addItems(items);
        box->setEditText(text);
    };
    // The three party lists come from the registry inside runShown; the name-of-works list is read
    // from its file outside it.
    runShown(this, [&] {
        const DocumentParties::Names names = m_parties.names();
        fill(m_customerBox, names.customers);
        fill(m_objectBox, names.objects);
        fill(m_contractorBox, names.contractors);
    });
    fill(m_nameOfWorksBox, DocumentNameWorks::load(m_parties.nameOfWorksFile()));
    m_loading = false;
}

// The lists and the coefficient panel are refreshed on every show, so names added elsewhere since
// the last show appear; then the window is fitted and focus goes to the customer.
void DocumentParamsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    reloadLists();
    m_coefficientPanel->refresh();
    fitWindowToContents(this);
    m_customerBox->setFocus();
}

// A text found in the list is selected as an item; otherwise it is only put into the edit field.
void DocumentParamsDialog::selectText(QComboBox *box, const QString &text)
{
    const int i = box->findText(text);
    if (i >= 0)
        box->setCurrentIndex(i);
    else
        box->setEditText(text);
}

// Picking a customer selects its first object. A customer with no object leaves the object field
// as it is, while an object missing from the list clears the field after a message.
void DocumentParamsDialog::customerPicked()
{
    userChange();
    runShown(this, [this] {
        const QString object = m_parties.firstObjectOf(m_customerBox->currentText());
        if (object.isEmpty())
            return;
        if (m_objectBox->findText(object) < 0) {
            Prompts::instance().inform(this, QStringLiteral("Объект не найден"));
            m_objectBox->setEditText(QString());
            return;
        }
        selectText(m_objectBox, object);
    });
}

// The reverse of customerPicked: an empty or unlisted customer for the chosen object clears the
// customer field after a warning.
void DocumentParamsDialog::objectPicked()
{
    userChange();
    runShown(this, [this] {
        const QString customer = m_parties.customerOfObject(m_objectBox->currentText());
        if (customer.isEmpty() || m_customerBox->findText(customer) < 0) {
            Prompts::instance().warn(this, QStringLiteral("Заказчик не найден"));
            m_customerBox->setEditText(QString());
            return;
        }
        selectText(m_customerBox, customer);
    });
}

void DocumentParamsDialog::tidyObject()
{
    const QString tidy = DocumentRules::tidyObjectText(m_objectBox->currentText());
    // Set only when tidying changed something, so an unchanged field emits no editTextChanged and
    // is not marked modified.
    if (tidy != m_objectBox->currentText())
        m_objectBox->setEditText(tidy);
}

void DocumentParamsDialog::acceptParams()
{
    // Tidied first, so the object registered and returned is the tidied text.
    tidyObject();
    // Started from a default DocumentParams, since only the party names and the name of works are
    // used here.
    const DocumentParams p = params(DocumentParams());
    runShown(this, [&] {
        const PartyRegistrationResult r
            = m_parties.registerTyped(p.customer, p.object, p.contractor);
        // Lists are reloaded and partiesRegistered is emitted only when at least one name was new.
        if (r.anyAdded()) {
            reloadLists();
            emit partiesRegistered(r);
        }
    });
    QStringList names = DocumentNameWorks::load(m_parties.nameOfWorksFile());
    if (DocumentNameWorks::add(names, p.nameOfWorks)) {
        QString error;
        // A failed save shows the error, but the dialog still accepts.
        if (!DocumentNameWorks::save(m_parties.nameOfWorksFile(), names, &error))
            Prompts::instance().error(this, error);
        else
            reloadLists();
    }
    // A number is asked for only when both customer and object are non-blank after trimming.
    if (!p.customer.trimmed().isEmpty() && !p.object.trimmed().isEmpty())
        emit numberWanted();
    emit recalcRequested();
    accept();
}

} // namespace ruvo
