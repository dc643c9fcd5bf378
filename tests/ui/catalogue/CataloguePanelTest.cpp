/*
 * Drives a catalogue panel built by the shared fixture on a freshly started working folder through
 * its public slots, and checks what the grid model, the kind list and tree, the catalogue database
 * and the recorded prompts show afterwards. Each test builds its own Panel, and the loops over
 * yes/no or earlier/not build a fresh one on each pass, so every case starts from the starter
 * catalogue. Answers to questions are queued on RecordingPrompts before the call and read back
 * afterwards by kind and text. Several tests query price1 before and after leaving edit mode,
 * because the edits reach the database only then.
 */
#include "ui/catalogue/CataloguePanel.h"
#include "RequiredTools.h"
#include "core/output/CompanionJob.h"
#include "core/output/RateListExport.h"
#include "ui/catalogue/GridSearchDialog.h"
#include "ui/office/PdfPreviewWindow.h"

#include "CataloguePanelFixture.h"
#include "ui/UiTestSupport.h"
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>

using namespace ruvo;
using Kind = test::RecordingPrompts::Kind;

namespace {

// A started working folder (with the starter catalogue) and a panel on it.
struct Panel : test::CataloguePanelFixture
{
    // Linear scan over the model's rows for the first exact name match, giving -1 when none
    // matches; callers assert the result is not negative before they use it as a row index.
    int indexOf(const QString &name) const
    {
        for (int i = 0; i < rows().size(); ++i)
            if (rows().at(i).nameras == name)
                return i;
        return -1;
    }
};

TEST(CataloguePanel, BrowsesFiltersAndRemembersWords)
{
    // Default fixture: the starter catalogue with a shown panel 1000 wide.
    Panel p;
    const qsizetype all = p.rows().size();
    // The starter catalogue has well over 150 rows, so the narrowing by kind and by word below
    // shows up as a smaller count.
    ASSERT_GT(all, 150);
    EXPECT_GT(p.panel->kindList()->count(), 8);
    EXPECT_EQ(p.panel->tree()->topLevelItemCount(), p.panel->kindList()->count());

    // Kind 1 is the first kind. Every row then shown must carry a rate number beginning with "1-".
    p.panel->showKind(1);
    for (const CatalogueRow &r : p.rows())
        EXPECT_TRUE(r.edras.startsWith(QStringLiteral("1-"))) << r.edras.toStdString();
    // The tree keeps every kind while one is chosen.
    EXPECT_EQ(p.panel->tree()->topLevelItemCount(), p.panel->kindList()->count());

    // The word only sets the combo's text and takes effect on applyFilter. Applying it also writes
    // it to Sp/filter works.txt, which holds exactly that word and a newline after this single
    // use.
    p.panel->wordFilter()->setEditText(QStringLiteral("линолеум"));
    p.panel->applyFilter();
    ASSERT_FALSE(p.rows().isEmpty());
    for (const CatalogueRow &r : p.rows())
        EXPECT_TRUE(r.nameras.contains(QStringLiteral("линолеум")));
    QFile history(p.paths.file(QStringLiteral("Sp/filter works.txt")));
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(history.readAll()), QStringLiteral("линолеум\n"));

    // Typed in lower case the word still finds the names that begin with it.
    p.panel->wordFilter()->setEditText(QStringLiteral("демонтаж"));
    p.panel->applyFilter();
    // Exactly 31 rows hold the lower-case word. The check below looks for "емонтаж", so it accepts
    // names whether they begin with a capital or with a lower-case letter.
    EXPECT_EQ(p.rows().size(), 31);
    for (const CatalogueRow &r : p.rows())
        EXPECT_TRUE(r.nameras.contains(QStringLiteral("емонтаж"))) << r.nameras.toStdString();

    // Kind 0 gives back the full count taken at the start, so the word filter applied above no
    // longer narrows the rows.
    p.panel->showKind(0);
    EXPECT_EQ(p.rows().size(), all);
}

