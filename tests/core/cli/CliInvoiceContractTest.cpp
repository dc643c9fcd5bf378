/*
 * Runs the invoice and contract commands end to end. prepare builds a working folder with one
 * contractor, one customer and an estimate that names both. Each test runs the command line on
 * that estimate and opens the written xlsx or docx to check what was filled in. Invoice amounts
 * are checked against the totals command and, in kopecks, against the printed cells. The contract
 * tests check the placeholders left unfilled, the act's contract number, that an existing output
 * is not overwritten, and that headers and footers are filled like the body.
 */
#include "core/CliSupport.h"
#include "core/TestSupport.h"
#include "core/data/Databases.h"
#include "core/estimate/EstimateFile.h"
#include "core/output/ExportFixtures.h"
#include "core/output/InvoiceTemplate.h"
#include "core/parties/ContractorRegistry.h"
#include "core/parties/CustomerRegistry.h"
#include "office/DocxDocument.h"
#include "office/Workbook.h"
#include "office/ZipPackage.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <cmath>

using namespace ruvo;
using namespace ruvo::test;
using namespace ruvo::InvoiceTemplate::Cell;

namespace {

// A working folder with a registry and an estimate of its customer and
// contractor; with a contract number, a KS-2 act whose data hold it.
QString prepare(const TempFolder &dir, const QString &contractNumber = {})
{
    // The registries write through the parties and cash book databases of the Databases module;
    // closeAll releases them before the tests start the command line on the same folder.
    WorkPaths paths(dir.path());
    paths.ensureFolders();
    Databases module(paths);
    ContractorRegistry contractors(module.parties().db(), module.cashBook().db());
    ContractorRecord c;
    c.shortName = QStringLiteral("Бригада");
    c.longName = QStringLiteral("ИП Соколов Иван Петрович");
    c.bik = QStringLiteral("044525225");
    c.account = QStringLiteral("40702810900000012345");
    contractors.save(c);
    CustomerRegistry customers(module.parties().db(), module.cashBook().db());
    CustomerRecord z;
    z.name = QStringLiteral("Иванов Пётр");
    EXPECT_TRUE(customers.save(z, QString()).succeeded());
    const QString file = dir.file(QStringLiteral("Sm/смета.sim"));
    EstimateDocument doc;
    // The estimate is dated 5 March 2024, the date the invoice heading shows.
    EstimateFile::createNew(module, nullptr, doc, QDate(2024, 3, 5));
    doc.rows = sampleRows();
    doc.params.customer = z.name;
    doc.params.contractor = c.shortName;
    doc.params.nameOfWorks = QStringLiteral("Ремонт");
    // Only when a contract number is given does the document become a KS-2 act, with the number
    // stored under EditNumDoc.
    if (!contractNumber.isEmpty()) {
        doc.params.kind = DocumentKind::Ks2Act;
        doc.ks2.append({QStringLiteral("EditNumDoc"), contractNumber});
    }
    EXPECT_TRUE(EstimateFile::save(module, doc, file).succeeded());
    module.closeAll();
    return file;
}

TEST(CliInvoice, InvoiceOfTheDocumentTotal)
{
    TempFolder dir;
    const QString file = prepare(dir);
    const QString out = dir.file(QStringLiteral("счёт.xlsx"));
    const CliRun totals
        = runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("totals"), file});
    // The document total from the totals command is the base for the expected invoice amount.
    const double total = totals.json().value(QStringLiteral("total")).toDouble();
    ASSERT_GT(total, 0) << totals.out.toStdString() << totals.err.toStdString();

    const CliRun r = runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("invoice"),
                             file, QStringLiteral("--out"), out, QStringLiteral("--number"),
                             QStringLiteral("7"), QStringLiteral("--vat"), QStringLiteral("20"),
                             QStringLiteral("--vat-mode"), QStringLiteral("added")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject j = r.json();
    // With 20% VAT added on top, the amount is total × 1.2 and the VAT total × 0.2: a total of
    // 1000 gives 1200 and 200, within half a kopeck.
    EXPECT_NEAR(j.value(QStringLiteral("amount")).toDouble(), total * 1.2, 0.005);
    EXPECT_NEAR(j.value(QStringLiteral("vat")).toDouble(), total * 0.2, 0.005);
    EXPECT_FALSE(j.value(QStringLiteral("words")).toString().isEmpty());
    office::Workbook book;
    book.load(out);
    const office::Worksheet &s = *book.sheet(0);
    EXPECT_EQ(s.text(BikRow, ValueColumn), QStringLiteral("044525225"));
    EXPECT_EQ(s.text(HeadingRow, FirstColumn),
              QStringLiteral("Счет на оплату № 7 от 5 Марта 2024г."));
    EXPECT_EQ(s.text(FirstServiceRow, NameColumn), QStringLiteral("Ремонт"));
    // The printed lines add up to the kopeck, and the output says the same.
    const auto kopecks = [](const QVariant &v) {
        return std::llround(v.toDouble() * 100);
    };
    const qint64 line = kopecks(s.value(FirstServiceRow, SumColumn));
    const qint64 vat = kopecks(s.value(VatRow - 2, SumColumn));
    const qint64 due = kopecks(s.value(TotalRow - 2, SumColumn));
    EXPECT_EQ(kopecks(s.value(SubtotalRow - 2, SumColumn)), line);
    EXPECT_EQ(line + vat, due);
    EXPECT_DOUBLE_EQ(j.value(QStringLiteral("amount")).toDouble() * 100, double(due));
    EXPECT_DOUBLE_EQ(j.value(QStringLiteral("vat")).toDouble() * 100, double(vat));

    // An unknown --vat-mode is a usage error, code 2.
    const CliRun bad = runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("invoice"),
                               file, QStringLiteral("--out"), out, QStringLiteral("--vat-mode"),
                               QStringLiteral("half")});
    EXPECT_EQ(bad.code, 2);
}

