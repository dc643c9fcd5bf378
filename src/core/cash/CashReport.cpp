/*
 * Builds the "Движение средств" workbook template, fills a copy of it from a CashReportData, and
 * writes the same data into the companion application's tables. gather() collects entries, totals,
 * balance and receipt lines from the book for a filter. write() refuses data that check() rejects,
 * makes sure the template file exists, then loads, fills and saves it. writeCompanionData()
 * replaces the cash, Account and Cheki tables of the working estimate with the report's data.
 */
#include "core/cash/CashReport.h"

#include "core/common/DateText.h"
#include "core/common/MoneyText.h"
#include "core/common/NumberText.h"
#include "core/common/SafePath.h"
#include "core/data/LocalConnection.h"
#include "core/output/DocumentTemplates.h"
#include "core/output/SheetCells.h"
#include "office/FileWrite.h"
#include "office/Range.h"
#include "office/Workbook.h"
#include "office/Worksheet.h"

#include <QDir>
#include <QFileInfo>

namespace ruvo {

using office::Color;
using office::HAlign;
using office::Range;
using office::VAlign;

bool CashReportData::balanceShown() const
{
    // A balance that prints as "0,00", such as 0.004, counts as none. The previous-balance lines
    // and their highlight are then left out.
    return format2n(balance) != QStringLiteral("0,00");
}

namespace CashReport {

namespace {

const Color kLightFill = Color::fromArgb(0xFFF2F2F2);
const Color kHeadFill = Color::fromArgb(0xFFDDE4EE);

// A total as the report writes it: a number, or nothing when it reads "0,00".
void setTotal(office::Worksheet &s, int row, int column, double value)
{
    // Same test as balanceShown: a total that would read "0,00" leaves the cell blank rather than
    // showing a zero.
    if (format2n(value) == QStringLiteral("0,00"))
        s.setText(row, column, QString());
    else
        s.setNumber(row, column, roundHalfAway(value, 2));
}

void setAmount(office::Worksheet &s, int row, int column, const QString &text)
{
    double v = 0;
    // An empty amount stays blank, a number goes in as a rounded number, and any other text (such
    // as "5000р" from an older book) is written as it stands.
    if (text.trimmed().isEmpty())
        s.setText(row, column, QString());
    else if (tryParseNumber(text, &v))
        s.setNumber(row, column, Money::round(v));
    else
        s.setText(row, column, text);
}

} // namespace

QString templateName()
{
    return QStringLiteral("Шаблон Движение.xlsx");
}

void buildTemplate(office::Workbook &book)
{
    office::Worksheet &s = *book.sheet(0);
    s.setName(QStringLiteral("Движение средств"));
    // The eighth, wider column holds the note.
    const double widths[] = {12, 13, 13, 13, 13, 13, 13, 30};
    for (int c = 1; c <= 8; ++c)
        s.setColumnWidth(c, widths[c - 1]);
    s.setText(1, 1, QStringLiteral("Заказчик:"));
    s.setText(2, 1, QStringLiteral("Объект:"));
    s.setText(3, 1, QStringLiteral("Подрядчик:"));
    s.range(1, 1, 3, 1).setBold();
    // fill() puts the work name in column 3 of this row, not next to the label.
    s.setText(5, 1, QStringLiteral("Наименование работ:"));
    s.range(5, 1, 5, 1).setBold();
    s.setText(7, 1, QStringLiteral("Движение средств"));
    s.range(7, 1, 7, 8).merge().setBold().setFontSize(14).setHorizontalAlignment(HAlign::Center);
    // Row 8 stays empty here; fill() writes the period line into this merged row.
    s.range(8, 1, 8, 8).merge().setHorizontalAlignment(HAlign::Center).setItalic();
    // Row 9, column 8 takes the overall balance text that fill() writes.
    s.range(9, 8, 9, 8).setBold().setHorizontalAlignment(HAlign::Right);
    const QStringList heads
        = {QStringLiteral("Дата"),     QStringLiteral("Приход"),    QStringLiteral("Моя з/п"),
           QStringLiteral("Материал"), QStringLiteral("Транспорт"), QStringLiteral("З/п рабочим"),
           QStringLiteral("Прочее"),   QStringLiteral("Примечание")};
    for (int c = 1; c <= heads.size(); ++c) {
        s.setText(10, c, heads.at(c - 1));
        // Each heading spans rows 10 and 11, so entries start below row 11.
        s.range(10, c, 11, c).merge();
    }
    s.range(10, 1, 11, 8)
        .setBold()
        .setWrapText()
        .setHorizontalAlignment(HAlign::Center)
        .setVerticalAlignment(VAlign::Center)
        .setInteriorColor(kHeadFill)
        .setBorders(Range::Continuous, Range::Thin);
    SheetCells::a4PageSetup(s);
}

QByteArray templateXlsx()
{
    office::Workbook book;
    buildTemplate(book);
    return book.toXlsx();
}

QString writeTemplateIfMissing(const QString &shFolder)
{
    // The lambda builds the workbook only when the template file is missing.
    return DocumentTemplates::writeIfMissing(shFolder, templateName(),
                                             [] { return templateXlsx(); });
}

namespace {

struct CurrencyText
{
    const char16_t *name;
    const char16_t *sign;
};

// In the order of AmountInWords::Currency.
constexpr CurrencyText kCurrencies[AmountInWords::CurrencyCount] = {
    {u"Рубль РФ", u"р."},          {u"Доллар США", u"$"}, {u"Гривна", u"грн."},
    {u"Белорусский рубль", u"Br"}, {u"Тенге", u"тг."},
};

const CurrencyText &currencyText(AmountInWords::Currency currency)
{
    const int i = int(currency);
    // An out-of-range currency falls back to the first entry, the ruble.
    return kCurrencies[i >= 0 && i < AmountInWords::CurrencyCount ? i : 0];
}

} // namespace

QString currencyName(AmountInWords::Currency currency)
{
    return QString::fromUtf16(currencyText(currency).name);
}

QString currencySign(AmountInWords::Currency currency)
{
    return QString::fromUtf16(currencyText(currency).sign);
}

AmountInWords::Currency currencyFromName(const QString &name)
{
    for (int i = 0; i < AmountInWords::CurrencyCount; ++i) {
        if (name == QString::fromUtf16(kCurrencies[i].name))
            return AmountInWords::Currency(i);
    }
    // A name that matches none of the table's names also gives the ruble.
    return AmountInWords::Ruble;
}

CashReportData gather(CashBook &book, const CashFilter &filter)
{
    CashReportData d;
    d.entries = book.entries(filter);
    d.totals = computeTotals(d.entries);
    // The balance depends only on customer and object, not on the period or category of the
    // filter.
    d.balance = book.overallBalance(filter.customer, filter.object);
    d.customer = filter.customer;
    d.object = filter.object;
    d.from = filter.from;
    d.to = filter.to;
    d.month = filter.month;
    for (const CashEntry &e : d.entries)
        d.receipts += book.receiptLines(e.receiptKey);
    return d;
}

Outcome check(const CashReportData &data)
{
    // A report needs at least one entry, a date on its first row, and a full party.
    if (data.entries.isEmpty() || data.entries.first().date.isEmpty() || data.customer.isEmpty()
        || data.object.isEmpty())
        return Outcome::refused(QStringLiteral("Пустая затея"));
    return Outcome::ok();
}

QString reportPath(const QString &folder, const CashReportData &data)
{
    // The file name is "Движение средств ", then customer, two spaces, object, " от " and the
    // filter's end date. Each party name passes through safePathComponent so it can form part of a
    // path.
    return QDir(folder).filePath(QStringLiteral("Движение средств ")
                                 + safePathComponent(data.customer) + QStringLiteral("  ")
                                 + safePathComponent(data.object) + QStringLiteral(" от ")
                                 + shortDate(data.to) + QStringLiteral(".xlsx"));
}

QString periodLine(const CashReportData &data)
{
    if (data.entries.isEmpty())
        return QString();
    const QString firstText = data.entries.first().date;
    const QString lastText = data.entries.last().date;
    const QString dash = QStringLiteral(" – ");
    // Without a month, the period is simply the first and last row's date texts.
    if (data.month <= 0)
        return firstText + dash + lastText;
    const QDate first = parseShortDate(firstText);
    const QDate last = parseShortDate(lastText);
    // A month with both dates in one year gives e.g. "За  <month>  <year>г.", using the caller's
    // month text.
    if (first.isValid() && last.isValid() && first.year() == last.year())
        return QStringLiteral("За  ") + data.monthText + QStringLiteral("  ")
            + QString::number(first.year()) + QStringLiteral("г.");
    if (!first.isValid())
        return firstText + dash + lastText;
    // Otherwise the first row's whole month is shown. One month past its 1st, less a day, is its
    // last day, so a leap-year February ends on the 29th.
    const QDate begin(first.year(), first.month(), 1);
    return shortDate(begin) + dash + shortDate(begin.addMonths(1).addDays(-1));
}

void fill(office::Workbook &book, const CashReportData &data)
{
    office::Worksheet &s = *book.sheet(0);
    s.setName(QStringLiteral("Движение средств"));
    s.setText(1, 2, data.customer);
    s.setText(2, 2, data.object);
    s.setText(3, 2, data.contractor);
    s.setText(5, 3, data.workName);
    s.setText(8, 1, periodLine(data));
    s.setText(9, 8, QStringLiteral("Общий остаток  ") + format2n(data.balance));
    // Column 3's heading is written again, so the report carries this caption whatever the
    // template holds there.
    s.setText(10, 3, QStringLiteral("Моя з/п"));

    const int n = int(data.entries.size());
    for (int i = 0; i < n; ++i) {
        const CashEntry &e = data.entries.at(i);
        const int row = kFirstEntryRow + i;
        s.setText(row, 1, e.date);
        for (int a = 0; a < kCashAmountCount; ++a)
            setAmount(s, row, 2 + a, e.amounts[size_t(a)]);
        s.setText(row, 8, e.note);
        // Every other row, starting with the first entry, gets the light fill.
        if (i % 2 == 0)
            s.range(row, 1, row, 8).setInteriorColor(kLightFill);
    }
    // With no entries there is no range to format; a range ending at kFirstEntryRow - 1 would run
    // backwards.
    if (n > 0) {
        s.range(kFirstEntryRow, 1, kFirstEntryRow + n - 1, 8)
            .setBorders(Range::Continuous, Range::Thin);
        s.range(kFirstEntryRow, 2, kFirstEntryRow + n - 1, 7).setNumberFormat(u"# ##0,00");
    }

    const CashTotals &t = data.totals;
    // Totals sit at n + 12 and the summary lines start at n + 14, two rows lower.
    const int totalRow = n + 12;
    s.setText(totalRow, 1, QStringLiteral("ИТОГО"));
    for (int a = 0; a < kCashAmountCount; ++a)
        setTotal(s, totalRow, 2 + a, t.amounts[size_t(a)]);
    s.range(totalRow, 1, totalRow, 8).setBold().setBorders(Range::Continuous, Range::Thin);
    s.range(totalRow, 2, totalRow, 7).setNumberFormat(u"# ##0,00");

    struct Line
    {
        QString label;
        double value;
    };
    QList<Line> lines = {{QStringLiteral("Приход"), t.amount(CashAmount::Income)},
                         {QStringLiteral("Расход"), t.expenses()},
                         {QStringLiteral("Текущий статок"), t.remainder()}};
    if (data.balanceShown()) {
        // The previous balance is what remains of the overall balance after this period. For
        // example, an overall balance of 1500 with a remainder of 400 gives 1100.
        lines << Line {QStringLiteral("Предыдущий остаток"),
                       Money::round(Money::round(data.balance) - t.remainder())}
              << Line {QStringLiteral("Итого остаток"), data.balance};
    }
    int row = n + 14;
    for (const Line &l : lines) {
        s.setText(row, 1, l.label);
        setTotal(s, row, 3, l.value);
        s.range(row, 3, row, 3).setNumberFormat(u"# ##0,00");
        ++row;
    }
    if (data.balanceShown()) {
        // n + 18 is the fifth summary line, "Итого остаток", which exists only when the balance
        // lines were added.
        s.range(n + 18, 1, n + 18, 3)
            .setBold()
            .setInteriorColor(kHeadFill)
            .setBorder(Range::EdgeTop, Range::Continuous, Range::Medium);
    }

    if (!data.withReceipts)
        return;
    // This leaves one empty row between the summary and the materials table.
    row += 1;
    s.setText(row, 1,
              QStringLiteral("Материалы (") + currencySign(data.currency) + QStringLiteral("):"));
    s.range(row, 1, row, 1).setBold();
    ++row;
    // The name gets three columns so that a material's name is read whole;
    // the amounts take the remaining columns, the wide note column the sum.
    struct Column
    {
        QString head;
        int first;
        int last;
    };
    const Column columns[]
        = {{QStringLiteral("Дата"), 1, 1},     {QStringLiteral("Наименование"), 2, 4},
           {QStringLiteral("Ед. изм."), 5, 5}, {QStringLiteral("Кол-во"), 6, 6},
           {QStringLiteral("Цена"), 7, 7},     {QStringLiteral("Сумма"), 8, 8}};
    for (const Column &c : columns) {
        s.setText(row, c.first, c.head);
        if (c.last > c.first)
            s.range(row, c.first, row, c.last).merge();
    }
    s.range(row, 1, row, 8)
        .setBold()
        .setHorizontalAlignment(HAlign::Center)
        .setInteriorColor(kHeadFill);
    const int firstLine = row;
    double sum = 0;
    for (const ReceiptLine &l : data.receipts) {
        ++row;
        s.setText(row, 1, l.date);
        s.setText(row, 2, l.name);
        s.range(row, 2, row, 4).merge().setWrapText();
        s.setText(row, 5, l.unit);
        s.range(row, 5, row, 5).setHorizontalAlignment(HAlign::Center);
        setAmount(s, row, 6, l.quantity);
        setAmount(s, row, 7, l.price);
        setAmount(s, row, 8, l.sum);
        // Each line's sum is counted like an entry amount, rounded before it is added. setAmount
        // above only decides how the cell shows it.
        sum = Money::round(sum + Money::round(parseNumber(l.sum)));
    }
    // The number formats apply only when at least one receipt line was written.
    if (row > firstLine) {
        s.range(firstLine + 1, 6, row, 6).setNumberFormat(u"# ##0,###");
        s.range(firstLine + 1, 7, row, 8).setNumberFormat(u"# ##0,00");
    }
    // The "Итого" row is written even with no receipt lines; it then shows 0.
    ++row;
    s.setText(row, 1, QStringLiteral("Итого"));
    s.range(row, 2, row, 4).merge();
    s.setNumber(row, 8, roundHalfAway(sum, 2));
    s.range(row, 8, row, 8).setNumberFormat(u"# ##0,00");
    s.range(row, 1, row, 8).setBold();
    // Borders run from the heading row to the total row, the lines between included.
    s.range(firstLine, 1, row, 8).setBorders(Range::Continuous, Range::Thin);
}

Outcome write(const QString &shFolder, const CashReportData &data, const QString &target)
{
    const Outcome checked = check(data);
    if (!checked.succeeded())
        return checked;
    // The cause of a failed template write is kept only for the message below.
    const QString cause = writeTemplateIfMissing(shFolder);
    const QString templatePath = QDir(shFolder).filePath(templateName());
    // The check is on the file itself, so a template that already existed passes even if the write
    // above did nothing.
    if (!QFileInfo::exists(templatePath))
        return Outcome::failed(
            QStringLiteral("Отсутствует файл ") + QDir::toNativeSeparators(templatePath), cause);
    try {
        office::Workbook book;
        book.load(templatePath);
        fill(book, data);
        book.save(target);
    } catch (const Error &e) {
        // A failure while loading, filling or saving becomes the Outcome instead of escaping.
        return Outcome::fromError(e);
    }
    return Outcome::ok();
}

void writeCompanionData(LocalConnection &estimate, const CashReportData &data)
{
    runBatch(estimate.db(),
             {QStringLiteral("DROP TABLE IF EXISTS cash;"),
              QStringLiteral("DROP TABLE IF EXISTS Account;"),
              QStringLiteral("DROP TABLE IF EXISTS Cheki;")},
             true);
    // Reopening creates empty `cash` and `Account` tables.
    estimate.close();
    SqliteDatabase &db = estimate.db();
    // All inserts below are committed together at the end.
    Transaction t(db);
    for (const CashEntry &e : data.entries) {
        QVariantList params {e.date};
        // The six amounts follow the enum order, which matches the columns prihod to prochee.
        for (const QString &a : e.amounts)
            params << a;
        params << e.note;
        db.exec(QStringLiteral("INSERT INTO cash (data, prihod, myzp, material, transport, "
                               "workzp, prochee, note) values (?,?,?,?,?,?,?,?)"),
                params);
    }
    const auto flag = [](bool on) {
        // True is stored as "-1" and false as "0".
        return on ? QStringLiteral("-1") : QStringLiteral("0");
    };
    QList<QPair<QString, QString>> account = {
        {QStringLiteral("LabelZakaz"), data.customer},
        {QStringLiteral("LabelObject"), data.object},
        {QStringLiteral("ComboBoxPodryad"), data.contractor},
        {QStringLiteral("EditNameWork"), data.workName},
        {QStringLiteral("DateBegin"), shortDate(data.from)},
        {QStringLiteral("DateEnd"), shortDate(data.to)},
        {QStringLiteral("ComboBoxMonth"), data.monthText},
        {QStringLiteral("ComboBoxYear"), data.yearText},
        {QStringLiteral("EditLastBalance"), format2n(data.balance)},
        {QStringLiteral("EditLastBalance.Visible"), flag(data.balanceShown())},
        {QStringLiteral("CheckBoxCheki.IsChecked"), flag(data.withReceipts)},
    };
    const QStringList cells = data.totals.cells();
    // Only the first eight cells are written: the six amounts, "Расходы" and "Остаток". Every row
    // shares one name, so the companion reads them by their order.
    for (int i = 0; i < 8; ++i)
        account.append({QStringLiteral("StrGridItigo"), cells.at(i)});
    for (const auto &[name, value] : account)
        db.exec(QStringLiteral("INSERT INTO Account (name, value) values (?,?);"), {name, value});
    if (data.withReceipts) {
        // The Cheki table is created only when receipts are included; its note column holds the
        // currency sign.
        db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS Cheki (id INTEGER PRIMARY KEY "
                               "AUTOINCREMENT, data TEXT, name TEXT, edizm TEXT, kolvo TEXT, "
                               "price TEXT, sum TEXT, note TEXT )"));
        for (const ReceiptLine &l : data.receipts)
            db.exec(
                QStringLiteral("INSERT INTO Cheki (data, name, edizm, kolvo, price, sum, "
                               "note) values (?,?,?,?,?,?,?);"),
                {l.date, l.name, l.unit, l.quantity, l.price, l.sum, currencySign(data.currency)});
    }
    t.commit();
}

} // namespace CashReport
} // namespace ruvo
