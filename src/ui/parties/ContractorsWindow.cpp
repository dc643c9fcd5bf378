#include "ui/parties/ContractorsWindow.h"

#include "core/data/Databases.h"
#include "core/data/IniFile.h"
#include "core/data/SettingsKeys.h"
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

namespace {

QLineEdit *edit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QPlainTextEdit *memo(QWidget *parent, const char *name, int lines)
{
    auto *e = new QPlainTextEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setTabChangesFocus(true);
    e->setFixedHeight(e->fontMetrics().lineSpacing() * lines + 12);
    return e;
}

} // namespace

ContractorsWindow::ContractorsWindow(Databases &databases, QWidget *parent)
    : QDialog(parent), m_databases(databases)
{
    setObjectName(QStringLiteral("TPodryadList"));
    setWindowTitle(QStringLiteral("Данные подрядчика"));
    buildWindow();
    loadSettings();
}

void ContractorsWindow::buildWindow()
{
    auto *outer = new QVBoxLayout(this);
    auto *tools = new QToolBar(this);
    QAction *del = tools->addAction(QStringLiteral("Удалить подрядчика"));
    del->setObjectName(QStringLiteral("ToolDelRow"));
    QAction *invoice = tools->addAction(QStringLiteral("Выписать счёт"));
    invoice->setObjectName(QStringLiteral("ToolAccount"));
    invoice->setEnabled(false);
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
    m_shortName = edit(this, "Edit2");
    m_longName = edit(this, "Edit3");
    m_phone = edit(this, "Edit4");
    m_fax = edit(this, "Edit16");
    m_address = memo(this, "Edit7", 3);
    auto *shortLabel = new QLabel(QStringLiteral("*Имя для сметы"));
    QFont bold = shortLabel->font();
    bold.setBold(true);
    shortLabel->setFont(bold);
    int row = 0;
    for (const auto &[label, field] :
         {std::pair<QWidget *, QWidget *> {shortLabel, m_shortName},
          {new QLabel(QStringLiteral("Имя для договора/счёта")), m_longName},
          {new QLabel(QStringLiteral("Номер телефона")), m_phone},
          {new QLabel(QStringLiteral("Факс")), m_fax},
          {new QLabel(QStringLiteral("Адрес")), m_address}}) {
        form->addWidget(label, row, 0, Qt::AlignTop);
        form->addWidget(field, row++, 1);
    }
    m_boss = edit(this, "Edit10");
    m_chiefAccountant = edit(this, "Edit11");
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
    const struct
    {
        Part *part;
        const char *box;
        const char *edit;
        const char16_t *label;
    } requisites[] = {{&m_inn, "CheckBoxINN", "Edit8", u"ИНН"},
                      {&m_ogrn, "CheckBoxOGRN", "Edit17", u"ОГРН"},
                      {&m_kpp, "CheckBoxKPP", "Edit9", u"КПП"},
                      {&m_bank, "CheckBoxBank", "Edit13", u"Банк"},
                      {&m_account, "CheckBoxAccount", "Edit12", u"Расчетный счет"},
                      {&m_corrAccount, "CheckBoxKorAccount", "Edit15", u"Корр. счет"},
                      {&m_bik, "CheckBoxBIK", "Edit14", u"БИК"},
                      {&m_certificate, "CheckBoxCertificate", "Edit5", u"Номер свидетельства"}};
    row = 0;
    for (const auto &r : requisites) {
        r.part->box = new QCheckBox(QString::fromUtf16(r.label));
        r.part->box->setObjectName(QString::fromLatin1(r.box));
        r.part->edit = edit(this, r.edit);
        grid->addWidget(r.part->box, row, 0);
        grid->addWidget(r.part->edit, row++, 1);
    }
    m_passportBox = new QCheckBox(QStringLiteral("Паспортные данные"));
    m_passportBox->setObjectName(QStringLiteral("CheckBoxPasport"));
    m_passport = memo(this, "Edit6", 2);
    grid->addWidget(m_passportBox, row, 0, Qt::AlignTop);
    grid->addWidget(m_passport, row++, 1);
    right->addWidget(reqBox);
    right->addWidget(new QLabel(QStringLiteral("Юридические данные")));
    m_legalLine = memo(this, "Memo1", 3);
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

    connect(del, &QAction::triggered, this, &ContractorsWindow::deleteContractor);
    connect(add, &QAction::triggered, this, &ContractorsWindow::addContractor);
    connect(clear, &QAction::triggered, this, &ContractorsWindow::deleteAll);
    connect(m_previous, &QPushButton::clicked, this, &ContractorsWindow::stepPrevious);
    connect(m_next, &QPushButton::clicked, this, &ContractorsWindow::stepNext);
    connect(writeLegal, &QPushButton::clicked, this, &ContractorsWindow::composeLegalLine);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    const std::pair<QCheckBox *, SettingOption<bool>> keyed[] = {
        {m_inn.box, settings::contractorLegal.taxNumber},
        {m_ogrn.box, settings::contractorLegal.registrationNumber},
        {m_bank.box, settings::contractorLegal.bank},
        {m_account.box, settings::contractorLegal.account},
        {m_corrAccount.box, settings::contractorLegal.correspondentAccount},
        {m_bik.box, settings::contractorLegal.bankCode},
        {m_kpp.box, settings::contractorLegal.reasonCode},
        {m_certificate.box, settings::contractorLegal.certificate},
        {m_passportBox, settings::contractorLegal.passport},
        {m_addLegalToName, settings::contractorLegal.legalData}};
    for (const auto &[box, option] : keyed) {
        connect(box, &QCheckBox::clicked, this, [this, option](bool on) {
            try {
                IniFile ini(m_databases.paths().iniFile());
                option.write(ini, on);
            } catch (const Error &e) {
                showOutcome(this, Outcome::fromError(e));
            }
            emit settingsChanged();
        });
    }
}

