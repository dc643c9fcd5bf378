/*
 * Drives the catalogue panel's materials side on a started working folder: choosing a list
 * material writes it either into the estimate's materials table or into the selected rate's
 * resources, depending on what the panel has open and selected. The Panel helpers find a list row
 * by name, choose it the way a double-click would, and read the estimate's materials straight from
 * its database. Several tests call reopen to check that a move, an edit or a setting was written
 * to disk and not only held in the models. Warnings, confirmations and dialogs go through recorded
 * prompts, which the tests answer in advance and inspect by kind.
 */
#include "core/catalogue/CatalogueImport.h"
#include "core/catalogue/MaterialLists.h"
#include "core/common/SpreadsheetTable.h"
#include "core/data/Databases.h"
#include "ui/catalogue/EstimateMaterialsModel.h"
#include "ui/catalogue/GridSearchDialog.h"
#include "ui/catalogue/MaterialsListPanel.h"
#include "ui/catalogue/ResourcesPanel.h"

#include "CataloguePanelFixture.h"
#include "ui/UiTestSupport.h"
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace ruvo;
using Kind = test::RecordingPrompts::Kind;

namespace {

// A started working folder (starter rates, resources and materials) and a
// catalogue panel on it.
struct Panel : test::CataloguePanelFixture
{
    Panel() : CataloguePanelFixture(true, 1200) { }
    MaterialsListPanel *list() const { return panel->materialsPanel(); }
    // Scans the list model from the top and returns the first row whose name matches exactly, or
    // -1 when none does, which is why callers compare against -1 or assert a non-negative result.
    int listRow(const QString &name) const
    {
        for (int i = 0; i < list()->model()->rowCount(); ++i)
            if (list()->model()->row(i).name == name)
                return i;
        return -1;
    }
    // Selecting the row first matters because chooseCurrent acts on the current row, and where the
    // material goes depends on the panel's state at that moment.
    void choose(const QString &name)
    {
        list()->selectRow(listRow(name));
        list()->chooseCurrent();
    }
    // Ordered by _id, so rows come back in the order the materials were added.
    QList<QStringList> estimateMaterials()
    {
        return module->estimate()
            .db()
            .query("SELECT namemat, price, note FROM materials ORDER BY _id")
            .rows;
    }
};

const QString kGlue = QStringLiteral("Клей плиточный, 25 кг");
const QString kTile = QStringLiteral("Плитка напольная керамическая 33x33");

} // namespace

TEST(MaterialsPanel, AddsAMaterialOnceAndTheCustomersAtZero)
{
    Panel p;
    // The stored price carries a space, a dot and a currency word; the expectation below shows it
    // written to the estimate as "1250,50".
    p.module->materialLists().db().exec("UPDATE list1 SET price='1 250.50 руб' WHERE namemat=?",
                                        {kGlue});
    p.list()->showList(1);
    p.choose(kGlue);
    EXPECT_TRUE(p.panel->materialsShown());
    // With the customer's-materials box ticked, the next chosen material goes in at price "0" with
    // note "z".
    p.panel->customersMaterialsBox()->setChecked(true);
    p.choose(kTile);
    EXPECT_EQ(p.estimateMaterials(),
              QList<QStringList>({{kGlue, "1250,50", ""}, {kTile, "0", "z"}}));

    // A second time: pointed at, not added.
    p.choose(kGlue);
    EXPECT_EQ(p.prompts.texts(Kind::Warn),
              QStringList({"Материал уже имеется в списке. Измените его количество."}));
    EXPECT_EQ(p.estimateMaterials().size(), 2);
    // The glue was the first material added, so pointing at it moves the grid to row 0.
    EXPECT_EQ(p.panel->materialsGrid()->currentIndex().row(), 0);

    // Quantities take either separator; a word is refused and nothing is written.
    EstimateMaterialsModel *m = p.panel->materialsModel();
    EXPECT_TRUE(
        m->setData(m->index(0, EstimateMaterialsModel::QuantityColumn), "2.5", Qt::EditRole));
    // A dot is accepted as the decimal separator: 2.5 × 1250,50 = 3126,25, shown with a comma.
    EXPECT_EQ(m->row(0).sum, "3126,25");
    EXPECT_FALSE(
        m->setData(m->index(0, EstimateMaterialsModel::QuantityColumn), "два", Qt::EditRole));
    // The refused "два" left the stored quantity as the earlier accepted edit, written with a
    // comma as "2,5".
    EXPECT_EQ(
        p.module->estimate().db().scalar("SELECT kolvo FROM materials WHERE namemat=?", {kGlue}),
        "2,5");

    // Edit mode only informs.
    p.list()->setEditMode(true);
    p.choose(kTile);
    EXPECT_TRUE(p.prompts.texts(Kind::Warn).contains("Отключите редактирование расценок"));
    p.list()->setEditMode(false);
}

