/*
 * Computes and writes an invoice. InvoiceAmounts holds a rounded base and recomputes the amount to
 * pay whenever the base or the VAT settings change. The Invoice functions derive VAT, the
 * subtotal, the amount in words and the party lines from InvoiceData, fill the invoice template's
 * cells, and save the workbook. writeHandOver stores the same values as name/value rows in the
 * estimate's Account table. findContractor, takeSeller and takeBuyer copy registry requisites into
 * the data before it is written.
 */
#include "core/output/Invoice.h"

#include "core/common/DateText.h"
#include "core/common/NumberText.h"
#include "core/common/SafePath.h"
#include "core/common/TextUtil.h"
#include "core/data/LocalConnection.h"
#include "core/data/SqliteDatabase.h"
#include "core/output/InvoiceTemplate.h"
#include "core/parties/CustomerRegistry.h"

#include "office/Error.h"
#include "office/Range.h"
#include "office/Workbook.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace ruvo {

void InvoiceAmounts::setAmount(double amount)
{
    // The base is stored already rounded to kopecks, so later VAT arithmetic starts from two
    // decimals.
    m_base = roundHalfAway(amount, 2);
    recompute();
}

void InvoiceAmounts::setServices(const std::array<InvoiceService, 3> &services)
{
    setAmount(Invoice::servicesSum(services));
}

void InvoiceAmounts::takeEstimateTotal(double total)
{
    // An estimate total that rounds to 0, such as 0.004, is ignored, and the amount already
    // entered stays.
    if (roundHalfAway(total, 2) != 0)
        setAmount(total);
}

void InvoiceAmounts::applyVat(bool on, InvoiceVatMode mode, double rate)
{
    m_vatOn = on;
    m_vatMode = mode;
    m_vatRate = rate;
    recompute();
}

void InvoiceAmounts::recompute()
{
    // Only VAT added on top changes the sum: base 1000 at 20% gives 1200. With VAT included, or
    // VAT off, the amount to pay is the base.
    m_amount = m_vatOn && m_vatMode == InvoiceVatMode::Added
        ? roundHalfAway(m_base + Invoice::vatOnTop(m_base, m_vatRate), 2)
        : m_base;
}