// A big catalogue is read as the grid reaches its rows; the tree has every
// kind from the start, and what needs a row not read yet (the last row, the
// row left selected by editing, the search) reads on to it.
TEST(CataloguePanel, BigCatalogueIsReadAsItIsShown)
{
    Panel p;
    SqliteDatabase &db = p.module->catalogue().db();
    {
        // Replaces all of price1 in one transaction: kinds 1..30, each followed by rates k-1..k-99
        // priced n with rec "rk-n", which makes 30 + 30*99 = 3000 rows.
        Transaction t(db);
        db.exec(QStringLiteral("DELETE FROM price1"));
        for (int k = 1; k <= 30; ++k) {
            db.exec(QStringLiteral("INSERT INTO price1 (edras, nameras) VALUES (?, ?)"),
                    {QString::number(k), QStringLiteral("Вид %1").arg(k)});
            for (int n = 1; n <= 99; ++n)
                db.exec(QStringLiteral("INSERT INTO price1 (edras, nameras, edizm, rub, rec) "
                                       "VALUES (?, ?, 'м2', ?, ?)"),
                        {QStringLiteral("%1-%2").arg(k).arg(n),
                         QStringLiteral("Работа %1-%2").arg(k).arg(n), QString::number(n),
                         QStringLiteral("r%1-%2").arg(k).arg(n)});
        }
        t.commit();
    }
    // The current panel read the old table, so a new panel is built on the 3000 rows.
    p.reopen();
    CatalogueModel *m = p.panel->model();
    // Fewer than all 3000 rows are read at first, and the model reports that more can be fetched.
    EXPECT_LT(m->rowCount(), 3000);
    EXPECT_TRUE(m->canFetchMore({}));
    // 31 entries are the 30 kinds plus one entry in front of them, so tree item 30 is kind 30,
    // present before its rows have been read.
    EXPECT_EQ(p.panel->kindList()->count(), 31);
    EXPECT_EQ(p.panel->tree()->topLevelItem(30)->text(0), QStringLiteral("30 Вид 30"));

    const int before = m->rowCount();
    p.panel->grid()->scrollToBottom();
    // Processing events lets the scroll to the bottom pull in further rows.
    QCoreApplication::processEvents();
    EXPECT_GT(m->rowCount(), before);

    // goToLastRate reads all 3000 rows; index 2999 is the last one.
    p.panel->goToLastRate();
    EXPECT_EQ(m->rowCount(), 3000);
    EXPECT_EQ(p.panel->currentRow(), 2999);
    EXPECT_EQ(p.panel->grid()->currentIndex().row(), 2999);

    p.reopen();
    m = p.panel->model();
    // Row index (k-1)*100 + n holds rate k-n, so 2525 = 25*100 + 25 is rate 26-25 with rec
    // "r26-25". Selecting it on a fresh panel reads on to that row.
    p.panel->selectRow(2525);
    EXPECT_EQ(p.panel->currentRow(), 2525);
    p.panel->setEditMode(true);
    EXPECT_EQ(p.panel->model()->row(p.panel->currentRow()).rec, QStringLiteral("r26-25"));
    p.panel->setEditMode(false);
    // Entering and leaving edit mode keep both the panel's current row and the grid's current
    // index on rate 26-25.
    EXPECT_EQ(p.panel->currentRow(), 2525);
    EXPECT_EQ(m->row(p.panel->grid()->currentIndex().row()).nameras,
              QStringLiteral("Работа 26-25"));
    EXPECT_TRUE(p.prompts.prompts().isEmpty());
}

