/*
 * Turns the document parameters into an ordered table of keyed text rows, and reads them back,
 * through one static list of Field entries. Each entry pairs a key with a writer and an optional
 * reader. rows() writes every field in list order, and readRows() reads the first readRowCount
 * values by position. readKeyedRows() looks up the fields from keyedRowsFrom on by key and falls
 * back to the defaults, and keys() comes from the same list. DocumentRules holds the lifting and
 * purchasing calculations and a tidy-up of street abbreviations.
 */
#include "core/estimate/DocumentParams.h"

#include "core/common/DateText.h"
#include "core/common/NumberText.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace ruvo {

namespace {

QString flag(bool on)
{
    return on ? QStringLiteral("-1") : QStringLiteral("0");
}

// As the parameters window shows it: money with two decimals, no grouping.
QString amountText(double value, int decimals)
{
    return formatFixed(value, decimals);
}

bool readFlag(const QString &text, bool *out)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        *out = true;
        return true;
    }
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        *out = false;
        return true;
    }
    bool ok = false;
    const int n = t.toInt(&ok);
    if (ok)
        *out = n != 0;
    return ok;
}

bool readIndex(const QString &text, int count, int *out)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < 0 || n >= count)
        return false;
    *out = n;
    return true;
}

bool readAmount(const QString &text, double *out)
{
    // A blank amount reads as 0 rather than as a failure; a value that does not parse or is not
    // finite fails.
    if (text.trimmed().isEmpty()) {
        *out = 0;
        return true;
    }
    double v = 0;
    if (!tryParseNumber(text, &v) || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

// One parameter row: its key, how it is written and how it is read back.
struct Field
{
    const char16_t *key;
    std::function<QString(const DocumentParams &)> write;
    // Empty for fields that are only written out.
    std::function<bool(DocumentParams &, const QString &)> read; // empty: not read
};

Field text(const char16_t *key, QString DocumentParams::*member)
{
    // Text fields read back verbatim and never fail.
    return {key, [member](const DocumentParams &p) { return p.*member; },
            [member](DocumentParams &p, const QString &v) {
                p.*member = v;
                return true;
            }};
}

Field amount(const char16_t *key, double DocumentParams::*member, int decimals = 2)
{
    // Amounts are written with two decimals unless given otherwise; the floor count uses 0.
    return {key,
            [member, decimals](const DocumentParams &p) { return amountText(p.*member, decimals); },
            [member](DocumentParams &p, const QString &v) {
                return readAmount(v, &(p.*member));
            }};
}

Field check(const char16_t *key, bool DocumentParams::*member)
{
    return {key, [member](const DocumentParams &p) { return flag(p.*member); },
            [member](DocumentParams &p, const QString &v) {
                return readFlag(v, &(p.*member));
            }};
}

Field index(const char16_t *key, int DocumentParams::*member, int count)
{
    return {key, [member](const DocumentParams &p) { return QString::number(p.*member); },
            [member, count](DocumentParams &p, const QString &v) {
                return readIndex(v, count, &(p.*member));
            }};
}

// The kind and the template are stored as their index in the selector.
template<typename Enum>
Field enumIndex(const char16_t *key, Enum DocumentParams::*member, int count)
{
    // The enum is cast to and from int, so count must be the number of selector entries, and
    // values 0 to count−1 must be the selector's order.
    return {key, [member](const DocumentParams &p) { return QString::number(int(p.*member)); },
            [member, count](DocumentParams &p, const QString &v) {
                int i = 0;
                if (!readIndex(v, count, &i))
                    return false;
                p.*member = Enum(i);
                return true;
            }};
}

Field exportOnly(const char16_t *key, std::function<QString(const DocumentParams &)> write)
{
    return {key, std::move(write), {}};
}

const QList<Field> &fields()
{
    using P = DocumentParams;
    // The entries are in file order: readRows maps the i-th value to the i-th entry, so inserting
    // an entry shifts every row after it.
    static const QList<Field> list {
        {u"DateEdit", [](const P &p) { return shortDate(p.date); },
         [](P &p, const QString &v) {
             const QDate d = parseShortDate(v.trimmed());
             // A date that does not parse fails the row and keeps the previous date.
             if (!d.isValid())
                 return false;
             p.date = d;
             return true;
         }},
        enumIndex(u"ComboBox3", &P::kind, P::kindCount),
        enumIndex(u"ComboBoxShablon", &P::templateKind, P::templateCount),
        text(u"NumericSmetaWord", &P::numberPrefix),
        text(u"NumericSmeta", &P::number),
        text(u"Edit5", &P::totalText),
        text(u"Edit6", &P::worksText),
        text(u"Edit4", &P::materialsText),
        text(u"Form2.ComboBoxZakaz", &P::customer),
        text(u"Form2.ComboBoxObject", &P::object),
        text(u"Form2.ComboBoxPodryad", &P::contractor),
        text(u"Form2.ComboBoxNameWork", &P::nameOfWorks),
        text(u"Form2.EditProveril", &P::checkedBy),
        text(u"Form2.EditSostavil", &P::compiledBy),
        check(u"Form2.CheckBoxProveril", &P::checkedByOn),
        check(u"Form2.CheckBoxSostavil", &P::compiledByOn),
        index(u"Form2.EditValuta", &P::currency, P::currencyCount),
        amount(u"Form2.EditPrihod", &P::income),
        text(u"Form2.EditKomPrihod", &P::incomeComment),
        amount(u"Form2.EditZarplata", &P::wages),
        text(u"Form2.EditKomZarplata", &P::wagesComment),
        amount(u"Form2.EditCheki", &P::receipts),
        amount(u"Form2.EditProchii", &P::otherCosts),
        text(u"Form2.EditKomPro", &P::otherComment),
        amount(u"Form2.EditDostavka", &P::delivery),
        amount(u"Form2.EditOstatok", &P::balance),
        check(u"Form2.CheckBoxOstatok", &P::balanceOn),
        amount(u"Form2.EditAvans", &P::advance),
        text(u"Form2.EditKomAva", &P::advanceComment),
        amount(u"Form2.EditPodem", &P::liftingAmount),
        amount(u"Form2.EditPodTonn", &P::liftQuantity),
        amount(u"Form2.EditPodCena", &P::liftPrice),
        amount(u"Form2.EditPodEtazh", &P::liftFloors, 0),
        index(u"Form2.ComboBoxTonn", &P::liftUnit, P::liftUnitCount),
        amount(u"Form2.EditZakupka", &P::purchasingAmount),
        {u"Form2.SpinEditZakupka", [](const P &p) { return QString::number(p.purchasePercent); },
         [](P &p, const QString &v) {
             double d = 0;
             // Accepts a decimal from 0 to 100 and stores the nearest integer, halves away from
             // zero: 12,5 gives 13.
             if (!tryParseNumber(v, &d) || d < 0 || d > 100)
                 return false;
             p.purchasePercent = int(std::lround(d));
             return true;
         }},
        check(u"Form2.CheckBoxCheckBoxZakupkaAuto", &P::purchaseAuto),
        text(u"Form2.EditKomVse", &P::generalComment),
        check(u"Form2.CheckBoxKomVse", &P::generalCommentOn),
        exportOnly(u"EditSmetaName", [](const P &p) { return p.documentTitle; }),
        exportOnly(u"EditSmeta", [](const P &p) { return p.documentSubtitle; }),
        exportOnly(u"Label5", [](const P &p) { return EstimateTotals::totalLabel(p.kind); }),
        exportOnly(u"ZakazAndObject.CheckBoxUridDan",
                   [](const P &p) { return flag(p.customerLegalData); }),
        exportOnly(u"PodryadList.CheckBoxUridDan",
                   [](const P &p) { return flag(p.contractorLegalData); }),
        exportOnly(u"TabControl1.TabIndex", [](const P &p) { return QString::number(p.tabIndex); }),
        exportOnly(u"EditFromAktSmeta.EditPodryad", [](const P &p) { return p.contractorHeading; }),
        exportOnly(u"SummaWord", [](const P &p) { return p.amountWords; }),
        check(u"Form2.CheckBoxSummaWord", &P::totalInWords),
    };
    return list;
}

} // namespace

DocumentAmounts DocumentParams::amounts() const
{
    // The stored balance is not passed on: DocumentAmounts has its own balance(), which the
    // breakdown reads.
    DocumentAmounts a;
    a.advance = advance;
    a.lifting = liftingAmount;
    a.purchase = purchasingAmount;
    a.income = income;
    a.wages = wages;
    a.receipts = receipts;
    a.other = otherCosts;
    a.transport = delivery;
    a.deductBalance = balanceOn;
    return a;
}

void DocumentParams::clearForNewDocument(const QDate &today)
{
    // Clears the date, number, money amounts, comments and name of works; the number restarts at
    // "1". The kind, template, parties, signers, currency, lift unit and purchase percent stay as
    // they were, so a new document keeps the last one's settings.
    date = today;
    numberPrefix.clear();
    number = QStringLiteral("1");
    income = wages = receipts = otherCosts = delivery = balance = advance = 0;
    liftingAmount = liftQuantity = liftPrice = liftFloors = purchasingAmount = 0;
    balanceOn = purchaseAuto = generalCommentOn = false;
    nameOfWorks.clear();
    incomeComment.clear();
    wagesComment.clear();
    otherComment.clear();
    advanceComment.clear();
    generalComment.clear();
}

QList<std::pair<QString, QString>> DocumentParams::rows() const
{
    QList<std::pair<QString, QString>> out;
    out.reserve(fields().size());
    // One row for every field, including those that are only written, in list order.
    for (const Field &f : fields())
        out.append({QString::fromUtf16(f.key), f.write(*this)});
    return out;
}

int DocumentParams::readRows(const QStringList &values, QList<int> *badRows)
{
    int taken = 0;
    // Only the first readRowCount values are read, by position; extra values are ignored and a
    // short list reads fewer. A failing row keeps its previous value and is reported 1-based, so a
    // failure on the third value appends 3.
    const int count = std::min(int(values.size()), readRowCount);
    for (int i = 0; i < count; ++i) {
        if (fields().at(i).read(*this, values.at(i)))
            ++taken;
        else if (badRows)
            badRows->append(i + 1);
    }
    return taken;
}

void DocumentParams::readKeyedRows(const QList<std::pair<QString, QString>> &rows)
{
    // The defaults are a DocumentParams built once with its default values.
    static const DocumentParams defaults;
    for (qsizetype i = keyedRowsFrom; i < fields().size(); ++i) {
        const Field &f = fields().at(i);
        // The first row with the field's key is used. A row that exists but does not read also
        // falls back to the default, by writing the default's text and reading it back.
        const auto row = std::find_if(rows.cbegin(), rows.cend(), [&f](const auto &r) {
            return r.first == QStringView(f.key);
        });
        // A file written before the row existed gets the default, not the
        // value of the document open before it.
        if (row == rows.cend() || !f.read(*this, row->second))
            f.read(*this, f.write(defaults));
    }
}

const QStringList &DocumentParams::keys()
{
    // Built once from the field list, so keys() has the same order and count as rows().
    static const QStringList list = [] {
        QStringList k;
        for (const Field &f : fields())
            k << QString::fromUtf16(f.key);
        return k;
    }();
    return list;
}

namespace DocumentRules {

double lifting(double quantity, double price, double floors, double current)
{
    // In kopecks, as the window shows it and the file keeps it: the document
    // must not carry fractions its printed lines do not show.
    if (quantity > 0 && price > 0 && floors > 0)
        return roundHalfAway(quantity * price * floors, 2);
    return current;
}

double purchasing(double receipts, int percent, bool on, double current)
{
    // Only when automatic and there are receipts: 10 % of 1234,56 is 123,456, which becomes
    // 123,46. Otherwise the current amount stays.
    if (on && receipts > 0)
        return roundHalfAway(percent * receipts / 100, 2);
    return current;
}

QString tidyObjectText(const QString &text)
{
    const auto wordStart = [](const QString &t, qsizetype i) {
        // A match starts a word when it is at the start or follows a character that is neither a
        // letter nor a digit.
        return i == 0 || !t.at(i - 1).isLetterOrNumber();
    };
    QString out = text;
    // Only the first "Ул." that starts a word is lowered to "ул."; the loop below then treats it
    // like the others.
    for (qsizetype i = out.indexOf(u"Ул."); i >= 0; i = out.indexOf(u"Ул.", i + 1)) {
        if (wordStart(out, i)) {
            out[i] = u'у';
            break;
        }
    }
    for (qsizetype i = out.indexOf(u"ул."); i >= 0; i = out.indexOf(u"ул.", i + 1)) {
        const qsizetype next = i + 3;
        // An "ул." at a word start followed directly by a character other than a space gets a
        // space, and that character is upper-cased: "ул.ленина" becomes "ул. Ленина". An "ул." at
        // the end of the text or before a space is left alone.
        if (!wordStart(out, i) || next >= out.size() || out.at(next).isSpace())
            continue;
        out[next] = out.at(next).toUpper();
        // The search resumes from i+1, and this match now has a space after it, so it is never
        // processed twice.
        out.insert(next, u' ');
    }
    return out;
}

} // namespace DocumentRules
} // namespace ruvo