TEST(CliContract, ContractFromTheStarterTemplate)
{
    TempFolder dir;
    // The number "17/3" makes the estimate a KS-2 act; the contract must carry that number, not
    // the template's.
    const QString file = prepare(dir, QStringLiteral("17/3"));
    const QString out = dir.file(QStringLiteral("договор.docx"));
    const CliRun r
        = runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("contract"), file,
                  QStringLiteral("--out"), out, QStringLiteral("--advance"), QStringLiteral("50")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // No object in the document: only its placeholder stays.
    EXPECT_EQ(r.json().value(QStringLiteral("unfilled")).toArray(),
              QJsonArray {QStringLiteral("[объект]")});
    office::DocxDocument doc;
    doc.load(out);
    EXPECT_TRUE(doc.plainText().contains(QStringLiteral("ИП Соколов Иван Петрович")));
    // The act's contract number, not the template's.
    EXPECT_TRUE(doc.plainText().contains(QStringLiteral("ДОГОВОР № 17/3\n")));

    // The same command again: the first contract, which the user may have
    // edited since, stays as it is; the new one goes beside it.
    const QByteArray before = [&] {
        // Keeps the first contract's bytes, to compare them after the second run.
        QFile f(out);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const CliRun again = runCli({QStringLiteral("--workdir"), dir.path(),
                                 QStringLiteral("contract"), file, QStringLiteral("--out"), out});
    ASSERT_EQ(again.code, 0) << again.err.toStdString();
    // The second run writes beside the first under "договор (2).docx" and reports that path as
    // "output".
    const QString second = dir.file(QStringLiteral("договор (2).docx"));
    EXPECT_EQ(again.json().value(QStringLiteral("output")).toString(), second);
    EXPECT_TRUE(QFileInfo::exists(second));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

// The command reads a template's headers and footers like its body: a
// contractor named only in the header is looked up, and a placeholder left
// in the footer is reported.
TEST(CliContract, HeaderAndFooterOfTheTemplate)
{
    TempFolder dir;
    const QString file = prepare(dir);
    // Wraps the inner WordprocessingML in a root element with the w namespace, forming one XML
    // part of the package.
    const auto part = [](const char *root, const char *inner) {
        return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:") + root
            + " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" + inner
            + "</w:" + root + ">";
    };
    // A minimal template: the body names only the customer, the header holds the contractor and
    // BIK placeholders, and the footer holds the object placeholder, which prepare's estimate has
    // no value for.
    const QString source = dir.file(QStringLiteral("шаблон.docx"));
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(office::ZipPackage::write(
            {{QStringLiteral("[Content_Types].xml"),
              "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/"
              "2006/content-types\"><Default Extension=\"xml\" ContentType=\"application/xml\"/>"
              "</Types>"},
             {QStringLiteral("word/document.xml"),
              part("document",
                   "<w:body><w:p><w:r><w:t>Договор с [заказчик]</w:t></w:r></w:p></w:body>")},
             {QStringLiteral("word/header1.xml"),
              part("hdr", "<w:p><w:r><w:t>[подрядчик], БИК [бик]</w:t></w:r></w:p>")},
             {QStringLiteral("word/footer1.xml"),
              part("ftr", "<w:p><w:r><w:t>Объект: [объект]</w:t></w:r></w:p>")}}));
    }
    const QString out = dir.file(QStringLiteral("договор.docx"));
    const CliRun r
        = runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("contract"), file,
                  QStringLiteral("--template"), source, QStringLiteral("--out"), out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.json().value(QStringLiteral("unfilled")).toArray(),
              QJsonArray {QStringLiteral("[объект]")});
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto parts = office::ZipPackage::read(f.readAll(), 1 << 24, 1 << 26);
    // The header must hold the contractor's long name and BIK, which the command found although
    // the body never names the contractor.
    const QString header = QString::fromUtf8(parts.value(QStringLiteral("word/header1.xml")));
    EXPECT_TRUE(header.contains(QStringLiteral("ИП Соколов Иван Петрович, БИК 044525225")))
        << header.toStdString();
}

} // namespace
