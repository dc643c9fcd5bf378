#include "ui/estimate/DocumentParamsDialog.h"

#include "core/catalogue/CatalogueRow.h"
#include "core/common/NumberText.h"
#include "core/data/IniFile.h"
#include "core/data/Databases.h"
#include "core/data/SettingsKeys.h"
#include "core/estimate/DocumentNameWorks.h"
#include "ui/coefficients/CoefficientPanel.h"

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
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

namespace ruvo {

namespace {

QComboBox *editableCombo(QWidget *parent, const char *name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

QString nameWorkFile(const Databases &module)
{
    return module.paths().file(QStringLiteral("Sp/namework.txt"));
}

} // namespace

DocumentParamsDialog::DocumentParamsDialog(Databases &module, DocumentCoefficients &binding, QWidget *parent)
    : QDialog(parent), m_module(module), m_binding(binding)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Параметры документа"));
    setModal(true);
    warn = [this](const QString &text) {
        QMessageBox::warning(this, QStringLiteral("Руво-Смета"), text, QMessageBox::Yes);
    };
    inform = [this](const QString &text) {
        QMessageBox::information(this, QStringLiteral("Руво-Смета"), text, QMessageBox::Yes);
    };
    showError = [this](const QString &text) {
        QMessageBox::critical(this, QStringLiteral("Руво-Смета"), text, QMessageBox::Yes);
    };

    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);

    // Parties and texts.
    auto *parties = new QFormLayout;
    ComboBoxZakaz = editableCombo(body, "ComboBoxZakaz");
    ComboBoxObject = editableCombo(body, "ComboBoxObject");
    ComboBoxPodryad = editableCombo(body, "ComboBoxPodryad");
    ComboBoxNameWork = editableCombo(body, "ComboBoxNameWork");
    EditValuta = new QComboBox(body);
    EditValuta->setObjectName(QStringLiteral("EditValuta"));
    EditValuta->addItems(currencyNames());
    auto *btnZakObj = new QPushButton(QStringLiteral("Заказчики и объекты"), body);
    btnZakObj->setObjectName(QStringLiteral("btnZakObj"));
    auto *btnPodryad = new QPushButton(QStringLiteral("Данные подрядчика"), body);
    btnPodryad->setObjectName(QStringLiteral("btnPodryad"));
    auto *btnNameWork = new QPushButton(QStringLiteral("Редактировать список"), body);
    btnNameWork->setObjectName(QStringLiteral("btnNameWork"));
    const auto withButton = [body](QWidget *field, QWidget *button) {
        auto *w = new QWidget(body);
        auto *l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(field, 1);
        if (button)
            l->addWidget(button);
        return w;
    };
    parties->addRow(QStringLiteral("Заказчик"), withButton(ComboBoxZakaz, btnZakObj));
    parties->addRow(QStringLiteral("Объект"), ComboBoxObject);
    parties->addRow(QStringLiteral("Подрядчик"), withButton(ComboBoxPodryad, btnPodryad));
    parties->addRow(QStringLiteral("Наименование работ"),
                    withButton(ComboBoxNameWork, btnNameWork));
    parties->addRow(QStringLiteral("Денежная единица"), EditValuta);
    CheckBoxProveril = checkBox("CheckBoxProveril", QStringLiteral("Проверил"));
    EditProveril = textEdit("EditProveril");
    CheckBoxSostavil = checkBox("CheckBoxSostavil", QStringLiteral("Составил"));
    EditSostavil = textEdit("EditSostavil");
    parties->addRow(CheckBoxProveril, EditProveril);
    parties->addRow(CheckBoxSostavil, EditSostavil);
    column->addLayout(parties);

