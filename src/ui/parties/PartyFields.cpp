/*
 * Builds the form fields shared by the party windows: named line and text edits, rows pairing a
 * tick box with a line edit, and the requisites block. Requisites::build creates that block's
 * widgets, parts() reports which boxes are ticked, and settingBoxes pairs each box with its ini
 * key. bindToSettings then loads the ticks from the ini file and writes every later click back.
 */
#include "ui/parties/PartyFields.h"

#include "core/settings/IniFile.h"
#include "ui/common/Prompts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace ruvo::partyfields {

QLineEdit *lineEdit(QWidget *owner, const char *name)
{
    auto *e = new QLineEdit(owner);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QPlainTextEdit *memo(QWidget *owner, const char *name, int lines)
{
    auto *e = new QPlainTextEdit(owner);
    e->setObjectName(QString::fromLatin1(name));
    e->setTabChangesFocus(true);
    // The height is fixed to `lines` text lines plus 12 pixels; with a line spacing of 16, two
    // lines give 44 pixels.
    e->setFixedHeight(e->fontMetrics().lineSpacing() * lines + 12);
    return e;
}

// Each spec fills its TickedField with a box in column 0 and an edit in column 1 on a row of its
// own. The next free row is returned so the caller can go on from it; starting at row 3, eight
// specs return 11.
int addTickedFields(QWidget *owner, QGridLayout *grid, int row,
                    std::initializer_list<TickedSpec> specs)
{
    for (const TickedSpec &s : specs) {
        s.field->box = new QCheckBox(QString::fromUtf16(s.label), owner);
        s.field->box->setObjectName(QString::fromLatin1(s.boxName));
        s.field->edit = lineEdit(owner, s.editName);
        grid->addWidget(s.field->box, row, 0);
        grid->addWidget(s.field->edit, row++, 1);
    }
    return row;
}

int Requisites::build(QWidget *owner, QGridLayout *grid, int row,
                      const std::array<const char *, 9> &edits)
{
    // `edits` names the nine edits in this order: INN, OGRN, KPP, bank, account, correspondent
    // account, BIK, certificate, and last the passport memo.
    row = addTickedFields(
        owner, grid, row,
        {{&inn, "CheckBoxINN", edits[0], u"ИНН"},
         {&ogrn, "CheckBoxOGRN", edits[1], u"ОГРН"},
         {&kpp, "CheckBoxKPP", edits[2], u"КПП"},
         {&bank, "CheckBoxBank", edits[3], u"Банк"},
         {&account, "CheckBoxAccount", edits[4], u"Расчетный счет"},
         {&corrAccount, "CheckBoxKorAccount", edits[5], u"Корр. счет"},
         {&bik, "CheckBoxBIK", edits[6], u"БИК"},
         {&certificate, "CheckBoxCertificate", edits[7], u"Номер свидетельства"}});
    passportBox = new QCheckBox(QStringLiteral("Паспортные данные"), owner);
    passportBox->setObjectName(QStringLiteral("CheckBoxPasport"));
    passport = memo(owner, edits[8], 2);
    // AlignTop keeps the box level with the first line of the two-line memo.
    grid->addWidget(passportBox, row, 0, Qt::AlignTop);
    grid->addWidget(passport, row++, 1);
    return row;
}

LegalParts Requisites::parts() const
{
    LegalParts p;
    p.inn = inn.box->isChecked();
    p.ogrn = ogrn.box->isChecked();
    p.bank = bank.box->isChecked();
    p.account = account.box->isChecked();
    p.corrAccount = corrAccount.box->isChecked();
    p.bik = bik.box->isChecked();
    p.kpp = kpp.box->isChecked();
    p.certificate = certificate.box->isChecked();
    p.passport = passportBox->isChecked();
    return p;
}

SettingBoxes Requisites::settingBoxes(const settings::LegalDataKeys &k, QCheckBox *addToName) const
{
    // addToName is the tenth pair, so the "add legal data to name" tick is stored alongside the
    // requisite ticks.
    return {{inn.box, k.taxNumber},
            {ogrn.box, k.registrationNumber},
            {bank.box, k.bank},
            {account.box, k.account},
            {corrAccount.box, k.correspondentAccount},
            {bik.box, k.bankCode},
            {kpp.box, k.reasonCode},
            {certificate.box, k.certificate},
            {passportBox, k.passport},
            {addToName, k.legalData}};
}

void bindToSettings(QWidget *owner, const QString &iniFile, const SettingBoxes &boxes,
                    const std::function<void()> &changed)
{
    // setChecked does not emit clicked, so loading the ticks here writes nothing back.
    runShown(owner, [&] {
        IniFile ini(iniFile);
        for (const auto &[box, option] : boxes)
            box->setChecked(option.read(ini));
    });
    for (const auto &[box, option] : boxes) {
        // iniFile and option are captured by value because the handler outlives this call; the ini
        // file is opened again on each click, and `changed` runs after the write.
        QObject::connect(box, &QCheckBox::clicked, owner,
                         [owner, iniFile, option, changed](bool on) {
                             runShown(owner, [&] {
                                 IniFile ini(iniFile);
                                 option.write(ini, on);
                             });
                             changed();
                         });
    }
}

} // namespace ruvo::partyfields
