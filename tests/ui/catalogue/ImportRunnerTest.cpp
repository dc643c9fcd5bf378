/*
 * Exercises ImportRunner through the panel's ToolOpenRas import action and through importMaterials
 * called directly, on a working folder started by the shared fixture. Before each run the test
 * queues the answers to the replace question and the file dialog on RecordingPrompts. Afterwards
 * it compares the grid names, the tree, the material lists read straight from their database and
 * the companion job row with what was there before. Declined, refused, failed and handed-over
 * imports must each leave the catalogue and the lists as they were.
 */
#include "ui/catalogue/ImportRunner.h"
#include "core/catalogue/MaterialLists.h"
#include "core/data/Databases.h"
#include "core/data/SqliteDatabase.h"
#include "core/output/CompanionJob.h"

#include "CataloguePanelFixture.h"
#include "FileFaults.h"
#include "ui/UiTestSupport.h"
#include <QAction>
#include <QFile>
#include <QTreeWidget>
#include <cerrno>

using namespace ruvo;
using Kind = test::RecordingPrompts::Kind;

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// A sample spreadsheet of rates from the test data folder fixed at build time.
const QString kRateFile = u(RUVO_TEST_DATA_DIR "/catalogue/lo-rates.xls");

// A started working folder (starter catalogue and list) and a panel on it.
struct Panel : test::CataloguePanelFixture
{
    QStringList names() const { return shown(&CatalogueRow::nameras); }
    QAction *importAction() const { return action("ToolOpenRas"); }
    // Writes into the fixture's temporary folder; a failed open is reported, yet the path is still
    // returned.
    QString writeFile(const char *name, const QByteArray &data) const
    {
        const QString path = dir.filePath(u(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path;
    }
    // Reads a material table straight from its database as "number name" strings, without going
    // through the panel.
    QStringList list(const QString &table) const
    {
        QStringList out;
        for (const MaterialListRow &r : MaterialLists::read(module->materialLists().db(), table))
            out << r.number + u' ' + r.name;
        return out;
    }
};

TEST(ImportRunner, RateButtonReplacesTheCatalogueShown)
{
    Panel p;
    QAction *import = p.importAction();
    ASSERT_TRUE(import);
    ASSERT_TRUE(import->isEnabled());
    // Answers are used in order: the replace question, then the file dialog.
    p.prompts.answerConfirm(true).answerFileName(kRateFile);
    import->trigger();

    // The starter rates carry resources, which the import replaces too.
    EXPECT_EQ(p.prompts.texts(Kind::Confirm).value(0),
              u("Заменить Мои расценки и ресурсы, привязанные к расценкам?"));
    // The second prompt is the file dialog, and it must open in the Sp folder.
    EXPECT_EQ(p.prompts.prompts().value(1).where, p.paths.sp()); // the dialog opens in Sp
    EXPECT_EQ(p.prompts.messages(), QStringList {u("Импорт завершён")});
    EXPECT_EQ(p.names(),
              QStringList({u("Вводная работа"), u("Штукатурные работы"), u("Штукатурка стен"),
                           u("Отделка"), u("Шпаклёвка"), u("Полы"), u("Стяжка")}));
    QStringList tree;
    for (int i = 0; i < p.panel->tree()->topLevelItemCount(); ++i)
        tree << p.panel->tree()->topLevelItem(i)->text(0);
    // The tree's first item is the entry for all kinds, followed by one item per kind imported.
    EXPECT_EQ(tree, QStringList({u("   Все"), u("1 Штукатурные работы"), u("2 Полы")}));
}

TEST(ImportRunner, DeclinedOrRefusedRateImportChangesNothing)
{
    Panel p;
    const QStringList before = p.names();
    ASSERT_FALSE(before.isEmpty());

    // A no to the replace question ends the import before any file dialog opens.
    p.prompts.answerConfirm(false);
    p.importAction()->trigger();
    EXPECT_TRUE(p.prompts.texts(Kind::OpenFile).isEmpty());

    // The header has no «Цена» column, so the file is refused with a warning naming it.
    const QString noHeader
        = p.writeFile("no-header.csv", "№;Наименование;Ед.;Сумма\n1;Монтаж;шт;1\n");
    p.prompts.answerConfirm(true).answerFileName(noHeader);
    p.importAction()->trigger();
    ASSERT_EQ(p.prompts.texts(Kind::Warn).size(), 1);
    EXPECT_TRUE(p.prompts.texts(Kind::Warn).first().contains(u("«Цена»")));
    EXPECT_FALSE(p.prompts.messages().contains(u("Импорт завершён")));
    p.panel->reloadRates();
    EXPECT_EQ(p.names(), before);
}

// On the brigade view a file longer than the catalogue sets the prices of
// the rows it matches; the message says how many matched and how many not.
TEST(ImportRunner, BrigadeImportSaysHowManyRowsMatched)
{
    Panel p;
    p.panel->showPrices2();
    p.panel->findChild<QAction *>(u("spdRasBrig"))->trigger();
    ASSERT_TRUE(p.panel->brigadeMode());
    constexpr int fileRows = 300;
    QByteArray csv = "№;Наименование;Ед.;;;Цена\n";
    for (int i = 1; i <= fileRows; ++i)
        csv += QByteArray::number(i) + ";Работа " + QByteArray::number(i) + ";м2;;;"
            + QByteArray::number(100 + i) + "\n";
    const QString file = p.writeFile("brigade.csv", csv);
    // Counts the catalogue rows whose record number is between 1 and 300. File row i carries
    // number i, so the message must report this many matches and 300 minus it without a match; the
    // asserts keep both counts above zero.
    const int matched = p.module->catalogue()
                            .db()
                            .scalar(u("SELECT count(*) FROM price1 WHERE CAST(rec AS INTEGER) "
                                      "BETWEEN 1 AND %1")
                                        .arg(fileRows))
                            .toInt();
    ASSERT_GT(matched, 0);
    ASSERT_LT(matched, fileRows);

    p.prompts.answerConfirm(true).answerFileName(file);
    p.importAction()->trigger();
    EXPECT_EQ(p.prompts.messages(),
              QStringList {u("Импорт завершён. Цены для бригады записаны в строки каталога: %1. "
                             "Строк файла без строки каталога с тем же номером записи: %2, их "
                             "цены не записаны.")
                               .arg(matched)
                               .arg(fileRows - matched)});
}

// The disk fills up while the rates go in: the window says why the import
// failed and that the catalogue is unchanged, and shows it unchanged.
TEST(ImportRunner, AFullDiskDuringTheImportIsReportedAndChangesNothing)
{
    Panel p;
    const QStringList before = p.names();
    QByteArray csv = "№;Наименование;Ед.;;;Цена\n";
    // 3000 rows padded by 300 characters each, so the import writes enough for the injected fault
    // to hit.
    for (int i = 1; i <= 3000; ++i)
        csv += QByteArray::number(i) + ";Работа " + QByteArray::number(i) + ' '
            + QByteArray(300, 'x') + ";м2;;;" + QByteArray::number(100 + i) + "\n";
    const QString file = p.writeFile("big.csv", csv);

    p.prompts.answerConfirm(true).answerFileName(file);
    {
        // The import writes through a connection of its own: the disk itself is full.
        const test::FaultScope full({WriteStep::Write, ENOSPC, 0});
        p.importAction()->trigger();
    }

    const QStringList shown = p.prompts.messages();
    ASSERT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();
    EXPECT_TRUE(shown.first().startsWith(u("Импорт не выполнен: на диске не хватило места")))
        << shown.first().toStdString();
    EXPECT_TRUE(shown.first().contains(u("Каталог расценок не изменён")));
    p.panel->reloadRates();
    EXPECT_EQ(p.names(), before);
}

TEST(ImportRunner, MaterialsImportReplacesTheListGiven)
{
    Panel p;
    const QStringList first = p.list(u("list1"));
    // A group line and one material below it, numbered 1 and 1-1 in list2.
    const QString file = p.writeFile("m.csv", "Материал;Ед.;;Цена\nСмеси\nКлей;мешок;;420\n");
    p.prompts.answerFileName(file);
    EXPECT_EQ(ImportRunner::importMaterials(p.panel.get(), p.store(), u("list2"), false, 0),
              ImportRunner::Result::Imported);
    // Importing into a material list asks no question first, and list1 is left as it was.
    EXPECT_EQ(p.prompts.texts(Kind::Confirm), QStringList()); // no question before it
    EXPECT_EQ(p.prompts.messages(), QStringList {u("Импорт завершён")});
    EXPECT_EQ(p.list(u("list2")), QStringList({u("1 Смеси"), u("1-1 Клей")}));
    EXPECT_EQ(p.list(u("list1")), first);

    // An empty file name, as from a cancelled dialog, gives Unchanged, and the two rows stay.
    p.prompts.answerFileName(QString());
    EXPECT_EQ(ImportRunner::importMaterials(p.panel.get(), p.store(), u("list2"), false, 0),
              ImportRunner::Result::Unchanged);
    EXPECT_EQ(p.list(u("list2")).size(), 2);
}

TEST(ImportRunner, CompanionGetsTheFileAndNothingIsEmptied)
{
    Panel p;
    const QStringList list = p.list(u("list1"));
    ASSERT_FALSE(list.isEmpty());
    const QStringList rates = p.names();

    p.prompts.answerFileName(kRateFile).answerConfirm(false); // no fetching of the companion
    // Called with true, the call hands the file over as an importmat job for list1 and leaves the
    // list's rows untouched.
    EXPECT_EQ(ImportRunner::importMaterials(p.panel.get(), p.store(), u("list1"), true, 1),
              ImportRunner::Result::HandedOver);
    CompanionJobRow job = CompanionJob::read(*p.module);
    EXPECT_EQ(job.actionn, u("importmat"));
    EXPECT_EQ(job.type, u("list1"));
    EXPECT_EQ(job.note, u("dol"));
    EXPECT_EQ(job.name, kRateFile);
    EXPECT_EQ(job.templateIndex, kRateFile);
    EXPECT_EQ(p.list(u("list1")), list);

    p.panel->setCompanionMode(true);
    // Answers in order: replace yes, the file, then no to downloading the companion; the rates are
    // handed over, not imported.
    p.prompts.answerConfirm(true).answerFileName(kRateFile).answerConfirm(false);
    p.importAction()->trigger();
    job = CompanionJob::read(*p.module);
    EXPECT_EQ(job.actionn, u("importprice"));
    EXPECT_EQ(job.type, u("price1"));
    EXPECT_EQ(job.note, u("rub"));
    EXPECT_FALSE(p.prompts.messages().contains(u("Импорт завершён")));
    p.panel->reloadRates();
    EXPECT_EQ(p.names(), rates);
}

} // namespace