TEST(MaterialsPanel, AMovedMaterialSurvivesARestartAndGroupsStay)
{
    Panel p;
    const int before = p.list()->model()->rowCount();
    // Groups and sub-groups are not moved.
    p.list()->selectRow(0);
    p.list()->beginMove();
    EXPECT_EQ(p.prompts.texts(Kind::Warn),
              QStringList({"Нельзя переместить группу или подгруппу"}));
    EXPECT_EQ(p.list()->moveWindow(), nullptr);

    // The glue goes before the floor tile, into the tiles' sub-group.
    p.list()->selectRow(p.listRow(kGlue));
    p.list()->beginMove();
    ASSERT_NE(p.list()->moveWindow(), nullptr);
    p.list()->selectRow(p.listRow(kTile));
    // The marked material is put before the current row and becomes the current row itself.
    p.list()->moveMarkedToCurrent();
    EXPECT_EQ(p.list()->model()->row(p.list()->currentRow()).name, kGlue);

    // The program quits with the move window still open: the move is kept.
    p.reopen();
    ASSERT_EQ(p.list()->model()->rowCount(), before);
    const int glue = p.listRow(kGlue);
    EXPECT_EQ(glue + 1, p.listRow(kTile));
    // section('-', 0, 1) keeps the group and sub-group parts, e.g. "2-1-6" gives "2-1", so equal
    // results mean both rows sit in one sub-group.
    EXPECT_EQ(p.list()->model()->row(glue).number.section('-', 0, 1),
              p.list()->model()->row(glue + 1).number.section('-', 0, 1));
}

// A group or sub-group picked in the move window takes the material at its
// end; "Все" is the end of the list.
TEST(MaterialsPanel, AMaterialMovedToAPickedGroupLandsAtItsEnd)
{
    const QString plaster = QStringLiteral("Штукатурка гипсовая, мешок 30 кг");
    struct Case
    {
        const char *item; // the text the tree item ends with
        const char *number; // the moved material's number after the move
        const char *before; // the row it stands before, "" at the end
    };
    // For instance the "2-1 Клеи и затирки" case expects the plaster to become 2-1-6 and stand
    // just before "Плитка", the first row after that sub-group.
    const Case cases[] = {
        {"Грунтовки и гидроизоляция", "3-2-5", "Краски и отделка"},
        {"2-1 Клеи и затирки", "2-1-6", "Плитка"},
        {"Все", "9-2-6", ""},
    };
    for (const Case &c : cases) {
        // Each case builds its own Panel, so a move made in one case is not carried into the next.
        Panel p;
        p.list()->selectRow(p.listRow(plaster));
        p.list()->beginMove();
        MaterialMoveWindow *window = p.list()->moveWindow();
        ASSERT_NE(window, nullptr);
        QTreeWidget *tree = window->groups();
        tree->expandAll();
        QTreeWidgetItem *picked = nullptr;
        // The iterator walks every item depth-first and stops at the first whose text ends with
        // the case's text, so a number in front of the item text does not stop a match.
        for (QTreeWidgetItemIterator it(tree); *it && !picked; ++it)
            if ((*it)->text(0).endsWith(QString::fromUtf8(c.item)))
                picked = *it;
        ASSERT_NE(picked, nullptr) << c.item;
        tree->setCurrentItem(picked);
        // setCurrentItem does not emit itemClicked, so the click is emitted by hand the way a
        // mouse click would.
        emit tree->itemClicked(picked, 0);
        window->moveButton()->click();
        window->close();

        p.reopen();
        const int at = p.listRow(plaster);
        ASSERT_GE(at, 0) << c.item;
        const QList<MaterialListRow> rows = p.list()->model()->rows();
        EXPECT_EQ(rows.at(at).number, QString::fromUtf8(c.number)) << c.item;
        // When the moved material is the last row, an empty name is compared, matching the "" in
        // the "Все" case.
        EXPECT_EQ(at + 1 < rows.size() ? rows.at(at + 1).name : QString(),
                  QString::fromUtf8(c.before))
            << c.item;
        // Group 1 keeps its number and no row is numbered before it.
        EXPECT_EQ(rows.at(0).number, "1") << c.item;
    }
}