    // Income and expenses.
    auto *money
        = new QGroupBox(QStringLiteral("Шаблон файла Excel \"Руво\" (приход / расход)"), body);
    auto *grid = new QGridLayout(money);
    int row = 0;
    const auto line = [&](const QString &caption, QWidget *amount, QWidget *comment = nullptr) {
        grid->addWidget(new QLabel(caption, money), row, 0);
        grid->addWidget(amount, row, 1);
        if (comment)
            grid->addWidget(comment, row, 2, 1, 2);
        ++row;
    };
    EditPrihod = amountBox("EditPrihod");
    EditKomPrihod = textEdit("EditKomPrihod");
    line(QStringLiteral("Приход"), EditPrihod, EditKomPrihod);
    EditZarplata = amountBox("EditZarplata");
    EditKomZarplata = textEdit("EditKomZarplata");
    line(QStringLiteral("З/п субподрядчиков"), EditZarplata, EditKomZarplata);
    EditCheki = amountBox("EditCheki");
    line(QStringLiteral("Материал (чеки)"), EditCheki);
    EditProchii = amountBox("EditProchii");
    EditKomPro = textEdit("EditKomPro");
    line(QStringLiteral("Прочии расходы"), EditProchii, EditKomPro);
    EditDostavka = amountBox("EditDostavka");
    line(QStringLiteral("Транспорт"), EditDostavka);
    EditOstatok = amountBox("EditOstatok");
    EditOstatok->setReadOnly(true);
    EditOstatok->setMinimum(-1000000000);
    CheckBoxOstatok = checkBox("CheckBoxOstatok", QStringLiteral("Вычесть остаток из зарплаты"));
    line(QStringLiteral("Остаток"), EditOstatok, CheckBoxOstatok);
    EditAvans = amountBox("EditAvans");
    EditKomAva = textEdit("EditKomAva");
    line(QStringLiteral("Аванс"), EditAvans, EditKomAva);
    EditPodem = amountBox("EditPodem");
    line(QStringLiteral("Подъём материалов"), EditPodem);
    ComboBoxTonn = new QComboBox(money);
    ComboBoxTonn->setObjectName(QStringLiteral("ComboBoxTonn"));
    ComboBoxTonn->addItems({QStringLiteral("Тонн"), QStringLiteral("Меш.")});
    EditPodTonn = amountBox("EditPodTonn");
    EditPodCena = amountBox("EditPodCena");
    EditPodEtazh = amountBox("EditPodEtazh", 0);
    auto *lift = new QHBoxLayout;
    lift->addWidget(ComboBoxTonn);
    for (const auto &[caption, box] : {std::pair {QStringLiteral("Кол-во"), EditPodTonn},
                                       std::pair {QStringLiteral("Цена за ед."), EditPodCena},
                                       std::pair {QStringLiteral("Кол-во этажей"), EditPodEtazh}}) {
        lift->addWidget(new QLabel(caption, money));
        lift->addWidget(box);
    }
    grid->addLayout(lift, row++, 1, 1, 3);
    EditZakupka = amountBox("EditZakupka");
    CheckBoxCheckBoxZakupkaAuto
        = checkBox("CheckBoxCheckBoxZakupkaAuto", QStringLiteral("Включить"));
    SpinEditZakupka = new QSpinBox(money);
    SpinEditZakupka->setObjectName(QStringLiteral("SpinEditZakupka"));
    SpinEditZakupka->setRange(0, 100);
    SpinEditZakupka->setValue(5);
    LabelCheki = new QLabel(QStringLiteral("0"), money);
    LabelCheki->setObjectName(QStringLiteral("LabelCheki"));
    auto *purchase = new QHBoxLayout;
    purchase->addWidget(CheckBoxCheckBoxZakupkaAuto);
    purchase->addWidget(SpinEditZakupka);
    purchase->addWidget(new QLabel(QStringLiteral("%     от"), money));
    purchase->addWidget(LabelCheki, 1);
    line(QStringLiteral("Закупка материалов"), EditZakupka);
    grid->addLayout(purchase, row - 1, 2, 1, 2);
    CheckBoxKomVse = checkBox("CheckBoxKomVse",
                              QStringLiteral("Комментарий, отображаемый после "
                                             "итоговой суммы \"Всего:\""));
    EditKomVse = textEdit("EditKomVse");
    grid->addWidget(CheckBoxKomVse, row++, 0, 1, 4);
    grid->addWidget(EditKomVse, row++, 0, 1, 4);
    column->addWidget(money);

    // The coefficient panel.
    auto *koef
        = new QGroupBox(QStringLiteral("Шаблон файла Excel \"Руво\" (налоги / скидки)"), body);
    koef->setObjectName(QStringLiteral("LayoutKoef"));
    auto *koefLayout = new QVBoxLayout(koef);
    m_koef = new CoefficientPanel(m_binding, CoefficientPanel::Host::Parameters, koef);
    koefLayout->addWidget(m_koef);
    auto *btnEditor = new QPushButton(QStringLiteral("Редактор коэффициентов"), koef);
    btnEditor->setObjectName(QStringLiteral("btnEditorKoef"));
    koefLayout->addWidget(btnEditor, 0, Qt::AlignLeft);
    column->addWidget(koef);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setWidget(body);
    auto *btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addWidget(btnOK, 0, Qt::AlignRight);
    resize(760, 705);