TEST(CataloguePanel, EditSurvivesARestartAndKeepsOtherColumns)
{
    Panel p;
    const int r = p.indexOf(QStringLiteral("Демонтаж линолеума"));
    ASSERT_GE(r, 0);
    const QString id = p.rows().at(r).id;
    // Sets dol and link directly in the database; after the panel's edits and a restart they must
    // still hold these values.
    p.module->catalogue().db().exec(
        QStringLiteral("UPDATE price1 SET dol='1,5', link='70' WHERE id=?"), {id});
    p.panel->selectRow(r);
    auto *toolBar = p.panel->findChild<QToolBar *>(QStringLiteral("ToolBarRas"));
    ASSERT_TRUE(toolBar);
    // Object names of the enabled, named actions on the ToolBarRas tool bar, compared before
    // entering and after leaving edit mode.
    const auto enabledCommands = [toolBar] {
        QStringList names;
        for (QAction *a : toolBar->actions())
            if (a->isEnabled() && !a->objectName().isEmpty())
                names << a->objectName();
        return names;
    };
    const QStringList before = enabledCommands();
    p.panel->setEditMode(true);
    EXPECT_TRUE(p.panel->editMode());
    CatalogueModel *m = p.panel->model();
    const int er = p.indexOf(QStringLiteral("Демонтаж линолеума"));
    ASSERT_TRUE(
        m->setData(m->index(er, CatalogueModel::PriceColumn), QStringLiteral("95"), Qt::EditRole));
    p.panel->selectRow(er);
    // With row er selected, the inserted rate takes index er and the edited rate moves down one
    // row; the three setData calls fill the new row.
    p.panel->insertRate();
    ASSERT_TRUE(m->setData(m->index(er, CatalogueModel::NameColumn), QStringLiteral("Новая работа"),
                           Qt::EditRole));
    ASSERT_TRUE(
        m->setData(m->index(er, CatalogueModel::UnitColumn), QStringLiteral("м2"), Qt::EditRole));
    ASSERT_TRUE(
        m->setData(m->index(er, CatalogueModel::PriceColumn), QStringLiteral("77"), Qt::EditRole));
    p.panel->setEditMode(false);
    EXPECT_FALSE(p.panel->editMode());
    // Every command edit mode took away is back, the rate list exports too.
    EXPECT_EQ(enabledCommands(), before);
    for (const char *name : {"ToolXlsRas", "ToolPDF", "ToolPrintRas"})
        EXPECT_TRUE(before.contains(QString::fromLatin1(name))) << name;

    // A new panel reads from the database, so everything checked below came through the write made
    // when edit mode was left.
    p.reopen();
    const int nr = p.indexOf(QStringLiteral("Новая работа"));
    const int lr = p.indexOf(QStringLiteral("Демонтаж линолеума"));
    ASSERT_GE(nr, 0);
    // The new rate sits just above the old one and the numbers follow the order: 1-1-1, then
    // 1-1-2.
    ASSERT_EQ(lr, nr + 1);
    EXPECT_EQ(p.rows().at(nr).edras, QStringLiteral("1-1-1"));
    EXPECT_EQ(p.rows().at(lr).edras, QStringLiteral("1-1-2"));
    EXPECT_EQ(p.rows().at(lr).price, QStringLiteral("95"));
    const QueryResult kept = p.module->catalogue().db().query(
        QStringLiteral("SELECT dol, link FROM price1 WHERE nameras='Демонтаж линолеума'"));
    EXPECT_EQ(kept.rows.value(0), QStringList({QStringLiteral("1,5"), QStringLiteral("70")}));
}

TEST(CataloguePanel, LeavingWithoutEditsWritesNothing)
{
    Panel p;
    // The highest id before and after an edit mode with no edits shows that no row was written.
    const QString before
        = p.module->catalogue().db().scalar(QStringLiteral("SELECT max(id) FROM price1"));
    p.panel->setEditMode(true);
    p.panel->setEditMode(false);
    EXPECT_EQ(p.module->catalogue().db().scalar(QStringLiteral("SELECT max(id) FROM price1")),
              before);
    EXPECT_TRUE(p.prompts.prompts().isEmpty());
}

TEST(CataloguePanel, DeleteAsksAndRenumbersOnlyOnYes)
{
    // Runs once answering no and once answering yes.
    for (const bool yes : {false, true}) {
        Panel p;
        p.prompts.answerConfirm(yes);
        p.panel->setEditMode(true);
        const int r = p.indexOf(QStringLiteral("Демонтаж линолеума"));
        p.panel->selectRow(r);
        // Exactly one question, naming the rate by its number 1-1-1.
        p.panel->deleteCurrentRate();
        ASSERT_EQ(p.prompts.prompts().size(), 1);
        EXPECT_EQ(p.prompts.prompts().at(0).text, QStringLiteral("Удалить расценку № 1-1-1 ?"));
        EXPECT_EQ(p.prompts.prompts().at(0).title, QStringLiteral("Подтверждение"));
        // On yes the next rate moves up and takes the number.
        EXPECT_EQ(p.rows().at(r).nameras == QStringLiteral("Демонтаж линолеума"), !yes);
        EXPECT_EQ(p.rows().at(r).edras, QStringLiteral("1-1-1"));
        const auto stored = [&p] {
            return p.module->catalogue().db().scalar(
                QStringLiteral("SELECT count(*) FROM price1 WHERE nameras='Демонтаж линолеума'"));
        };
        // The deletion waits for the edit mode's release, written with the
        // other edits.
        EXPECT_EQ(stored(), QStringLiteral("1"));
        // Only leaving edit mode writes the deletion, and only after a yes.
        p.panel->setEditMode(false);
        EXPECT_EQ(stored(), yes ? QStringLiteral("0") : QStringLiteral("1"));
    }
}