namespace Invoice {

using namespace InvoiceTemplate::Cell;

double vatOnTop(double base, double rate)
{
    // Example: base 1234.56 at 20% gives 246.912, which rounds to 246.91.
    return roundHalfAway(roundHalfAway(base, 2) * rate / 100, 2);
}

double vatOf(const InvoiceData &data)
{
    // A rate of -100 or less would make the divisor 100 + rate zero or negative, so VAT is then 0.
    if (!data.vatOn || data.vatRate <= -100)
        return 0;
    const double due = roundHalfAway(data.amount, 2);
    if (data.vatMode == InvoiceVatMode::Included)
        return roundHalfAway(due * data.vatRate / (100 + data.vatRate), 2);
    // The base is found again from the amount to pay, so that base and VAT
    // add up to it to the kopeck; for an amount made by vatOnTop() it is the
    // base itself.
    const double base = roundHalfAway(due * 100 / (100 + data.vatRate), 2);
    // Added mode: 1200 at 20% gives a base of 1000.00 and a VAT of 200.00.
    return roundHalfAway(due - base, 2);
}

double subtotalOf(const InvoiceData &data)
{
    const double due = roundHalfAway(data.amount, 2);
    // Added mode shows the amount without VAT, for example 1200 − 200 = 1000. An included VAT
    // shows the full amount, because VAT is already inside it.
    return data.vatOn && data.vatMode == InvoiceVatMode::Added ? roundHalfAway(due - vatOf(data), 2)
                                                               : due;
}

double servicesSum(const std::array<InvoiceService, 3> &services)
{
    double sum = 0;
    for (const InvoiceService &s : services)
        sum += roundHalfAway(s.amount, 2);
    return roundHalfAway(sum, 2);
}

QList<InvoiceService> listedServices(const InvoiceData &data)
{
    QList<InvoiceService> list;
    for (const InvoiceService &s : data.services) {
        // A service is listed when it has a non-blank name or a non-zero rounded amount, and the
        // list keeps its order. When none qualify, the first service is listed anyway, so the
        // sheet always has at least one row.
        if (!s.name.trimmed().isEmpty() || roundHalfAway(s.amount, 2) != 0)
            list.append(s);
    }
    if (list.isEmpty())
        list.append(data.services.front());
    return list;
}

QString monthName(int month)
{
    const QString m = monthGenitive(month);
    // Only the first letter is raised; an empty month name stays empty.
    return m.isEmpty() ? m : m.left(1).toUpper() + m.mid(1);
}

QString heading(const InvoiceData &data)
{
    // The day is written without a leading zero and the year in full, followed by "г.".
    return QStringLiteral("Счет на оплату № ") + data.number + QStringLiteral(" от ")
        + QString::number(data.date.day()) + u' ' + monthName(data.date.month()) + u' '
        + QString::number(data.date.year()) + QStringLiteral("г.");
}

QString currencySign(AmountInWords::Currency currency)
{
    switch (currency) {
    case AmountInWords::Ruble:
        return QStringLiteral("руб.");
    case AmountInWords::Dollar:
        return QStringLiteral("$");
    case AmountInWords::Hryvnia:
        return QStringLiteral("грн.");
    case AmountInWords::BelRuble:
        return QStringLiteral("Br");
    case AmountInWords::Tenge:
        return QStringLiteral("тг.");
    }
    // A currency value outside the listed cases gets no sign.
    return {};
}

QString words(const InvoiceData &data)
{
    AmountInWords w;
    // The data's own word list wins; only an empty list falls back to the currency's default list.
    w.loadFromList(data.wordList.isEmpty() ? AmountInWords::defaultWordList(data.currency)
                                           : data.wordList);
    w.setValue(roundHalfAway(data.amount, 2));
    return w.text();
}

QString vatLabel(const InvoiceData &data)
{
    if (!data.vatOn)
        return QStringLiteral("Без НДС");
    // The rate is written with formatGeneral, so a whole rate shows no decimals.
    const QString rate = QStringLiteral(" (") + formatGeneral(data.vatRate) + QStringLiteral("%):");
    return data.vatMode == InvoiceVatMode::Included ? QStringLiteral("В том числе НДС") + rate
                                                    : QStringLiteral("НДС") + rate;
}

namespace {

QString withLegal(const QString &name, bool add, const QString &legal)
{
    // The legal data is appended only when it is requested and both the name and the legal line
    // are non-empty.
    if (!add || name.isEmpty() || legal.isEmpty())
        return name;
    return name + QStringLiteral(", ") + legal;
}

} // namespace

QString sellerLine(const InvoiceData &data)
{
    return withLegal(data.seller, data.sellerAddLegal, data.sellerLegal);
}

QString buyerLine(const InvoiceData &data)
{
    const QString line = withLegal(data.buyer, data.buyerAddLegal, data.buyerLegal);
    // The phone follows the buyer only when legal data is requested and a name is present, even if
    // the legal line itself is empty.
    if (data.buyerAddLegal && !data.buyer.isEmpty() && !data.buyerPhone.isEmpty())
        return line + QStringLiteral(", ") + data.buyerPhone;
    return line;
}

QString outputPath(const QString &folder, const InvoiceData &data, const QDateTime &now)
{
    const QString number = safePathComponent(data.number.trimmed());
    // Without a number, the name carries the current time down to the second, so unnumbered
    // invoices made in different seconds do not overwrite each other.
    const QString name = number.isEmpty()
        ? QStringLiteral("Счет на оплату ") + now.toString(QStringLiteral("dd.MM.yyyy HHmmss"))
        : QStringLiteral("Счет на оплату №") + number + QStringLiteral(" от ")
            + shortDate(data.date);
    return QDir(folder).filePath(name + QStringLiteral(".xlsx"));
}

void fill(office::Workbook &book, const InvoiceData &data)
{
    office::Worksheet &s = *book.sheet(0);
    s.setName(QStringLiteral("Счет на оплату"));
    // Requisites stay texts: a number would lose leading zeros and round a
    // 20-digit account.
    const std::pair<std::pair<int, int>, QString> texts[] = {
        {{BankRow, FirstColumn}, data.bank},
        {{BikRow, ValueColumn}, data.bik},
        {{CorrAccountRow, ValueColumn}, data.corrAccount},
        {{InnRow, InnColumn}, data.inn},
        {{InnRow, KppColumn}, data.kpp},
        {{AccountRow, ValueColumn}, data.account},
        {{RecipientRow, FirstColumn}, data.seller},
        {{HeadingRow, FirstColumn}, heading(data)},
        {{HeadRow, SignatureNameColumn}, data.boss},
        {{AccountantRow, SignatureNameColumn}, data.chiefAccountant},
    };
    for (const auto &[at, text] : texts)
        s.setText(at.first, at.second, text);
    // The requisite cells are given text format so the spreadsheet keeps them as typed.
    s.range(BikRow, ValueColumn, 9, LastColumn).setNumberFormat(u"@");
    s.range(InnRow, InnColumn, InnRow, LabelColumn - 1).setNumberFormat(u"@");

    const std::pair<int, std::pair<QString, bool>> parties[]
        = {{SellerRow, {sellerLine(data), data.sellerAddLegal}},
           {BuyerRow, {buyerLine(data), data.buyerAddLegal}}};
    for (const auto &[row, line] : parties) {
        office::Range r = s.range(row, PartyColumn, row, LastColumn);
        // A party line that carries legal data is set smaller and not bold so that the longer line
        // fits.
        if (line.second && !line.first.isEmpty())
            r.setFontSize(9).setBold(false);
        r.setHorizontalAlignment(office::HAlign::Left).setWrapText();
        s.range(row, 1, row, LastColumn).setVerticalAlignment(office::VAlign::Top);
        s.setText(row, PartyColumn, line.first);
        // The row height is fitted to the wrapped text first, then raised to at least 24.
        r.autoFit();
        // The caption beside it takes two lines whatever the name.
        s.setRowHeight(row, std::max(s.rowHeight(row), 24.0));
    }

    const QList<InvoiceService> services = listedServices(data);
    for (int i = 0; i < services.size(); ++i) {
        const int row = FirstServiceRow + i;
        // Each service is one unit at its own price, so the price and the sum are the same rounded
        // amount.
        s.setNumber(row, FirstColumn, i + 1);
        s.setText(row, NameColumn, services[i].name);
        s.setNumber(row, QuantityColumn, 1);
        s.setText(row, UnitColumn, QStringLiteral("усл."));
        const double amount = roundHalfAway(services[i].amount, 2);
        s.setNumber(row, PriceColumn, amount);
        s.setNumber(row, SumColumn, amount);
        s.range(row, NameColumn, row, QuantityColumn - 1).autoFit();
    }

    s.setNumber(SubtotalRow, SumColumn, subtotalOf(data));
    s.setText(VatRow, FirstColumn, vatLabel(data));
    // With VAT off, the VAT cell is cleared rather than left with the template's content.
    if (data.vatOn)
        s.setNumber(VatRow, SumColumn, vatOf(data));
    else
        s.setText(VatRow, SumColumn, QString());
    const double due = roundHalfAway(data.amount, 2);
    s.setNumber(TotalRow, SumColumn, due);
    s.setText(CountRow, FirstColumn,
              QStringLiteral("Всего наименований %1, на сумму %2 %3")
                  .arg(services.size())
                  .arg(format2n(due), currencySign(data.currency)));
    s.setText(WordsRow, FirstColumn, words(data));
    s.range(WordsRow, FirstColumn, WordsRow, LastColumn).autoFit();

    // The rows of services not given go, so the totals follow the last one.
    const int unused = ServiceRows - int(services.size());
    if (unused > 0)
        s.deleteRows(FirstServiceRow + int(services.size()), unused);
}

Outcome write(const QString &shFolder, const InvoiceData &data, const QString &target)
{
    const QString templatePath = QDir(shFolder).filePath(InvoiceTemplate::fileName());
    // A missing template is reported before any workbook is made.
    if (!QFileInfo::exists(templatePath))
        return Outcome::failed(QStringLiteral("Отсутствует файл ")
                               + QDir::toNativeSeparators(templatePath));
    try {
        office::Workbook book;
        book.load(templatePath);
        fill(book, data);
        QDir().mkpath(QFileInfo(target).absolutePath());
        book.save(target);
    } catch (const Error &e) {
        // Only Error is turned into an outcome here; other exceptions pass to the caller.
        return Outcome::fromError(e);
    }
    return Outcome::ok();
}

QList<QPair<QString, QString>> handOverRows(const InvoiceData &data)
{
    const auto flag = [](bool on) {
        // Flags are written as "-1" for on and "0" for off.
        return on ? QStringLiteral("-1") : QStringLiteral("0");
    };
    const auto amount = [](double v) {
        return formatFixed(v, 2);
    };
    // The names are the keys the rows are stored under. The currency is stored as its integer
    // value and amounts with two decimals. ComboBoxZakaz gets the buyer with legal data but
    // without the phone that buyerLine would add.
    return {
        {QStringLiteral("edNumber"), data.number},
        {QStringLiteral("DateEdit"), shortDate(data.date)},
        {QStringLiteral("edSumma"), amount(data.amount)},
        {QStringLiteral("EditValuta"), QString::number(int(data.currency))},
        {QStringLiteral("ComboBoxPodryad"), sellerLine(data)},
        {QStringLiteral("ComboBoxZakaz"),
         withLegal(data.buyer, data.buyerAddLegal, data.buyerLegal)},
        {QStringLiteral("ComboBoxNameWork"), data.services[0].name},
        {QStringLiteral("edSumma1"), amount(data.services[0].amount)},
        {QStringLiteral("EditNameWork2"), data.services[1].name},
        {QStringLiteral("edSumma2"), amount(data.services[1].amount)},
        {QStringLiteral("EditNameWork3"), data.services[2].name},
        {QStringLiteral("edSumma3"), amount(data.services[2].amount)},
        {QStringLiteral("CheckBoxNDS"), flag(data.vatOn)},
        {QStringLiteral("SpinEditNDS"), formatGeneral(data.vatRate)},
        {QStringLiteral("rbtSumma"), flag(data.vatMode == InvoiceVatMode::Added)},
        {QStringLiteral("inn"), data.inn},
        {QStringLiteral("kpp"), data.kpp},
        {QStringLiteral("boss"), data.boss},
        {QStringLiteral("glavbuh"), data.chiefAccountant},
        {QStringLiteral("account"), data.account},
        {QStringLiteral("bank"), data.bank},
        {QStringLiteral("bik"), data.bik},
        {QStringLiteral("koraccount"), data.corrAccount},
        {QStringLiteral("summaword"), words(data)},
        {QStringLiteral("nds"), formatGeneral(vatOf(data))},
    };
}

void writeHandOver(LocalConnection &estimate, const InvoiceData &data)
{
    // The table is dropped while the connection is open; the close that follows lets the next db()
    // call start from an empty table.
    runBatch(estimate.db(), {QStringLiteral("DROP TABLE IF EXISTS Account;")}, true);
    // Reopening creates an empty `Account`.
    estimate.close();
    SqliteDatabase &db = estimate.db();
    // All rows are inserted inside one transaction, which is committed once after the last insert.
    Transaction t(db);
    for (const auto &[name, value] : handOverRows(data))
        db.exec(QStringLiteral("INSERT INTO Account (name, value) values (?,?);"), {name, value});
    t.commit();
}

std::optional<ContractorRecord> findContractor(ContractorRegistry &registry, const QString &text)
{
    // Only the part before the first comma names the contractor. An empty name, or an id of 0 from
    // the registry, means no contractor.
    const QString name = upToFirstComma(text).trimmed();
    if (name.isEmpty())
        return std::nullopt;
    const int id = registry.findId(name);
    if (id == 0)
        return std::nullopt;
    return registry.load(id);
}

void takeSeller(InvoiceData &data, const std::optional<ContractorRecord> &contractor)
{
    // With no contractor, a default record is used, so every seller requisite is cleared rather
    // than kept from an earlier seller.
    const ContractorRecord c = contractor.value_or(ContractorRecord());
    data.inn = c.inn;
    data.kpp = c.kpp;
    data.boss = c.boss;
    data.chiefAccountant = c.chiefAccountant;
    data.account = c.account;
    data.bank = c.bank;
    data.bik = c.bik;
    data.corrAccount = c.corrAccount;
    data.sellerLegal = c.legalLine;
}

void takeBuyer(InvoiceData &data, CustomerRegistry &customers)
{
    // The buyer's legal line, phone and e-mail are replaced by whatever loadForText returns for
    // the buyer text.
    const CustomerRecord c = customers.loadForText(data.buyer);
    data.buyerLegal = c.legalLine;
    data.buyerPhone = c.phone;
    data.buyerEmail = c.email;
}

} // namespace Invoice
} // namespace ruvo