    // Every change made by the user marks the document modified; loading does not.
    for (QComboBox *box : {ComboBoxZakaz, ComboBoxObject, ComboBoxPodryad, ComboBoxNameWork})
        connect(box, &QComboBox::editTextChanged, this, [this] { userChange(); });
    connect(ComboBoxZakaz, &QComboBox::activated, this, &DocumentParamsDialog::ComboBoxZakazClosePopup);
    connect(ComboBoxObject, &QComboBox::activated, this, &DocumentParamsDialog::ComboBoxObjectClosePopup);
    connect(ComboBoxObject->lineEdit(), &QLineEdit::editingFinished, this,
            &DocumentParamsDialog::ComboBoxObjectExit);
    connect(ComboBoxZakaz, &QComboBox::editTextChanged, this, [this](const QString &t) {
        if (!m_loading)
            emit customerChanged(t);
    });
    connect(ComboBoxObject, &QComboBox::editTextChanged, this, [this](const QString &t) {
        if (!m_loading)
            emit objectChanged(t);
    });
    connect(ComboBoxPodryad, &QComboBox::editTextChanged, this, [this](const QString &t) {
        if (!m_loading)
            emit contractorChanged(t);
    });
    connect(ComboBoxNameWork, &QComboBox::editTextChanged, this, [this](const QString &t) {
        if (!m_loading)
            emit nameWorkChanged(t);
    });
    connect(EditValuta, &QComboBox::activated, this, [this](int i) {
        userChange();
        emit currencyChanged(i);
    });
    connect(ComboBoxTonn, &QComboBox::activated, this, [this] { userChange(); });
    for (QLineEdit *e : {EditProveril, EditSostavil, EditKomPrihod, EditKomZarplata, EditKomPro,
                         EditKomAva, EditKomVse})
        connect(e, &QLineEdit::textEdited, this, [this] { userChange(); });
    for (const auto &[box, option] : {std::pair {CheckBoxProveril, settings::checkedByShown},
                                      std::pair {CheckBoxSostavil, settings::compiledByShown}}) {
        connect(box, &QCheckBox::clicked, this, [this, option](bool on) {
            userChange();
            IniFile ini(m_module.paths().iniFile());
            option.write(ini, on);
        });
    }
    connect(CheckBoxKomVse, &QCheckBox::clicked, this, [this] { userChange(); });
    connect(CheckBoxOstatok, &QCheckBox::clicked, this, [this] {
        userChange();
        emit recalcRequested();
    });
    for (QDoubleSpinBox *b : {EditPrihod, EditZarplata, EditProchii, EditDostavka})
        connect(b, &QDoubleSpinBox::valueChanged, this, &DocumentParamsDialog::amountsChanged);
    connect(EditCheki, &QDoubleSpinBox::valueChanged, this, [this] {
        LabelCheki->setText(formatGeneral(EditCheki->value()));
        amountsChanged();
        purchasingChanged();
    });
    for (QDoubleSpinBox *b : {EditPodTonn, EditPodCena, EditPodEtazh})
        connect(b, &QDoubleSpinBox::valueChanged, this, &DocumentParamsDialog::liftingChanged);
    for (QDoubleSpinBox *b : {EditAvans, EditPodem, EditZakupka}) {
        connect(b, &QDoubleSpinBox::valueChanged, this, [this] {
            userChange();
            if (!m_loading)
                emit recalcRequested();
        });
    }
    connect(CheckBoxCheckBoxZakupkaAuto, &QCheckBox::clicked, this, &DocumentParamsDialog::purchasingChanged);
    connect(SpinEditZakupka, &QSpinBox::valueChanged, this, &DocumentParamsDialog::purchasingChanged);

    connect(btnOK, &QPushButton::clicked, this, &DocumentParamsDialog::btnOKClick);
    connect(btnZakObj, &QPushButton::clicked, this, &DocumentParamsDialog::customersWindowRequested);
    connect(btnPodryad, &QPushButton::clicked, this, &DocumentParamsDialog::contractorsWindowRequested);
    connect(btnEditor, &QPushButton::clicked, this, &DocumentParamsDialog::editorRequested);
    connect(btnNameWork, &QPushButton::clicked, this, [this] {
        const QString file = nameWorkFile(m_module);
        if (QFileInfo::exists(file))
            QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    });
    connect(m_koef, &CoefficientPanel::changed, this, [this](bool recalc) {
        userChange();
        emit coefficientsChanged(recalc);
    });
    connect(m_koef, &CoefficientPanel::failed, this, [this](const QString &m) { showError(m); });
}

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