void ContractorsWindow::loadSettings()
{
    try {
        IniFile ini(m_databases.paths().iniFile());
        const std::pair<QCheckBox *, SettingOption<bool>> keyed[] = {
            {m_inn.box, settings::contractorLegal.taxNumber},
            {m_ogrn.box, settings::contractorLegal.registrationNumber},
            {m_bank.box, settings::contractorLegal.bank},
            {m_account.box, settings::contractorLegal.account},
            {m_corrAccount.box, settings::contractorLegal.correspondentAccount},
            {m_bik.box, settings::contractorLegal.bankCode},
            {m_kpp.box, settings::contractorLegal.reasonCode},
            {m_certificate.box, settings::contractorLegal.certificate},
            {m_passportBox, settings::contractorLegal.passport},
            {m_addLegalToName, settings::contractorLegal.legalData}};
        for (const auto &[box, option] : keyed)
            box->setChecked(option.read(ini));
    } catch (const Error &e) {
        showOutcome(this, Outcome::fromError(e));
    }
}

bool ContractorsWindow::run(const std::function<void(ContractorRegistry &)> &change)
{
    try {
        ContractorRegistry registry(m_databases.parties().db(), m_databases.cashBook().db());
        change(registry);
        return true;
    } catch (const Error &e) {
        showOutcome(this, Outcome::fromError(e));
        return false;
    }
}

void ContractorsWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    fitWindowToContents(this);
    m_shortName->setFocus();
}

void ContractorsWindow::showContractor(const QString &shortName)
{
    int id = 0;
    run([&](ContractorRegistry &r) {
        const QList<int> ids = r.ids();
        for (int candidate : ids) {
            if (!shortName.isEmpty() && r.load(candidate).shortName == shortName) {
                id = candidate;
                break;
            }
        }
        if (id == 0 && !ids.isEmpty())
            id = ids.first();
    });
    showId(id);
}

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
    m_inn.edit->setText(r.inn);
    m_ogrn.edit->setText(r.ogrn);
    m_kpp.edit->setText(r.kpp);
    m_bank.edit->setText(r.bank);
    m_account.edit->setText(r.account);
    m_corrAccount.edit->setText(r.corrAccount);
    m_bik.edit->setText(r.bik);
    m_certificate.edit->setText(r.certificate);
    m_passport->setPlainText(r.passport);
    m_boss->setText(r.boss);
    m_chiefAccountant->setText(r.chiefAccountant);
    m_legalLine->setPlainText(r.legalLine);
    updateSteps();
    m_shortName->setFocus();
}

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
    r.inn = m_inn.edit->text();
    r.ogrn = m_ogrn.edit->text();
    r.kpp = m_kpp.edit->text();
    r.bank = m_bank.edit->text();
    r.account = m_account.edit->text();
    r.corrAccount = m_corrAccount.edit->text();
    r.bik = m_bik.edit->text();
    r.certificate = m_certificate.edit->text();
    r.passport = m_passport->toPlainText();
    r.boss = m_boss->text();
    r.chiefAccountant = m_chiefAccountant->text();
    r.legalLine = m_legalLine->toPlainText();
    return r;
}

LegalParts ContractorsWindow::legalParts() const
{
    LegalParts p;
    p.inn = m_inn.box->isChecked();
    p.ogrn = m_ogrn.box->isChecked();
    p.bank = m_bank.box->isChecked();
    p.account = m_account.box->isChecked();
    p.corrAccount = m_corrAccount.box->isChecked();
    p.bik = m_bik.box->isChecked();
    p.kpp = m_kpp.box->isChecked();
    p.certificate = m_certificate.box->isChecked();
    p.passport = m_passportBox->isChecked();
    return p;
}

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
    if (!run([&](ContractorRegistry &reg) { reg.save(r); }))
        return false;
    m_id = r.id.toInt();
    m_changed = true;
    return true;
}

void ContractorsWindow::stepPrevious()
{
    if (!saveShown())
        return;
    int id = 0;
    run([&](ContractorRegistry &r) { id = r.previousId(m_id); });
    if (id > 0)
        showId(id);
}

void ContractorsWindow::stepNext()
{
    if (!saveShown())
        return;
    int id = 0;
    run([&](ContractorRegistry &r) { id = r.nextId(m_id); });
    if (id > 0)
        showId(id);
}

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
    if (m_id == 0)
        return;
    if (!confirmRemoval(this, QStringLiteral("Удалить подрядчика %1?").arg(record().displayName())))
        return;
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
    showId(1);
}

void ContractorsWindow::composeLegalLine()
{
    m_legalLine->setPlainText(ContractorRegistry::composeLegalLine(record(), legalParts()));
}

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
