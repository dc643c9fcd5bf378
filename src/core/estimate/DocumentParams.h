#pragma once

#include "core/common/DocumentKind.h"
#include "core/common/DocumentTemplate.h"
#include "core/estimate/EstimateTotals.h"
#include "core/settings/SettingsKeys.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace ruvo {

// The document's number as the header shows it: the prefix
// ("NumericSmetaWord", the date when the dated prefix is on) and the number
// ("NumericSmeta").
struct DocumentNumber
{
    QString prefix;
    QString number;

    bool operator==(const DocumentNumber &other) const = default;
    // As the invoice and the contract print it: prefix and number run together.
    QString joined() const { return prefix + number; }
    // As the sheets print it: the prefix, "-" and the number; the number
    // alone without a prefix.
    QString dashed() const { return prefix.isEmpty() ? number : prefix + u'-' + number; }
};

// The parameters of a document: the header of the main window, the fields of
// "Параметры документа" and what the export needs, in the 48 rows of table
// "parametrs". Amounts are doubles; the file holds their texts.
struct DocumentParams
{
    // Header (rows 1 to 8).
    QDate date = QDate::currentDate();
    DocumentKind kind = DocumentKind::Estimate;
    DocumentTemplate templateKind = DocumentTemplate::Own;
    QString numberPrefix;
    QString number = QStringLiteral("1");
    QString totalText = QStringLiteral("0,00");
    QString worksText = QStringLiteral("0,00");
    QString materialsText = QStringLiteral("0,00");

    // Parameters window (rows 9 to 39).
    QString customer;
    QString object;
    QString contractor;
    QString nameOfWorks;
    QString checkedBy;
    QString compiledBy;
    bool checkedByOn = false;
    bool compiledByOn = false;
    int currency = 0;
    double income = 0;
    QString incomeComment;
    double wages = 0;
    QString wagesComment;
    double receipts = 0;
    double otherCosts = 0;
    QString otherComment;
    double delivery = 0;
    double balance = 0;
    bool balanceOn = false;
    double advance = 0;
    QString advanceComment;
    double liftingAmount = 0;
    double liftQuantity = 0;
    double liftPrice = 0;
    double liftFloors = 0;
    int liftUnit = 0; // 0 "Тонн", 1 "Меш."
    double purchasingAmount = 0;
    int purchasePercent = 5;
    bool purchaseAuto = false;
    QString generalComment;
    bool generalCommentOn = false;
    // "Сумма прописью": the documents carry the total in words (row 48, read
    // by its key; a file without it has the words).
    bool totalInWords = true;

    // Written for the export, never read back (rows 40 to 47); the headings
    // come from setDocumentHeadings() of the output.
    QString documentTitle;
    QString documentSubtitle;
    bool customerLegalData = false;
    bool contractorLegalData = false;
    int tabIndex = 0; // 0 estimate, 1 brigade
    QString contractorHeading = settings::contractorHeading.fallback();
    QString amountWords;

    bool operator==(const DocumentParams &other) const = default;

    DocumentNumber documentNumber() const { return {numberPrefix, number}; }
    void setDocumentNumber(const DocumentNumber &n)
    {
        numberPrefix = n.prefix;
        number = n.number;
    }

    // The amounts that enter the totals.
    DocumentAmounts amounts() const;
    // A new document: number prefix empty, number "1", date `today`, every
    // amount 0, the balance, purchasing and comment switches off, the name
    // of works and the comments empty. Parties, currency and signatures stay.
    void clearForNewDocument(const QDate &today);

    // The 48 (key, value) rows in writing order.
    QList<std::pair<QString, QString>> rows() const;
    // Reads the values of rows in order (the n-th value for the n-th key,
    // whatever its name) up to row 39. A row that does not read (an index out
    // of range, a number or date that does not parse) is skipped and its field
    // keeps its value; its 1-based number goes into `badRows`. Returns the
    // number of rows taken.
    int readRows(const QStringList &values, QList<int> *badRows = nullptr);
    // Reads the rows after the export rows by their keys, so that a file
    // written before they existed keeps the defaults.
    void readKeyedRows(const QList<std::pair<QString, QString>> &rows);

    static const QStringList &keys();
    static constexpr int readRowCount = 39;
    static constexpr int keyedRowsFrom = 47; // rows from 48 on are read by key
    static constexpr int kindCount = 3;
    static constexpr int templateCount = 3;
    static constexpr int currencyCount = 5;
    static constexpr int liftUnitCount = 2;
    // The upper limit of every amount field.
    static constexpr double amountLimit = 1000000000;
};

// The rules of the parameters window.
namespace DocumentRules {

// "Подъём материалов": quantity × price × floors when all are above 0,
// otherwise the current amount.
double lifting(double quantity, double price, double floors, double current);
// "Закупка материалов": percentage of the receipts when switched on and the
// receipts are above 0, otherwise the current amount.
double purchasing(double receipts, int percent, bool on, double current);
// The object text when its box loses the focus: "Ул." at the start of a word
// becomes "ул.", and after "ул." directly followed by a character other than
// a blank, a blank goes in and that character is upper-cased.
QString tidyObjectText(const QString &text);

} // namespace DocumentRules
} // namespace ruvo