TEST(MaterialsPanel, EditingClosesGapsAndDropsEmptyAppendedRows)
{
    Panel p;
    const int before = p.list()->model()->rowCount();
    p.list()->setEditMode(true);
    // The deletion asks for confirmation; answering yes in advance lets it go through.
    p.prompts.answerConfirm(true);
    p.list()->selectRow(p.listRow(kGlue));
    p.list()->deleteCurrentRow();
    // The appended row is left empty before leaving edit mode.
    p.list()->appendRow();
    p.list()->setEditMode(false);

    p.reopen();
    EXPECT_EQ(p.list()->model()->rowCount(), before - 1);
    EXPECT_EQ(p.listRow(kGlue), -1);
    // The material after the deleted one took its number; no gap is left.
    const int next = p.listRow(QStringLiteral("Клей для керамогранита усиленный, 25 кг"));
    ASSERT_GE(next, 0);
    // The glue was 2-1-1, so the next material now takes that number and the ones after it follow
    // without a gap, 2-1-4 three rows on.
    EXPECT_EQ(p.list()->model()->row(next).number, "2-1-1");
    EXPECT_EQ(p.list()->model()->row(next + 3).number, "2-1-4");
    const QList<MaterialListRow> rows = p.list()->model()->rows();
    // The empty appended row was not kept, since the last row has a name.
    EXPECT_FALSE(rows.last().name.isEmpty());
}

TEST(MaterialsPanel, ResourcesOfTheSelectedRateAndNewOnes)
{
    Panel p;
    const QList<CatalogueRow> &rates = p.panel->model()->rows();
    // fetchAll runs before each scan; rates is a reference to the model's rows, so it sees every
    // fetched row.
    auto rateRow = [&](const QString &number) {
        p.panel->model()->fetchAll();
        for (int i = 0; i < rates.size(); ++i)
            if (rates.at(i).edras == number)
                return i;
        return -1;
    };
    p.panel->setResourcesOpen(true);
    ResourcesPanel *res = p.panel->resourcesPanel();
    p.panel->selectRow(rateRow("5-1-1"));
    // The starter rate 5-1-1 has four resources.
    EXPECT_EQ(res->model()->rowCount(), 4);
    EXPECT_EQ(res->rateLabel()->text(), "Облицовка стен керамической плиткой");

    // A work kind takes none.
    p.panel->selectRow(rateRow("5"));
    EXPECT_EQ(res->model()->rowCount(), 0);
    p.choose(kTile);
    EXPECT_EQ(p.prompts.texts(Kind::Warn), QStringList({"Выбран вид работ"}));

    // A list material becomes a resource of the rate, its price normalised.
    p.module->materialLists().db().exec("UPDATE list1 SET price='1 200.50' WHERE namemat=?",
                                        {kTile});
    p.list()->showList(1);
    p.panel->selectRow(rateRow("1-1-1"));
    p.choose(kTile);
    ASSERT_EQ(res->model()->rowCount(), 1);
    EXPECT_EQ(res->model()->item(0, ResourcesPanel::PriceColumn)->text(), "1200,50");
    // A norm typed with a dot is written to resurs1 with a comma, in the row whose ras is the
    // rate's rec.
    res->model()->item(0, ResourcesPanel::NormColumn)->setText("1.05");
    const QString key = rates.at(rateRow("1-1-1")).rec;
    EXPECT_EQ(p.module->catalogue().db().scalar("SELECT norma FROM resurs1 WHERE ras=?", {key}),
              "1,05");
    // With the resources panel open and a rate selected, the chosen material went to the rate and
    // not into the estimate.
    EXPECT_TRUE(p.estimateMaterials().isEmpty());
}

