#pragma once

#include "core/common/AmountInWords.h"
#include "core/parties/ContractorRegistry.h"
#include "core/parties/CustomerRegistry.h"
#include "core/settings/SettingsKeys.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

namespace ruvo {

class Ks2Parties;

namespace settings {
// The user's own e-mail address, which contracts give as the contractor's.
inline constexpr SettingOption<QString> userEmail {kOnline, "UserEmail"};
} // namespace settings

// What the contract is filled from: the main window's and the parameters
// window's texts and the contract window's advance.
struct ContractInput
{
    QDate date;
    QString customer; // the main window's customer text
    QString paramsCustomer; // the parameters window's customer text
    QString contractor; // the parameters window's contractor text
    QString object;
    QString nameOfWorks;
    double total = 0;
    QString totalText; // as the main window shows it ("%.2n")
    AmountInWords::Currency currency = AmountInWords::Ruble;
    QStringList wordList; // empty: the currency's built-in list
    QString advanceText;
    QString userEmail; // "[email]": the user's own address
    QString number; // the contract number the act holds; empty: the template's own
    QString documentNumber; // the document's own, prefix included: "[номер]" without `number`
};

// The parties found in the registry; a lookup that finds nothing leaves its
// placeholders in the contract.
struct ContractParties
{
    std::optional<ContractorRecord> contractor;
    std::optional<CustomerRecord> customer;
    QString objectAddress; // the construction's address of the document's object
};

struct ContractPlaceholder
{
    QString key;
    QString legend;
};

struct ContractResult
{
    QString output; // .docx for .doc and .rtf templates
    // Placeholders of the legend still in the contract, then those begun and
    // never closed ("[заказчик" without its "]").
    QStringList unfilled;
};

namespace Contract {

// Every placeholder in the order they are replaced, with the legend the
// window shows.
const QList<ContractPlaceholder> &placeholders();

// The contractor (by its short name, stored form) and the customer (by the
// main text up to its first comma). The contractor is looked up only when
// the template names it. With `sites`, the address of the document's object.
ContractParties lookUp(const ContractInput &input, ContractorRegistry &contractors,
                       CustomerRegistry &customers, bool templateNamesContractor,
                       Ks2Parties *sites = nullptr);

// Whether "[подрядчик]" stands anywhere in the template: body, headers,
// footers or notes. Throws Error.
bool namesContractor(const QString &templatePath);

// The replacements whose conditions hold, in order.
QList<QPair<QString, QString>> values(const ContractInput &input, const ContractParties &parties);

// The estimate sum times the percentage, to the kopeck.
double advance(double sum, double percent);

// "<folder>/Договор <customer> <date><ext>"; the customer goes through the
// safe path component.
QString outputPath(const QString &folder, const QString &customer, const QDate &date,
                   const QString &templatePath);

// The file fill() writes for `output`: a .docx for .doc and .rtf templates.
QString writtenPath(const QString &templatePath, const QString &output);

// `path` when neither it nor its PDF is there, else the first such of
// "<name> (2)<ext>", "<name> (3)<ext>" and so on: a contract the user may
// have edited is never written over.
QString freePath(const QString &path);

// The template's body text (.docx, .txt; .doc and .rtf through
// LibreOffice). Throws Error.
QString templateText(const QString &templatePath);

// Fills the template into `output`, written through a temporary file; a
// `number` not empty replaces the template's own contract number.
// Throws Error.
// Names of placeholders begun in `text` and never closed, each once.
QStringList unclosedPlaceholders(const QString &text);

ContractResult fill(const QString &templatePath, const QString &output,
                    const QList<QPair<QString, QString>> &values, const QString &number = {});

// What stands for the contract number in `text` (the first "№" within
// characters 0..120, the blanks after it and the word that follows) and
// what takes its place for `number`; empty when the text has no "№".
QPair<QString, QString> numberReplacement(const QString &text, const QString &number);

// The contract number: the text after the first "№" within characters
// 0..120, up to the end of its line; empty when there is none.
QString numberIn(const QString &text);
// The same read from a produced contract; empty when it cannot be read.
QString readNumber(const QString &contractPath);
// The number the act takes once the contract window closes; empty: the act
// keeps its own. A number the user typed in the window wins; otherwise an
// act without one takes that of the contract made (`madeNumber`).
QString numberForAct(const QString &actNumber, const QString &typed, const QString &madeNumber);

// The starter template "ДОГОВОР НА РЕМОНТ.docx", made here.
QString starterFileName();
QByteArray starterTemplate();

} // namespace Contract
} // namespace ruvo
