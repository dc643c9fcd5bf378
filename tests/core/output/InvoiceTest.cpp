/*
 * Tests the invoice output: the built-in template is built into a workbook, filled from
 * InvoiceData and read back from xlsx, so the checks see the cells a spreadsheet program would
 * see. InvoiceAmounts is the running amount the invoice window keeps while VAT settings, services
 * or an estimate total change, and its result becomes InvoiceData::amount before filling. Other
 * tests cover the output file name, writing templates to disk, a failed write that must leave the
 * earlier invoice in place, the seller and buyer lookups in the registries, and the hand-over
 * table in the estimate database. Most tests start from sample() and read the sheet through
 * written().
 */
#include "core/output/Invoice.h"
#include "core/TestSupport.h"
#include "core/common/NumberText.h"
#include "core/data/Databases.h"
#include "core/data/SqliteDatabase.h"
#include "core/output/DocumentTemplates.h"
#include "core/output/InvoiceTemplate.h"
#include "core/parties/CustomerRegistry.h"
#include "office/FileWrite.h"
#include "office/Workbook.h"

#include <QFile>
#include <cerrno>
#include <cmath>

using namespace ruvo;
using namespace ruvo::InvoiceTemplate::Cell;

namespace {

// Three named services of 100000.01, 30000 and 20000, so the sum is 150000.01 and its kopeck has
// to survive the float arithmetic; number "7" and 5 March 2024 show up again in the heading and
// file-name tests.
InvoiceData sample()
{
    InvoiceData d;
    d.number = QStringLiteral("7");
    d.date = QDate(2024, 3, 5);
    d.seller = QStringLiteral("ИП Соколов");
    d.buyer = QStringLiteral("Иванов Пётр");
    d.services = {{{QStringLiteral("Отделочные работы"), 100000.01},
                   {QStringLiteral("Вывоз мусора"), 30000},
                   {QStringLiteral("Доставка материалов"), 20000}}};
    // The amount is taken from the services rather than typed, so the printed total and the count
    // line agree with the service rows.
    d.amount = Invoice::servicesSum(d.services);
    return d;
}

// The filled sheet as the customer's spreadsheet program reads it back.
std::unique_ptr<office::Workbook> written(const InvoiceData &d)
{
    office::Workbook book;
    InvoiceTemplate::build(book);
    Invoice::fill(book, d);
    // Reloading from the saved bytes means cell types and rounding are checked as stored in the
    // file, not as held in memory.
    auto back = std::make_unique<office::Workbook>();
    back->loadXlsx(book.toXlsx());
    return back;
}

// Rounding to whole kopecks absorbs binary fractions: 166.67 is stored as 166.66999…, times 100
// gives 16666.999…, and llround gives 16667.
qint64 kopecks(const QVariant &v)
{
    return std::llround(v.toDouble() * 100);
}

// One VAT setting with the amount InvoiceAmounts should reach and the subtotal, VAT and label the
// sheet should print for it.
struct VatCase
{
    const char *name;
    bool on;
    InvoiceVatMode mode;
    double amount; // "Сумма" after the VAT controls
    double subtotal;
    double vat;
    const char *label;
};

// Base 1000 at 20 %: the window's amount, then what the sheet shows.
TEST(Invoice, AmountSubtotalVatAndWordsByVatMode)
{
    // Added: 1000 + 20 % = 1200. Included: the VAT is inside the 1000, 1000·20/120 = 166.666…,
    // printed as 166.67. Off: the mode is still passed, but the expected amount stays 1000, the
    // label reads "Без НДС" and the VAT cell is empty.
    const VatCase cases[] = {
        {"added", true, InvoiceVatMode::Added, 1200, 1000, 200, "НДС (20%):"},
        {"included", true, InvoiceVatMode::Included, 1000, 1000, 166.67, "В том числе НДС (20%):"},
        {"none", false, InvoiceVatMode::Included, 1000, 1000, 0, "Без НДС"}};
    for (const VatCase &c : cases) {
        SCOPED_TRACE(c.name);
        InvoiceAmounts amounts;
        amounts.setAmount(1000);
        amounts.applyVat(c.on, c.mode, 20);
        EXPECT_DOUBLE_EQ(amounts.amount(), c.amount);

        InvoiceData d = sample();
        // Only one of the three service rows is filled, so the template drops the other two and
        // every totals row moves up by two.
        d.services = {{{QStringLiteral("Ремонт"), 1000}, {}, {}}};
        // The sheet is filled with exactly what the window computed, so amount and sheet are
        // checked together.
        d.amount = amounts.amount();
        d.vatOn = c.on;
        d.vatMode = c.mode;
        d.vatRate = 20;
        const auto book = written(d);
        const office::Worksheet &s = *book->sheet(0);
        // Two service rows went: the totals stand two rows higher.
        const int shift = 2;
        // The subtotal is 1000 in every case: the base when VAT is added, the service sum that
        // already holds the VAT when it is included.
        EXPECT_EQ(kopecks(s.value(SubtotalRow - shift, SumColumn)), std::llround(c.subtotal * 100));
        EXPECT_EQ(s.text(VatRow - shift, FirstColumn), QString::fromUtf8(c.label));
        if (c.on)
            EXPECT_EQ(kopecks(s.value(VatRow - shift, SumColumn)), std::llround(c.vat * 100));
        else
            EXPECT_EQ(s.text(VatRow - shift, SumColumn), QString());
        EXPECT_EQ(kopecks(s.value(TotalRow - shift, SumColumn)), std::llround(c.amount * 100));
        EXPECT_EQ(s.text(WordsRow - shift, FirstColumn),
                  AmountInWords::amountInWords(c.amount, AmountInWords::Ruble));
        // The last hand-over pair must carry the same VAT as vatOf, formatted by formatGeneral.
        EXPECT_EQ(Invoice::handOverRows(d).last().second, formatGeneral(Invoice::vatOf(d)));
    }
}

// Two services at one VAT mode and rate, with the kopeck results the printed lines must show.
struct BillCase
{
    const char *name;
    InvoiceVatMode mode;
    double rate;
    double first, second; // the two services
    double subtotal; // "Итого"
    double vat;
    double due; // "Всего к оплате"
};

// The invoice as the customer's accountant checks it: the service lines
// add up to "Итого", "Итого" and the VAT on top of it add up to the amount
// to pay, each line in kopecks as printed; the VAT set before or after the
// services, the result is the same.
TEST(Invoice, PrintedLinesAddUpToTheKopeck)
{
    // Worked cases: 1234.56 + 0.01 = 1234.57, 20 % of it is 246.914 → 246.91, due 1481.48, so the
    // VAT is rounded before it is added; 0.25 at 10 % is 0.025 → 0.03; included, 1234.57·10/110 =
    // 112.233… → 112.23 and 100·20/120 = 16.666… → 16.67.
    const BillCase cases[]
        = {{"added 20", InvoiceVatMode::Added, 20, 1000, 500, 1500, 300, 1800},
           {"added 20 kopecks", InvoiceVatMode::Added, 20, 1234.56, 0.01, 1234.57, 246.91, 1481.48},
           {"added 10 kopecks", InvoiceVatMode::Added, 10, 333.33, 333.33, 666.66, 66.67, 733.33},
           {"added 10 half a kopeck", InvoiceVatMode::Added, 10, 0.2, 0.05, 0.25, 0.03, 0.28},
           {"included 20", InvoiceVatMode::Included, 20, 1000, 500, 1500, 250, 1500},
           {"included 10 kopecks", InvoiceVatMode::Included, 10, 1234.56, 0.01, 1234.57, 112.23,
            1234.57},
           {"included 20 kopecks", InvoiceVatMode::Included, 20, 99.99, 0.01, 100, 16.67, 100}};
    for (const BillCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::array<InvoiceService, 3> services
            = {{{QStringLiteral("Работы"), c.first}, {QStringLiteral("Материалы"), c.second}, {}}};
        // The due amount must not depend on whether VAT was ticked before or after the services
        // were typed.
        for (const bool vatFirst : {true, false}) {
            SCOPED_TRACE(vatFirst ? "VAT ticked first" : "VAT ticked last");
            InvoiceAmounts amounts;
            if (vatFirst)
                amounts.applyVat(true, c.mode, c.rate);
            amounts.setServices(services);
            if (!vatFirst)
                amounts.applyVat(true, c.mode, c.rate);
            EXPECT_EQ(std::llround(amounts.amount() * 100), std::llround(c.due * 100));
        }
        // The sheet is then filled from one order only; the loop above has already shown both
        // orders give the same due amount.
        InvoiceAmounts amounts;
        amounts.applyVat(true, c.mode, c.rate);
        amounts.setServices(services);

        InvoiceData d = sample();
        d.services = services;
        d.amount = amounts.amount();
        d.vatOn = true;
        d.vatMode = c.mode;
        d.vatRate = c.rate;
        const auto book = written(d);
        const office::Worksheet &s = *book->sheet(0);
        // The third service is empty, so one service row is removed and the totals sit one row
        // higher.
        const int shift = 1; // one service row went
        const qint64 lines = kopecks(s.value(FirstServiceRow, SumColumn))
            + kopecks(s.value(FirstServiceRow + 1, SumColumn));
        const qint64 subtotal = kopecks(s.value(SubtotalRow - shift, SumColumn));
        const qint64 vat = kopecks(s.value(VatRow - shift, SumColumn));
        const qint64 due = kopecks(s.value(TotalRow - shift, SumColumn));
        // The accountant's check: the printed service lines add up to the printed subtotal
        // exactly, in kopecks.
        EXPECT_EQ(lines, subtotal);
        EXPECT_EQ(subtotal, std::llround(c.subtotal * 100));
        EXPECT_EQ(vat, std::llround(c.vat * 100));
        EXPECT_EQ(due, std::llround(c.due * 100));
        // With VAT added, subtotal + VAT gives the due amount; with VAT included the due amount is
        // the subtotal itself.
        EXPECT_EQ(c.mode == InvoiceVatMode::Added ? subtotal + vat : subtotal, due);
        // Every printed amount is a whole number of kopecks.
        for (const int row : {SubtotalRow - shift, VatRow - shift, TotalRow - shift})
            EXPECT_DOUBLE_EQ(s.value(row, SumColumn).toDouble() * 100,
                             double(kopecks(s.value(row, SumColumn))));
        // The count line must end with the due amount in format2n followed by " руб.".
        EXPECT_TRUE(s.text(CountRow - shift, FirstColumn)
                        .endsWith(format2n(c.due) + QStringLiteral(" руб.")));
        EXPECT_EQ(s.text(WordsRow - shift, FirstColumn),
                  AmountInWords::amountInWords(c.due, AmountInWords::Ruble));
        EXPECT_EQ(std::llround(Invoice::vatOf(d) * 100), std::llround(c.vat * 100));
    }
}

// 150000.01 has no exact binary form; the amount, the printed total of 15000001 kopecks, the count
// line and the words must all keep the one kopeck.
TEST(Invoice, KopecksOfLargeAmountsSurvive)
{
    InvoiceAmounts amounts;
    amounts.setServices({{{QString(), 150000.01}, {}, {}}});
    // format2n groups thousands with a non-breaking space and uses a comma before the kopecks.
    EXPECT_EQ(format2n(amounts.amount()), QStringLiteral("150\u00A0000,01"));
    InvoiceData d = sample();
    d.services = {{{QStringLiteral("Ремонт"), 150000.01}, {}, {}}};
    d.amount = amounts.amount();
    const auto book = written(d);
    const office::Worksheet &s = *book->sheet(0);
    // One service row is kept, so the totals stand two rows higher.
    EXPECT_EQ(kopecks(s.value(TotalRow - 2, SumColumn)), 15000001);
    EXPECT_TRUE(s.text(CountRow - 2, FirstColumn).endsWith(QStringLiteral("150\u00A0000,01 руб.")));
    EXPECT_TRUE(Invoice::words(d).contains(QStringLiteral("01 копейка")))
        << Invoice::words(d).toStdString();
}

// setAmount(1000) with 20 % added gives 1200. setServices then replaces the base with 600 and the
// VAT is put on it again: 720. vatOf on an added 720 gives 720·20/120 = 120.
TEST(Invoice, VatFollowsTheInvoicesOwnAmount)
{
    InvoiceAmounts amounts;
    amounts.setAmount(1000);
    amounts.applyVat(true, InvoiceVatMode::Added, 20);
    EXPECT_DOUBLE_EQ(amounts.amount(), 1200);
    // A service amount typed afterwards: the VAT is put on the new sum.
    amounts.setServices({{{QString(), 600}, {}, {}}});
    EXPECT_DOUBLE_EQ(amounts.amount(), 720);
    InvoiceData d;
    d.amount = amounts.amount();
    d.vatOn = true;
    d.vatMode = InvoiceVatMode::Added;
    d.vatRate = 20;
    EXPECT_DOUBLE_EQ(Invoice::vatOf(d), 120);
    // Included, the VAT is the rate's share of the invoice's own amount.
    d.vatMode = InvoiceVatMode::Included;
    d.amount = 600;
    EXPECT_DOUBLE_EQ(Invoice::vatOf(d), 100);
    d.vatRate = 22;
    // 600·22/122 = 108.196…; the exact equality with 108.2 shows vatOf rounds to the kopeck.
    EXPECT_DOUBLE_EQ(Invoice::vatOf(d), 108.2);
}

// The rate works on the stored base, not on the last amount: 5000 → 6000 at 20 %, then 5500 at 10
// % instead of 6600, and switching VAT off gives back 5000.
TEST(Invoice, SwitchingVatOffKeepsTheTypedAmount)
{
    InvoiceAmounts amounts;
    amounts.setAmount(5000);
    amounts.takeEstimateTotal(0.001); // an estimate of "0,00" changes nothing
    EXPECT_DOUBLE_EQ(amounts.amount(), 5000);
    amounts.applyVat(true, InvoiceVatMode::Added, 20);
    EXPECT_DOUBLE_EQ(amounts.amount(), 6000);
    amounts.applyVat(true, InvoiceVatMode::Added, 10);
    EXPECT_DOUBLE_EQ(amounts.amount(), 5500);
    amounts.applyVat(false, InvoiceVatMode::Added, 10);
    EXPECT_DOUBLE_EQ(amounts.amount(), 5000);
    // With VAT off, an estimate total replaces both the amount and the base.
    amounts.takeEstimateTotal(73250.5);
    EXPECT_DOUBLE_EQ(amounts.amount(), 73250.5);
    EXPECT_DOUBLE_EQ(amounts.base(), 73250.5);
}

// Requisites must be stored as text cells: a number cell would drop the leading zeros of
// "0012345678" and "012301001", and a 20-digit account does not fit the precision of a double.
TEST(Invoice, RequisitesStayTexts)
{
    InvoiceData d = sample();
    d.bik = QStringLiteral("044525225");
    d.inn = QStringLiteral("0012345678");
    d.kpp = QStringLiteral("012301001");
    d.account = QStringLiteral("40702810900000012345");
    d.corrAccount = QStringLiteral("30101810400000000225");
    d.bank = QStringLiteral("ПАО Сбербанк г. Москва");
    const auto book = written(d);
    const office::Worksheet &s = *book->sheet(0);
    const std::pair<std::pair<int, int>, QString> cells[]
        = {{{BikRow, ValueColumn}, d.bik},
           {{InnRow, InnColumn}, d.inn},
           {{InnRow, KppColumn}, d.kpp},
           {{AccountRow, ValueColumn}, d.account},
           {{CorrAccountRow, ValueColumn}, d.corrAccount},
           {{BankRow, FirstColumn}, d.bank}};
    for (const auto &[at, text] : cells) {
        const QVariant v = s.value(at.first, at.second);
        EXPECT_EQ(v.typeId(), QMetaType::QString) << text.toStdString();
        EXPECT_EQ(v.toString(), text);
    }
}

// Each service row gets its position 1..3, its name and its amount. The heading writes the date as
// "5 Марта 2024г." with the month capitalised, and the count line holds the number of services and
// the total.
TEST(Invoice, AllThreeServicesReachTheSheet)
{
    const InvoiceData d = sample();
    const auto book = written(d);
    const office::Worksheet &s = *book->sheet(0);
    for (int i = 0; i < 3; ++i) {
        const int row = FirstServiceRow + i;
        EXPECT_EQ(s.text(row, FirstColumn), QString::number(i + 1));
        EXPECT_EQ(s.text(row, NameColumn), d.services[i].name);
        EXPECT_EQ(kopecks(s.value(row, SumColumn)), std::llround(d.services[i].amount * 100));
    }
    EXPECT_EQ(s.text(SubtotalRow, FirstColumn), QStringLiteral("Итого:"));
    EXPECT_EQ(s.text(CountRow, FirstColumn),
              QStringLiteral("Всего наименований 3, на сумму 150\u00A0000,01 руб."));
    EXPECT_EQ(s.text(HeadingRow, FirstColumn),
              QStringLiteral("Счет на оплату № 7 от 5 Марта 2024г."));
    EXPECT_EQ(s.text(SellerRow, PartyColumn), d.seller);
}

// A service that has an amount but no name is still listed and printed; only the fully empty third
// entry drops out, so exactly one row is removed.
TEST(Invoice, UnnamedMiddleServiceStillCounts)
{
    InvoiceData d = sample();
    d.services[1].name.clear();
    d.services[2] = {};
    const QList<InvoiceService> listed = Invoice::listedServices(d);
    ASSERT_EQ(listed.size(), 2);
    EXPECT_DOUBLE_EQ(listed[1].amount, 30000);
    const auto book = written(d);
    EXPECT_EQ(book->sheet(0)->text(SubtotalRow - 1, FirstColumn), QStringLiteral("Итого:"));
}

// The legal data and the buyer's phone reach the party lines only when the add-legal flags are
// set. Hand-over row 5 carries the buyer with the legal data but without the phone.
TEST(Invoice, PartyLinesWithLegalData)
{
    InvoiceData d = sample();
    d.sellerLegal = QStringLiteral("ИНН 7701");
    d.buyerLegal = QStringLiteral("паспорт 1234");
    d.buyerPhone = QStringLiteral("+7 900 1");
    EXPECT_EQ(Invoice::sellerLine(d), d.seller);
    EXPECT_EQ(Invoice::buyerLine(d), d.buyer);
    d.sellerAddLegal = d.buyerAddLegal = true;
    EXPECT_EQ(Invoice::sellerLine(d), QStringLiteral("ИП Соколов, ИНН 7701"));
    EXPECT_EQ(Invoice::buyerLine(d), QStringLiteral("Иванов Пётр, паспорт 1234, +7 900 1"));
    const auto rows = Invoice::handOverRows(d);
    EXPECT_EQ(rows.at(5),
              (QPair<QString, QString>(QStringLiteral("ComboBoxZakaz"),
                                       QStringLiteral("Иванов Пётр, паспорт 1234"))));
}

// The file name uses the invoice date as dd.MM.yyyy. A '/' in the number becomes '`' so it cannot
// make a folder. With no number the name falls back to the given time, "06.03.2024 143005".
TEST(Invoice, FileNameHasNoSlashes)
{
    InvoiceData d = sample();
    const QDateTime now(QDate(2024, 3, 6), QTime(14, 30, 5));
    EXPECT_EQ(Invoice::outputPath(QStringLiteral("/docs"), d, now),
              QStringLiteral("/docs/Счет на оплату №7 от 05.03.2024.xlsx"));
    d.number = QStringLiteral("7/2");
    EXPECT_EQ(Invoice::outputPath(QStringLiteral("/docs"), d, now),
              QStringLiteral("/docs/Счет на оплату №7`2 от 05.03.2024.xlsx"));
    d.number.clear();
    EXPECT_EQ(Invoice::outputPath(QStringLiteral("/docs"), d, now),
              QStringLiteral("/docs/Счет на оплату 06.03.2024 143005.xlsx"));
}

// Each test gets a temporary folder holding the default templates. TearDown clears any injected
// write fault so it cannot reach the next test.
class InvoiceFiles : public ::testing::Test
{
protected:
    void SetUp() override { DocumentTemplates::writeMissingTemplates(dir.path()); }
    void TearDown() override { injectWriteFault(std::nullopt); }