// One row per material and rate: a second double-click points at the row,
// and a row left empty by "Добавить строку" takes the next material.
TEST(MaterialsPanel, ARateTakesAMaterialOnceAndFillsItsEmptyRow)
{
    Panel p;
    p.panel->model()->fetchAll();
    const QList<CatalogueRow> &rates = p.panel->model()->rows();
    int rate = -1;
    for (int i = 0; i < rates.size() && rate < 0; ++i)
        if (rates.at(i).edras == "1-1-1")
            rate = i;
    ASSERT_GE(rate, 0);
    p.list()->showList(1);
    p.panel->setResourcesOpen(true);
    ResourcesPanel *res = p.panel->resourcesPanel();
    p.panel->selectRow(rate);
    const QString key = rates.at(rate).rec;
    auto stored = [&] {
        return p.module->catalogue()
            .db()
            .query("SELECT name FROM resurs1 WHERE ras=? ORDER BY id", {key})
            .rows;
    };

    p.choose(kTile);
    // The norm is set first, so the reselect at the end can show that the panel reread it from the
    // database.
    res->model()->item(0, ResourcesPanel::NormColumn)->setText("1,05");
    p.choose(kTile);
    EXPECT_EQ(p.prompts.texts(Kind::Warn),
              QStringList({"Материал уже имеется в ресурсах расценки. Измените его количество."}));
    EXPECT_EQ(res->model()->rowCount(), 1);
    EXPECT_EQ(stored(), QList<QStringList>({{kTile}}));
    // The second choice of the same material moves the grid to the norm cell of the existing row
    // instead of adding one.
    EXPECT_EQ(res->grid()->currentIndex().row(), 0);
    EXPECT_EQ(res->grid()->currentIndex().column(), int(ResourcesPanel::NormColumn));

    // addEmpty leaves a blank row, which the next chosen material fills instead of a third row
    // being appended.
    res->addEmpty();
    ASSERT_EQ(res->model()->rowCount(), 2);
    p.choose(kGlue);
    EXPECT_EQ(res->model()->rowCount(), 2);
    EXPECT_EQ(res->model()->item(1, ResourcesPanel::NameColumn)->text(), kGlue);
    EXPECT_EQ(stored(), QList<QStringList>({{kTile}, {kGlue}}));
    // What the panel shows is what a fresh read of the rate gives.
    p.panel->selectRow(rate);
    EXPECT_EQ(res->model()->rowCount(), 2);
    EXPECT_EQ(res->model()->item(0, ResourcesPanel::NormColumn)->text(), "1,05");
}

// "Целыми упаковками" on the materials tab: stored in the settings, and the
// quantities counted from the norms follow it at once.
TEST(MaterialsPanel, WholePacksBoxSwitchesTheListedQuantities)
{
    Panel p;
    // The row stores one whole pack in kolvo and the need by norms, 0,724, in reserve.
    p.module->estimate().db().exec(
        "INSERT INTO materials (namemat, edizm, kolvo, price, summa, reserve) "
        "values ('Грунтовка', 'ведро', '1', '900', '900,00', '0,724')");
    p.panel->showEstimateMaterials();
    EstimateMaterialsModel *m = p.panel->materialsModel();
    QCheckBox *box = p.panel->wholePacksBox();
    ASSERT_EQ(m->rowCount(), 1);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(
        m->data(m->index(0, EstimateMaterialsModel::QuantityColumn), Qt::ToolTipRole).toString(),
        "Потребность по нормам: 0,724");

    box->setChecked(false);
    // With the box cleared the quantity becomes the norm need, and the sum follows: 0,724 × 900 =
    // 651,60.
    EXPECT_EQ(m->row(0).quantity, "0,724");
    EXPECT_EQ(m->row(0).sum, "651,60");
    p.reopen();
    EXPECT_FALSE(p.panel->wholePacksBox()->isChecked());
    p.panel->wholePacksBox()->setChecked(true);
    // Ticking the box again writes the whole-pack count "1" back into the estimate.
    EXPECT_EQ(p.module->estimate().db().scalar("SELECT kolvo FROM materials"), "1");
}

