#pragma once

#include "core/parties/CustomerRegistry.h"
#include "core/settings/SettingsKeys.h"

#include <QList>
#include <array>
#include <functional>
#include <initializer_list>
#include <utility>

#include <QLineEdit>
#include <QPlainTextEdit>

class QCheckBox;
class QGridLayout;
class QObject;
class QWidget;

namespace ruvo::partyfields {

QLineEdit *lineEdit(QWidget *owner, const char *name);
QPlainTextEdit *memo(QWidget *owner, const char *name, int lines);

// A value that takes part in a composed text when its tick box is on.
struct TickedField
{
    QCheckBox *box = nullptr;
    QLineEdit *edit = nullptr;
};

struct TickedSpec
{
    TickedField *field;
    const char *boxName;
    const char *editName;
    const char16_t *label;
};

// A tick box and its field per row of `grid` from `row`; the next free row.
int addTickedFields(QWidget *owner, QGridLayout *grid, int row,
                    std::initializer_list<TickedSpec> specs);

using SettingBoxes = QList<std::pair<QCheckBox *, SettingOption<bool>>>;

// The requisites of a customer or contractor: eight ticked fields and the
// passport data.
struct Requisites
{
    TickedField inn, ogrn, kpp, bank, account, corrAccount, bik, certificate;
    QCheckBox *passportBox = nullptr;
    QPlainTextEdit *passport = nullptr;

    // `edits`: the object names of the INN, OGRN, KPP, bank, account,
    // correspondent account, BIK, certificate and passport fields.
    int build(QWidget *owner, QGridLayout *grid, int row, const std::array<const char *, 9> &edits);
    LegalParts parts() const;

    // Shows and takes back the requisites of a customer or contractor record.
    template<typename Record>
    void show(const Record &r)
    {
        inn.edit->setText(r.inn);
        ogrn.edit->setText(r.ogrn);
        kpp.edit->setText(r.kpp);
        bank.edit->setText(r.bank);
        account.edit->setText(r.account);
        corrAccount.edit->setText(r.corrAccount);
        bik.edit->setText(r.bik);
        certificate.edit->setText(r.certificate);
        passport->setPlainText(r.passport);
    }
    template<typename Record>
    void take(Record &r) const
    {
        r.inn = inn.edit->text();
        r.ogrn = ogrn.edit->text();
        r.kpp = kpp.edit->text();
        r.bank = bank.edit->text();
        r.account = account.edit->text();
        r.corrAccount = corrAccount.edit->text();
        r.bik = bik.edit->text();
        r.certificate = certificate.edit->text();
        r.passport = passport->toPlainText();
    }
    // The tick boxes with their keys; `addToName` is the box of `keys.legalData`.
    SettingBoxes settingBoxes(const settings::LegalDataKeys &keys, QCheckBox *addToName) const;
};

// Shows the boxes as the settings store has them, and writes each one the
// user clicks; `changed` runs after every such write.
void bindToSettings(QWidget *owner, const QString &iniFile, const SettingBoxes &boxes,
                    const std::function<void()> &changed);

} // namespace ruvo::partyfields