void DocumentParamsDialog::userChange()
{
    if (!m_loading)
        emit modified();
}

void DocumentParamsDialog::amountsChanged()
{
    if (m_loading)
        return;
    DocumentAmounts a;
    a.income = EditPrihod->value();
    a.wages = EditZarplata->value();
    a.receipts = EditCheki->value();
    a.other = EditProchii->value();
    a.transport = EditDostavka->value();
    EditOstatok->setValue(a.balance()); // CalcOstatok
    userChange();
    emit recalcRequested();
}

void DocumentParamsDialog::liftingChanged()
{
    if (m_loading)
        return;
    userChange();
    EditPodem->setValue(DocumentRules::lifting(EditPodTonn->value(), EditPodCena->value(),
                                               EditPodEtazh->value(), EditPodem->value()));
}

void DocumentParamsDialog::purchasingChanged()
{
    if (m_loading)
        return;
    userChange();
    EditZakupka->setValue(DocumentRules::purchasing(EditCheki->value(), SpinEditZakupka->value(),
                                                    CheckBoxCheckBoxZakupkaAuto->isChecked(),
                                                    EditZakupka->value()));
    emit recalcRequested();
}

void DocumentParamsDialog::setKind(DocumentKind kind)
{
    CheckBoxProveril->setText(EstimateTotals::checkedByCaption(kind));
    CheckBoxSostavil->setText(EstimateTotals::compiledByCaption(kind));
}

void DocumentParamsDialog::setParams(const DocumentParams &p)
{
    m_loading = true;
    ComboBoxZakaz->setEditText(p.customer);
    ComboBoxObject->setEditText(p.object);
    ComboBoxPodryad->setEditText(p.contractor);
    ComboBoxNameWork->setEditText(p.nameOfWorks);
    EditValuta->setCurrentIndex(p.currency);
    EditProveril->setText(p.checkedBy);
    EditSostavil->setText(p.compiledBy);
    CheckBoxProveril->setChecked(p.checkedByOn);
    CheckBoxSostavil->setChecked(p.compiledByOn);
    EditPrihod->setValue(p.income);
    EditKomPrihod->setText(p.incomeComment);
    EditZarplata->setValue(p.wages);
    EditKomZarplata->setText(p.wagesComment);
    EditCheki->setValue(p.receipts);
    LabelCheki->setText(formatGeneral(p.receipts));
    EditProchii->setValue(p.otherCosts);
    EditKomPro->setText(p.otherComment);
    EditDostavka->setValue(p.delivery);
    EditOstatok->setValue(p.balance);
    CheckBoxOstatok->setChecked(p.balanceOn);
    EditAvans->setValue(p.advance);
    EditKomAva->setText(p.advanceComment);
    EditPodem->setValue(p.liftingAmount);
    EditPodTonn->setValue(p.liftQuantity);
    EditPodCena->setValue(p.liftPrice);
    EditPodEtazh->setValue(p.liftFloors);
    ComboBoxTonn->setCurrentIndex(p.liftUnit);
    EditZakupka->setValue(p.purchasingAmount);
    SpinEditZakupka->setValue(p.purchasePercent);
    CheckBoxCheckBoxZakupkaAuto->setChecked(p.purchaseAuto);
    EditKomVse->setText(p.generalComment);
    CheckBoxKomVse->setChecked(p.generalCommentOn);
    setKind(p.documentKind());
    m_loading = false;
}