// An imported material without unit and price stays a material when the list
// is edited and written back; the rows below it keep their group.
TEST(MaterialsPanel, AnImportedMaterialWithoutUnitAndPriceStaysOneAfterAnEdit)
{
    Panel p;
    // The header row is skipped, a one-cell row is read as a group, and the rows under it are
    // numbered within it; "Сетка по запросу" has no unit or price yet is numbered 1-1 as a
    // material.
    const Expected<ParsedMaterials> parsed = CatalogueImport::parseMaterials(
        SpreadsheetTable::fromRows({{"Материал", "Ед.", "Примечание", "Цена"},
                                    {"Сетки"},
                                    {"Сетка по запросу", "", "цена договорная"},
                                    {"Сетка штукатурная", "м2", "", "90"},
                                    {"Краски"},
                                    {"Эмаль", "л", "", "300"}}));
    ASSERT_TRUE(parsed);
    CatalogueImport::writeMaterials(p.module->materialLists().db(), "list1", *parsed);
    p.reopen();
    p.list()->showList(1);
    auto numbers = [&] {
        QStringList n;
        for (const MaterialListRow &r : p.list()->model()->rows())
            n << r.number + ' ' + r.name;
        return n;
    };
    const QStringList imported {"1 Сетки", "1-1 Сетка по запросу", "1-2 Сетка штукатурная",
                                "2 Краски", "2-1 Эмаль"};
    ASSERT_EQ(numbers(), imported);

    p.list()->setEditMode(true);
    MaterialListModel *m = p.list()->model();
    // Row 4 is "Эмаль"; changing its price makes the list get written back on leaving edit mode.
    ASSERT_TRUE(m->setData(m->index(4, MaterialListModel::PriceColumn), "320", Qt::EditRole));
    p.list()->setEditMode(false);
    EXPECT_EQ(numbers(), imported);
    EXPECT_EQ(p.list()->model()->row(4).price, "320");
}

TEST(MaterialsPanel, SearchFindsMaterialsInTheListAndInTheEstimates)
{
    Panel p;
    p.list()->showList(1);
    p.choose(kGlue);
    p.choose(kTile);

    p.list()->selectRow(0);
    p.list()->openSearch();
    auto *inList = p.list()->findChild<GridSearchDialog *>(QStringLiteral("TFindMat"));
    ASSERT_TRUE(inList);
    inList->field()->setText(QStringLiteral("плитка напольная"));
    inList->findFirst();
    // The lowercase query found "Плитка напольная", so the match ignores case.
    EXPECT_EQ(p.list()->currentRow(), p.listRow(kTile));
    inList->cancel();

    // The estimate's materials are shown: the search walks them.
    ASSERT_TRUE(p.panel->materialsShown());
    p.panel->openSearch();
    auto *inEstimate = p.panel->findChild<GridSearchDialog *>(QStringLiteral("FindMat"));
    ASSERT_TRUE(inEstimate);
    inEstimate->field()->setText(QStringLiteral("ПЛИТКА"));
    inEstimate->findFirst();
    // Row 1 is the tile, the second material added.
    EXPECT_EQ(p.panel->materialsGrid()->currentIndex().row(), 1);
    // findNext is called up to five times until the end-of-estimate question is asked; the glue
    // does not contain the word, so the selection stays on the tile.
    for (int i = 0; i < 5 && p.prompts.prompts().isEmpty(); ++i)
        inEstimate->findNext();
    ASSERT_EQ(p.prompts.prompts().size(), 1);
    EXPECT_EQ(p.prompts.prompts().at(0).text,
              QStringLiteral("Просмотр сборника закончен. Продолжать поиск?"));
    EXPECT_EQ(p.panel->materialsGrid()->currentIndex().row(), 1);
}