TEST(CataloguePanel, ClearingAsksAndEmptiesOnlyOnYes)
{
    for (const bool yes : {false, true}) {
        Panel p;
        const qsizetype all = p.rows().size();
        p.prompts.answerConfirm(yes);
        // On yes both price1 and resurs1 end up empty and the grid shows no rows; on no every rate
        // stays, and resurs1 still holds rows.
        p.panel->clearRates();
        // The starter rates carry resources: the question names them.
        EXPECT_EQ(p.prompts.texts(Kind::Confirm),
                  QStringList {
                      QStringLiteral("Удалить Мои расценки и ресурсы, привязанные к расценкам?")});
        EXPECT_EQ(p.rows().size(), yes ? 0 : all);
        EXPECT_EQ(p.module->catalogue().db().scalar(QStringLiteral("SELECT count(*) FROM resurs1"))
                      == "0",
                  yes);
        EXPECT_EQ(p.module->catalogue().db().scalar(QStringLiteral("SELECT count(*) FROM price1")),
                  QString::number(yes ? 0 : all));
    }
}

TEST(CataloguePanel, DoubleClickOffersRatesAndSubKindsOnly)
{
    Panel p;
    QList<CatalogueRow> offered;
    // Every offered row is recorded, and the resource table passed with it must be resurs1.
    QObject::connect(p.panel.get(), &CataloguePanel::transferRequested,
                     [&](const CatalogueRow &row, const QString &resurs) {
                         offered << row;
                         EXPECT_EQ(resurs, QStringLiteral("resurs1"));
                     });
    for (int r : {0, 1, 2}) { // kind, sub-kind, rate
        p.panel->selectRow(r);
        p.panel->transferCurrentRate();
    }
    // Of kind, sub-kind and rate only the last two are offered; the kind row emits nothing.
    ASSERT_EQ(offered.size(), 2);
    EXPECT_EQ(catalogueRowKind(offered.at(0)), CatalogueRowKind::SubKind);
    EXPECT_EQ(catalogueRowKind(offered.at(1)), CatalogueRowKind::Rate);
}

TEST(CataloguePanel, SearchWindowWalksTheMatches)
{
    Panel p;
    p.panel->openSearch();
    auto *find = p.panel->findChild<GridSearchDialog *>();
    ASSERT_TRUE(find);
    // Upper-case text still matches the lower-case name, so the search ignores case.
    find->field()->setText(QStringLiteral("ЛИНОЛЕУМ"));
    find->findFirst();
    const int first = p.panel->currentRow();
    EXPECT_TRUE(p.rows().at(first).nameras.toLower().contains(QStringLiteral("линолеум")));
    EXPECT_TRUE(find->findNextButton()->isEnabled());
    // Steps forward until the end-of-catalogue question appears; the cap of 50 ends the loop if it
    // never comes.
    for (int i = 0; i < 50 && p.prompts.prompts().isEmpty(); ++i)
        find->findNext();
    ASSERT_EQ(p.prompts.prompts().size(), 1);
    EXPECT_EQ(p.prompts.prompts().at(0).text,
              QStringLiteral("Просмотр сборника закончен. Продолжать поиск?"));
    EXPECT_EQ(p.prompts.prompts().at(0).title, QStringLiteral("Поиск"));
    EXPECT_FALSE(find->findNextButton()->isEnabled());
    find->cancel();
    EXPECT_FALSE(find->isVisible());

    // "е" typed finds the name written with "ё".
    p.panel->openSearch();
    find->field()->setText(QStringLiteral("шпатлевка стен стартовая"));
    find->findFirst();
    EXPECT_EQ(p.rows().at(p.panel->currentRow()).nameras,
              QStringLiteral("Шпатлёвка стен стартовая"));
}

} // namespace

