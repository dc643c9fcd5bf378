/*
 * Tests that export picks up the customer's and contractor's legal details, phone and e-mail,
 * first from the parties and cash book registries and then from the copies a saved file carries.
 * The fixture builds a working folder with templates and a new document, and only afterwards
 * registers the parties. StartupSettings flags choose whether the legal data are appended to each
 * party's name. A second test puts a fake xdg-email first on PATH and checks that mailing an
 * export hands it the customer's address and the output file.
 */
#include "core/TestSupport.h"
#include "core/app/AppSettings.h"
#include "core/app/EstimateSession.h"
#include "core/common/WorkPaths.h"
#include "core/data/Databases.h"
#include "core/output/DocumentTemplates.h"
#include "core/output/ExportFixtures.h"
#include "office/Workbook.h"

#include <QFile>
#include <QThread>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// Shown with double quotes, while SetUp stores the registry name with backquotes; the lookup has
// to match the two.
const QString customerShown = QStringLiteral("ООО \"Ромашка\"");
const QString customerLegal = QStringLiteral("ИНН 7101000001, г.Тула, ул. Садовая, д.5");
const QString customerPhone = QStringLiteral("+7 900 111-22-33");
const QString customerEmail = QStringLiteral("zakaz@romashka.example");
const QString contractor = QStringLiteral("ИП Сидоров А. В.");
const QString contractorLegal = QStringLiteral("ИНН 710200000002, Банк Тульский, г.Тула");

// A working folder whose registry knows the customer (stored with backquotes,
// as the customers window stores it) and the contractor with its requisites.
class ExportParties : public ::testing::Test
{
protected:
    // Order matters: the document has to exist before the registry rows are inserted, so that its
    // working copy holds no party copies.
    void SetUp() override
    {
        paths.ensureFolders();
        DocumentTemplates::writeMissingTemplates(paths.sh());
        DocumentParams p;
        // The picker may carry more after a comma; only the name is looked up.
        p.customer = customerShown + QStringLiteral(", Тула");
        p.contractor = contractor;
        p.number = QStringLiteral("5");
        ASSERT_TRUE(session.newDocument(p, QDate(2024, 3, 5)).succeeded());
        session.grid().setRows(sampleRows());
        // Registered after the document was made: the working copy has no
        // copies of them yet, the registry alone knows them.
        module.parties().db().exec(
            QStringLiteral("INSERT INTO customer (fio, email, phone, note) VALUES (?, ?, ?, ?)"),
            {QStringLiteral("ООО `Ромашка`"), customerEmail, customerPhone, customerLegal});
        module.parties().db().exec(
            QStringLiteral("INSERT INTO contractor (shotname, phone) VALUES (?, '')"),
            {contractor});
        // Only one contractor row exists here, so the first row's id is that contractor's, and the
        // requisite row in the cash book is keyed to it.
        const QString id = module.parties()
                               .db()
                               .query(QStringLiteral("SELECT id FROM contractor"))
                               .value(0, QStringLiteral("id"));
        module.cashBook().db().exec(
            QStringLiteral("INSERT INTO requisite (id, note) VALUES (?, ?)"),
            {id, contractorLegal});
    }

    // Only the two legalData flags are set; everything else keeps StartupSettings' defaults.
    static StartupSettings settings(bool customerFlag, bool contractorFlag)
    {
        StartupSettings s;
        s.customerLegal.legalData = customerFlag;
        s.contractorLegal.legalData = contractorFlag;
        return s;
    }

    // Members are built in declaration order: paths needs dir, module needs paths, session needs
    // module.
    TempFolder dir;
    WorkPaths paths {dir.path()};
    Databases module {paths};
    EstimateSession session {&module};
};

// Where a text stands in column C; 0 when nowhere.
int rowOf(const office::Worksheet &s, int column, const QString &text)
{
    // Rows are 1-based and the match is exact, with no trimming.
    for (int r = 1; r <= s.lastRow(); ++r)
        if (s.text(r, column) == text)
            return r;
    return 0;
}