    // An unreadable or missing file reads as empty, so a comparison of contents also notices a
    // file that has gone.
    QByteArray content(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    test::TempFolder dir;
};

// writeMissingTemplates returns the names it wrote. A template the user has edited must not be in
// that list, and its bytes must stay the same.
TEST_F(InvoiceFiles, TemplateWrittenWhenMissingAndKeptWhenEdited)
{
    const QString path = dir.file(InvoiceTemplate::fileName());
    // The file carries the time it was written, so its cells are compared.
    office::Workbook written, builtIn;
    written.load(path);
    builtIn.loadXlsx(InvoiceTemplate::xlsx());
    // The cells of the first 60 rows and 20 columns are compared one by one, not the bytes of the
    // file.
    for (int row = 1; row <= 60; ++row)
        for (int column = 1; column <= 20; ++column)
            ASSERT_EQ(written.sheet(0)->text(row, column), builtIn.sheet(0)->text(row, column))
                << row << ':' << column;
    office::Workbook edited;
    edited.load(path);
    edited.sheet(0)->setText(1, 2, QStringLiteral("Наш логотип"));
    edited.save(path);
    const QByteArray mine = content(path);
    EXPECT_FALSE(
        DocumentTemplates::writeMissingTemplates(dir.path()).contains(InvoiceTemplate::fileName()));
    EXPECT_EQ(content(path), mine);
}

TEST_F(InvoiceFiles, FailedFillLeavesTheEarlierInvoice)
{
    const QString target = dir.file(QStringLiteral("out/Счет.xlsx"));
    // The target sits in a subfolder "out", so the first write also has to produce that folder.
    ASSERT_TRUE(Invoice::write(dir.path(), sample(), target).succeeded());
    const QByteArray earlier = content(target);
    ASSERT_FALSE(earlier.isEmpty());

    // Injects an ENOSPC (no space left) error at the Write step of the file writing.
    injectWriteFault(WriteFault {WriteStep::Write, ENOSPC, 10});
    InvoiceData other = sample();
    other.number = QStringLiteral("8");
    EXPECT_TRUE(Invoice::write(dir.path(), other, target).isFailed());
    injectWriteFault(std::nullopt);
    EXPECT_EQ(content(target), earlier);

    // A broken template: nothing is copied over the invoice first.
    QFile broken(dir.file(InvoiceTemplate::fileName()));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a workbook");
    broken.close();
    // A template that is not a workbook fails before anything is written, so the earlier invoice
    // bytes stay.
    EXPECT_TRUE(Invoice::write(dir.path(), other, target).isFailed());
    EXPECT_EQ(content(target), earlier);

    QFile::remove(dir.file(InvoiceTemplate::fileName()));
    const Outcome missing = Invoice::write(dir.path(), other, target);
    // With no template at all, the failure message names the missing file.
    EXPECT_TRUE(missing.message().startsWith(QStringLiteral("Отсутствует файл ")));
}

// Registries on real databases in a temporary folder.
class InvoiceParties : public ::testing::Test
{
protected:
    // Members are set up in the order they are declared: paths must have its folders before
    // Databases opens the files, which is why prepared() is static and runs in the initializer
    // list.
    InvoiceParties() : paths(prepared(dir.path())), module(paths) { }
    static WorkPaths prepared(const QString &folder)
    {
        WorkPaths p(folder);
        p.ensureFolders();
        return p;
    }