namespace {

TEST(CataloguePanel, RateListPreviewShowsThePagesAndLeavesNoSheetBehind)
{
    Panel p;
    {
        // The watch lives only in this block; the test needs at least one page of the preview
        // before it ends.
        test::PreviewWatch preview(p.prompts);
        p.panel->exportRateList(CataloguePanel::RateListOutput::Preview);
        EXPECT_GT(preview.waitForPages(), 0);
    }
    EXPECT_TRUE(p.prompts.messages().isEmpty()) << p.prompts.messages().join('|').toStdString();
    // The sheets made in the Sm folder for the preview must all be gone within 10 seconds, while
    // the template in Sh stays.
    EXPECT_TRUE(test::waitUntil(
        [&p] { return QDir(p.paths.sm()).entryList(QDir::Files).isEmpty(); }, 10000));
    EXPECT_TRUE(QFileInfo::exists(p.paths.file(QStringLiteral("Sh/Шаблон Расценки.xlsx"))));
}

// A PDF that the office cannot make («PDF через LibreOffice») is told; the
// sheet made for it goes, and a list exported earlier today stays.
TEST(CataloguePanel, RateListPdfThatFailsLeavesNoSheetOfItsOwn)
{
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "a list of today was there" : "nothing was there");
        Panel p;
        // Today's export path; on the second pass a file is put there first, and it must outlive
        // the failed PDF.
        const QString list = RateListExport::outputPath(p.paths.sm(), QDate::currentDate());
        if (earlier) {
            QFile f(list);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("exported earlier");
        }
        {
            test::SheetsThroughOffice office;
            test::FailingConverter failing;
            p.panel->exportRateList(CataloguePanel::RateListOutput::Pdf);
            // Waits up to a minute for the failure to be reported while the office helpers are in
            // scope.
            EXPECT_TRUE(test::waitUntil([&p] { return !p.prompts.messages().isEmpty(); }, 60000));
        }
        ASSERT_EQ(p.prompts.texts(Kind::Error).size(), 1);
        EXPECT_TRUE(p.prompts.texts(Kind::Error)
                        .first()
                        .startsWith(QStringLiteral("Не удалось создать PDF: ")));
        EXPECT_EQ(QFileInfo::exists(list), earlier);
        // Sm ends up with only the earlier list, or with nothing when there was none.
        EXPECT_EQ(QDir(p.paths.sm()).entryList(QDir::Files).size(), earlier ? 1 : 0);
    }
}

} // namespace

namespace {

TEST(CataloguePanel, RateListGoesToTheCompanionInItsMode)
{
    Panel p;
    p.panel->setCompanionMode(true);
    // The companion is missing, and the no answer declines downloading it; the job is still
    // written.
    p.prompts.answerConfirm(false); // no fetching of the missing companion
    p.panel->exportRateList(CataloguePanel::RateListOutput::Pdf);
    EXPECT_EQ(p.prompts.texts(Kind::Confirm),
              QStringList {QStringLiteral("Руво-менеджер не установлен. Загрузить приложение?")});
    EXPECT_TRUE(p.prompts.messages().isEmpty()) << p.prompts.messages().join('|').toStdString();
    // The companion job row asks for a PDF of price1 using rub prices and names the rate template.
    const CompanionJobRow job = CompanionJob::read(*p.module);
    EXPECT_EQ(job.actionn, QStringLiteral("pdfprice"));
    EXPECT_EQ(job.type, QStringLiteral("price1"));
    EXPECT_EQ(job.note, QStringLiteral("rub"));
    EXPECT_TRUE(job.name.endsWith(QStringLiteral(".pdf")));
    EXPECT_TRUE(job.templateIndex.endsWith(QStringLiteral("Шаблон Расценки.xlsx")));
    EXPECT_TRUE(QDir(p.paths.sm()).entryList(QDir::Files).isEmpty()); // nothing made here
}

} // namespace