TEST_F(ExportParties, DetailsFollowTheOptionsFromTheRegistryOrTheFilesCopies)
{
    struct Case
    {
        int templateIndex;
        bool customerFlag;
        bool contractorFlag;
    };
    // Template 0 is checked with each combination of flags but both-off-and-contractor-on;
    // template 1 is checked with both on and with customer off and contractor on.
    const Case cases[]
        = {{0, true, true}, {0, false, false}, {0, true, false}, {1, true, true}, {1, false, true}};
    // Each case changes the session's template, then exports twice: once in memory, to read the
    // e-mail, and once to a file, to read the sheet.
    const auto check = [&](const Case &c, const char *source) {
        SCOPED_TRACE(testing::Message() << source << " template " << c.templateIndex << " customer "
                                        << c.customerFlag << " contractor " << c.contractorFlag);
        DocumentParams p = session.params();
        p.templateKind = DocumentTemplate(c.templateIndex);
        session.setParams(p);
        const StartupSettings s = settings(c.customerFlag, c.contractorFlag);

        const Expected<ExportDocument> doc = session.exportDocument(s);
        ASSERT_TRUE(doc) << doc.outcome().message().toStdString();
        EXPECT_EQ(doc->customerEmail, customerEmail); // the mail's recipient

        // The same path is written again for every case, so each load reads that case's output.
        const QString out = dir.file(QStringLiteral("out.xlsx"));
        const ExportResult r = session.exportAs(s, {paths.sh(), paths.sm(), {}, out});
        ASSERT_TRUE(r.ok()) << r.details.toStdString();
        office::Workbook book;
        book.load(out);
        const office::Worksheet &sheet = *book.sheet(0);

        // With a flag set, the party's legal data follow its name after ", "; otherwise only the
        // name appears, e.g. "ИП Сидоров А. В." alone.
        const QString customerText
            = c.customerFlag ? customerShown + QStringLiteral(", ") + customerLegal : customerShown;
        const QString contractorText
            = c.contractorFlag ? contractor + QStringLiteral(", ") + contractorLegal : contractor;
        const int customerRow = rowOf(sheet, 3, customerText);
        EXPECT_GT(customerRow, 0) << customerText.toStdString();
        EXPECT_GT(rowOf(sheet, 3, contractorText), 0) << contractorText.toStdString();
        // Only template 0 puts the "Заказчик:" label in column A beside the customer.
        if (c.templateIndex == 0) {
            EXPECT_EQ(sheet.text(customerRow, 1), QStringLiteral("Заказчик:"));
            // The phone has a row of its own when the legal data do not follow.
            const bool phoneRow = sheet.text(customerRow + 1, 1) == u"Номер телефона:";
            EXPECT_EQ(phoneRow, !c.customerFlag);
            if (phoneRow) {
                EXPECT_EQ(sheet.text(customerRow + 1, 3), customerPhone);
            }
        }
    };
    for (const Case &c : cases)
        check(c, "registry");

    // A saved file carries copies of both; once the registry has forgotten
    // them (or on another machine), the copies serve.
    ASSERT_TRUE(session.saveAs(dir.file(QStringLiteral("Ромашка.sim"))).succeeded());
    // Empties all three registry tables, so that after reopening only the copies inside the saved
    // file can supply the details.
    module.parties().db().exec(QStringLiteral("DELETE FROM customer"));
    module.parties().db().exec(QStringLiteral("DELETE FROM contractor"));
    module.cashBook().db().exec(QStringLiteral("DELETE FROM requisite"));
    ASSERT_TRUE(
        session.open(dir.file(QStringLiteral("Ромашка.sim")), DocumentParams()).succeeded());
    for (const Case &c : cases)
        check(c, "file");

    // A file of an older version without the copies exports without the details.
    module.estimate().db().exec(QStringLiteral("DROP TABLE Customer"));
    // With both tables gone, exporting still succeeds and leaves the three detail fields empty
    // even with both flags on.
    module.estimate().db().exec(QStringLiteral("DROP TABLE Requisite"));
    const Expected<ExportDocument> old = session.exportDocument(settings(true, true));
    ASSERT_TRUE(old) << old.outcome().message().toStdString();
    EXPECT_TRUE(old->customerLegal.isEmpty());
    EXPECT_TRUE(old->customerPhone.isEmpty());
    EXPECT_TRUE(old->contractorLegal.isEmpty());
}

} // namespace

namespace {

// The fixture's document has a customer whose registry e-mail is customerEmail.
TEST_F(ExportParties, MailIsAddressedToTheCustomer)
{
    // A mail program that notes what it was handed.
    TempFolder bin;
    const QString noted = bin.file(QStringLiteral("handed.txt"));
    {
        // The script prints each argument on its own line into a .part file and then renames it,
        // so the file the test polls for only appears once it is complete.
        QFile script(bin.file(QStringLiteral("xdg-email")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + noted.toUtf8() + ".part\"\nmv \""
                     + noted.toUtf8() + ".part\" \"" + noted.toUtf8() + "\"\n");
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    // The temporary folder goes in front of PATH so that this xdg-email is found first; the old
    // PATH is put back straight after exportAs.
    qputenv("PATH", bin.path().toUtf8() + ':' + path);
    const QString out = dir.file(QStringLiteral("out.xlsx"));
    const ExportResult r = session.exportAs(settings(false, false),
                                            {paths.sh(), paths.sm(), {}, out}, ExportEnding::Mail);
    qputenv("PATH", path);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    QFile handed(noted);
    // Waits at most 100 × 100 ms, i.e. 10 s, because the mail program may still be running after
    // exportAs has returned.
    for (int i = 0; i < 100 && !handed.exists(); ++i)
        QThread::msleep(100);
    ASSERT_TRUE(handed.open(QIODevice::ReadOnly));
    const QStringList args = QString::fromUtf8(handed.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(args.isEmpty());
    // The recipient is the last argument, and the exported file's path is among the arguments.
    EXPECT_EQ(args.last(), customerEmail);
    EXPECT_TRUE(args.contains(out)) << args.join(u' ').toStdString();
}

} // namespace