DocumentParams DocumentParamsDialog::params(DocumentParams p) const
{
    p.customer = ComboBoxZakaz->currentText();
    p.object = ComboBoxObject->currentText();
    p.contractor = ComboBoxPodryad->currentText();
    p.nameOfWorks = ComboBoxNameWork->currentText();
    p.currency = EditValuta->currentIndex();
    p.checkedBy = EditProveril->text();
    p.compiledBy = EditSostavil->text();
    p.checkedByOn = CheckBoxProveril->isChecked();
    p.compiledByOn = CheckBoxSostavil->isChecked();
    p.income = EditPrihod->value();
    p.incomeComment = EditKomPrihod->text();
    p.wages = EditZarplata->value();
    p.wagesComment = EditKomZarplata->text();
    p.receipts = EditCheki->value();
    p.otherCosts = EditProchii->value();
    p.otherComment = EditKomPro->text();
    p.delivery = EditDostavka->value();
    p.balance = EditOstatok->value();
    p.balanceOn = CheckBoxOstatok->isChecked();
    p.advance = EditAvans->value();
    p.advanceComment = EditKomAva->text();
    p.liftingAmount = EditPodem->value();
    p.liftQuantity = EditPodTonn->value();
    p.liftPrice = EditPodCena->value();
    p.liftFloors = EditPodEtazh->value();
    p.liftUnit = ComboBoxTonn->currentIndex();
    p.purchasingAmount = EditZakupka->value();
    p.purchasePercent = SpinEditZakupka->value();
    p.purchaseAuto = CheckBoxCheckBoxZakupkaAuto->isChecked();
    p.generalComment = EditKomVse->text();
    p.generalCommentOn = CheckBoxKomVse->isChecked();
    return p;
}

void DocumentParamsDialog::reloadLists()
{
    m_loading = true;
    const auto fill = [](QComboBox *box, const QStringList &items) {
        const QString text = box->currentText();
        box->clear();
        box->addItems(items);
        box->setEditText(text);
    };
    try {
        SqliteDatabase &people = m_module.parties().db();
        fill(ComboBoxZakaz, PartyRegistration::customerNames(people));
        fill(ComboBoxObject, PartyRegistration::objectNames(people));
        fill(ComboBoxPodryad, PartyRegistration::contractorNames(people));
    } catch (const Error &e) {
        m_loading = false;
        showError(e.message());
    }
    fill(ComboBoxNameWork, DocumentNameWorks::load(nameWorkFile(m_module)));
    m_loading = false;
}

void DocumentParamsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    reloadLists();
    m_koef->refresh();
    ComboBoxZakaz->setFocus();
}

void DocumentParamsDialog::selectText(QComboBox *box, const QString &text)
{
    const int i = box->findText(text);
    if (i >= 0)
        box->setCurrentIndex(i);
    else
        box->setEditText(text);
}

void DocumentParamsDialog::ComboBoxZakazClosePopup()
{
    userChange();
    try {
        const QString object = PartyRegistration::firstObjectOf(m_module.parties().db(),
                                                                ComboBoxZakaz->currentText());
        if (object.isEmpty())
            return;
        if (ComboBoxObject->findText(object) < 0) {
            inform(QStringLiteral("Объект не найден"));
            ComboBoxObject->setEditText(QString());
            return;
        }
        selectText(ComboBoxObject, object);
    } catch (const Error &e) {
        showError(e.message());
    }
}

void DocumentParamsDialog::ComboBoxObjectClosePopup()
{
    userChange();
    try {
        const QString customer = PartyRegistration::customerOfObject(
            m_module.parties().db(), ComboBoxObject->currentText());
        if (customer.isEmpty() || ComboBoxZakaz->findText(customer) < 0) {
            warn(QStringLiteral("Заказчик не найден"));
            ComboBoxZakaz->setEditText(QString());
            return;
        }
        selectText(ComboBoxZakaz, customer);
    } catch (const Error &e) {
        showError(e.message());
    }
}

void DocumentParamsDialog::ComboBoxObjectExit()
{
    const QString tidy = DocumentRules::tidyObjectText(ComboBoxObject->currentText());
    if (tidy != ComboBoxObject->currentText())
        ComboBoxObject->setEditText(tidy);
}

void DocumentParamsDialog::btnOKClick()
{
    ComboBoxObjectExit();
    const DocumentParams p = params(DocumentParams());
    try {
        const PartyRegistrationResult r = PartyRegistration::registerParties(
            m_module.parties().db(), m_module.cashBook().db(), p.customer, p.object,
            p.contractor);
        if (r.anyAdded()) {
            reloadLists();
            emit partiesRegistered(r);
        }
    } catch (const Error &e) {
        showError(e.message());
    }
    QStringList names = DocumentNameWorks::load(nameWorkFile(m_module));
    if (DocumentNameWorks::add(names, p.nameOfWorks)) {
        QString error;
        if (!DocumentNameWorks::save(nameWorkFile(m_module), names, &error))
            showError(error);
        else
            reloadLists();
    }
    if (!p.customer.trimmed().isEmpty() && !p.object.trimmed().isEmpty())
        emit numberWanted();
    emit recalcRequested();
    accept();
}

} // namespace ruvo