    test::TempFolder dir;
    WorkPaths paths;
    Databases module;
    ContractorRegistry contractors {module.parties().db(), module.cashBook().db()};
    CustomerRegistry customers {module.parties().db(), module.cashBook().db()};
};

// The seller and buyer come from the registry by the names picked, whatever
// a registry window shows.
TEST_F(InvoiceParties, LookedUpByName)
{
    ContractorRecord first;
    first.shortName = QStringLiteral("Бригада");
    first.longName = QStringLiteral("ИП Соколов Иван Петрович");
    first.bik = QStringLiteral("044525225");
    first.account = QStringLiteral("40702810900000012345");
    first.legalLine = QStringLiteral("ИНН 0012345678");
    contractors.save(first);
    ContractorRecord second;
    second.shortName = QStringLiteral("Другой");
    second.bik = QStringLiteral("1");
    contractors.save(second);

    struct Case
    {
        QString text;
        QString bik;
    };
    const Case cases[] = {{QStringLiteral("Бригада"), first.bik},
                          {QStringLiteral("ИП Соколов Иван Петрович"), first.bik},
                          {QStringLiteral("Бригада, ИНН 0012345678"), first.bik},
                          {QStringLiteral("Другой"), QStringLiteral("1")},
                          {QString(), QString()},
                          {QStringLiteral("555"), QString()}};
    for (const Case &c : cases) {
        InvoiceData d;
        // A stale value that takeSeller must overwrite, with an empty string when nothing is
        // found.
        d.bik = QStringLiteral("осталось от прошлого");
        Invoice::takeSeller(d, Invoice::findContractor(contractors, c.text));
        EXPECT_EQ(d.bik, c.bik) << c.text.toStdString();
    }
    InvoiceData d;
    Invoice::takeSeller(d, Invoice::findContractor(contractors, QStringLiteral("Бригада")));
    EXPECT_EQ(d.account, first.account);
    EXPECT_EQ(d.sellerLegal, first.legalLine);

    CustomerRecord buyer;
    buyer.name = QStringLiteral("Иванов Пётр");
    buyer.phone = QStringLiteral("+7 900 1");
    buyer.email = QStringLiteral("ivanov@example.ru");
    buyer.legalLine = QStringLiteral("паспорт 1234");
    ASSERT_TRUE(customers.save(buyer, QString()).succeeded());
    // The buyer text carries an address after a comma and must still find the card saved under the
    // bare name.
    d.buyer = QStringLiteral("Иванов Пётр, г. Тула");
    Invoice::takeBuyer(d, customers);
    EXPECT_EQ(d.buyerPhone, buyer.phone);
    EXPECT_EQ(d.buyerEmail, buyer.email);
    EXPECT_EQ(d.buyerLegal, buyer.legalLine);
}

// Writing twice must recreate the Account table, not append to it, so the row count matches a
// single handOverRows.
TEST_F(InvoiceParties, HandOverTableIsRecreated)
{
    InvoiceData d = sample();
    d.vatOn = true;
    d.vatRate = 20;
    d.amount = 1200;
    Invoice::writeHandOver(module.estimate(), d);
    Invoice::writeHandOver(module.estimate(), d);
    const auto rows
        = module.estimate().db().query("SELECT name, value FROM Account ORDER BY id").rows;
    const auto expected = Invoice::handOverRows(d);
    ASSERT_EQ(rows.size(), expected.size());
    EXPECT_EQ(rows.first(), (QStringList {QStringLiteral("edNumber"), QStringLiteral("7")}));
    // With VAT on at 20 % and an amount of 1200, the last row holds the VAT, 200.
    EXPECT_EQ(rows.last(), (QStringList {QStringLiteral("nds"), QStringLiteral("200")}));
    // The ticked VAT box is stored as "-1".
    EXPECT_EQ(rows.at(12), (QStringList {QStringLiteral("CheckBoxNDS"), QStringLiteral("-1")}));
}

} // namespace
