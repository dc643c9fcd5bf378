/*
 * Checks that the command-line "export" of a KS-2 act fills the customer, investor and contractor
 * cells from the working folder's party registers as they stand at export time, not from the names
 * stored in the document. It also checks that the export leaves both register databases unchanged.
 * saveAct writes the documents while only bare names are registered. The test then adds legal
 * lines, turns on the legal-data settings, closes the databases and takes digests before running
 * the command for each case.
 */
#include "core/CliSupport.h"
#include "core/TestSupport.h"
#include "core/data/Databases.h"
#include "core/estimate/EstimateFile.h"
#include "core/output/ExportFixtures.h"
#include "core/output/Ks2Template.h"
#include "core/parties/ContractorRegistry.h"
#include "core/parties/CustomerRegistry.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsKeys.h"
#include "office/Workbook.h"

#include <QCryptographicHash>
#include <QFile>

using namespace ruvo;
using namespace ruvo::test;
using namespace ruvo::Ks2Template::Col;
namespace Row = ruvo::Ks2Template::Row;

namespace {

// Returns the SHA-256 of the whole file, or an empty array when the file cannot be opened, so two
// digests of an unopenable file compare equal.
QByteArray digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A KS-2 document of `customer` and `contractor` whose file holds no act
// data: what the act shows comes from the document and the registers.
QString saveAct(Databases &module, const TempFolder &dir, const QString &name,
                const QString &customer, const QString &contractor)
{
    EstimateDocument doc;
    // The fixed date makes the new document independent of the day the test runs.
    EstimateFile::createNew(module, nullptr, doc, QDate(2024, 3, 5));
    doc.rows = sampleRows();
    doc.params.kind = DocumentKind::Ks2Act;
    doc.params.customer = customer;
    doc.params.contractor = contractor;
    // Saved under the working folder's Sm folder, the path the command is later given.
    const QString file = dir.file(QStringLiteral("Sm/") + name);
    EXPECT_TRUE(EstimateFile::save(module, doc, file).succeeded());
    return file;
}

// The command line's act is the one the window gives: both parties as the
// working folder's registers know them now, and the registers stay as they are.
TEST(CliKs2Export, TheActTakesThePartiesFromTheWorkingFoldersRegisters)
{
    TempFolder dir;
    WorkPaths paths(dir.path());
    paths.ensureFolders();
    QString known;
    QString unknown;
    {
        Databases module(paths);
        CustomerRegistry customers(module.parties().db(), module.cashBook().db());
        CustomerRecord z;
        z.name = QStringLiteral("Иванов Пётр");
        ASSERT_TRUE(customers.save(z, QString()).succeeded());
        ContractorRegistry contractors(module.parties().db(), module.cashBook().db());
        ContractorRecord c;
        c.shortName = QStringLiteral("Бригада");
        contractors.save(c);
        // A contractor the register knows without a requisites row.
        module.parties().db().exec(
            QStringLiteral("INSERT INTO contractor (shotname) values ('Без реквизитов')"));
        // Saved before any legal line exists, so the file carries only the plain names.
        known = saveAct(module, dir, QStringLiteral("акт.sim"), z.name, c.shortName);
        // The customer text has an address after a comma and matches no registered customer; the
        // contractor is the raw row inserted above, with no legal line.
        unknown = saveAct(module, dir, QStringLiteral("чужой.sim"),
                          QStringLiteral("Петров Сергей, ул. Ленина 5"),
                          QStringLiteral("Без реквизитов"));

        // The requisites come after the file was saved: its own copies lack them.
        z = customers.load(z.name);
        z.legalLine = QStringLiteral("ИНН 7101000001");
        ASSERT_TRUE(customers.save(z, z.name).succeeded());
        c = contractors.load(contractors.ids().value(0));
        c.legalLine = QStringLiteral("ИНН 7102000002");
        contractors.save(c);
        IniFile ini(paths.iniFile());
        // Both legal-data switches are on, and the first case's expectation of name plus legal
        // line depends on them.
        settings::customerLegal.legalData.write(ini, true);
        settings::contractorLegal.legalData.write(ini, true);
        // Closing here means the digests and the command both see the databases as written, with
        // no connection from this process left open.
        module.closeAll();
    }
    // Taken after closing and before any command, so the last two checks show the export wrote
    // nothing to either register.
    const QByteArray people = digest(paths.partiesDb());
    const QByteArray cash = digest(paths.cashDb());

    // A registered party is expected as "name, legal line". The unknown customer loses everything
    // after its first comma: "Петров Сергей, ул. Ленина 5" gives "Петров Сергей". A contractor
    // with no legal line keeps its bare name.
    const struct
    {
        const char *what;
        QString file;
        QString customer;
        QString contractor;
    } cases[] = {
        {"registered parties with their legal data", known,
         QStringLiteral("Иванов Пётр, ИНН 7101000001"), QStringLiteral("Бригада, ИНН 7102000002")},
        {"a customer the register does not know keeps its name", unknown,
         QStringLiteral("Петров Сергей"), QStringLiteral("Без реквизитов")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case writes to the same output path, replacing the previous case's workbook.
        const QString out = dir.file(QStringLiteral("out.xlsx"));
        const CliRun r = runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("export"),
                                 c.file, QStringLiteral("--out"), out});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        office::Workbook book;
        book.load(out);
        const office::Worksheet &s = *book.sheet(0);
        // The same customer text is expected in both the customer row and the investor row, column
        // E.
        EXPECT_EQ(s.text(Row::customer, E), c.customer);
        EXPECT_EQ(s.text(Row::investor, E), c.customer);
        EXPECT_EQ(s.text(Row::contractor, E), c.contractor);
    }
    EXPECT_EQ(digest(paths.partiesDb()), people);
    EXPECT_EQ(digest(paths.cashDb()), cash);
}

} // namespace
