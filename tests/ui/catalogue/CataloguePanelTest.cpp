#include "core/app/Startup.h"
#include "core/data/Databases.h"
#include "core/output/CompanionJob.h"
#include "ui/catalogue/CatalogueModel.h"
#include "ui/catalogue/CataloguePanel.h"
#include "ui/catalogue/RateSearchDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace ruvo;

namespace {

// A started working folder (with the starter catalogue) and a panel on it.
struct Panel
{
    QTemporaryDir dir;
    WorkPaths paths {dir.path()};
    std::unique_ptr<Databases> module;
    std::unique_ptr<CataloguePanel> panel;

    Panel()
    {
        module = std::make_unique<Databases>(paths);
        Startup::run(*module);
        reopen();
    }
    void reopen()
    {
        panel = std::make_unique<CataloguePanel>(paths);
        panel->setDatabases(module.get());
        panel->confirm = [](const QString &) {
            return true;
        };
        panel->resize(1000, 500);
        panel->show();
        panel->start(0, false);
    }
    const QList<CatalogueRow> &rows() const { return panel->model()->rows(); }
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
    Panel p;
    const qsizetype all = p.rows().size();
    ASSERT_GT(all, 150);
    EXPECT_GT(p.panel->kindList()->count(), 8);
    EXPECT_EQ(p.panel->tree()->topLevelItemCount(), p.panel->kindList()->count());

    p.panel->ComboBox2ClosePopup(1);
    for (const CatalogueRow &r : p.rows())
        EXPECT_TRUE(r.edras.startsWith(QStringLiteral("1-"))) << r.edras.toStdString();
    // The tree keeps every kind while one is chosen.
    EXPECT_EQ(p.panel->tree()->topLevelItemCount(), p.panel->kindList()->count());

    p.panel->wordFilter()->setEditText(QStringLiteral("линолеум"));
    p.panel->SpdOKFilterClick();
    ASSERT_FALSE(p.rows().isEmpty());
    for (const CatalogueRow &r : p.rows())
        EXPECT_TRUE(r.nameras.contains(QStringLiteral("линолеум")));
    QFile history(p.paths.file(QStringLiteral("Sp/filter works.txt")));
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(history.readAll()), QStringLiteral("линолеум\n"));

    p.panel->ComboBox2ClosePopup(0);
    EXPECT_EQ(p.rows().size(), all);
}

TEST(CataloguePanel, EditSurvivesARestartAndKeepsOtherColumns)
{
    Panel p;
    const int r = p.indexOf(QStringLiteral("Демонтаж линолеума"));
    ASSERT_GE(r, 0);
    const QString id = p.rows().at(r).id;
    p.module->catalogue().db().exec(
        QStringLiteral("UPDATE price1 SET dol='1,5', link='70' WHERE id=?"), {id});
    p.panel->selectRow(r);
    p.panel->ToolEditRasRightClick(true);
    EXPECT_TRUE(p.panel->editMode());
    CatalogueModel *m = p.panel->model();
    const int er = p.indexOf(QStringLiteral("Демонтаж линолеума"));
    ASSERT_TRUE(
        m->setData(m->index(er, CatalogueModel::colPriceras), QStringLiteral("95"), Qt::EditRole));
    p.panel->selectRow(er);
    p.panel->ToolRasInsRowClick();
    ASSERT_TRUE(m->setData(m->index(er, CatalogueModel::colNameRabRas),
                           QStringLiteral("Новая работа"), Qt::EditRole));
    ASSERT_TRUE(
        m->setData(m->index(er, CatalogueModel::colEdIzmRas), QStringLiteral("м2"), Qt::EditRole));
    ASSERT_TRUE(
        m->setData(m->index(er, CatalogueModel::colPriceras), QStringLiteral("77"), Qt::EditRole));
    p.panel->ToolEditRasRightClick(false);
    EXPECT_FALSE(p.panel->editMode());

    p.reopen();
    const int nr = p.indexOf(QStringLiteral("Новая работа"));
    const int lr = p.indexOf(QStringLiteral("Демонтаж линолеума"));
    ASSERT_GE(nr, 0);
    ASSERT_EQ(lr, nr + 1);
    EXPECT_EQ(p.rows().at(nr).edras, QStringLiteral("1-1-1"));
    EXPECT_EQ(p.rows().at(lr).edras, QStringLiteral("1-1-2"));
    EXPECT_EQ(p.rows().at(lr).price, QStringLiteral("95"));
    const QueryResult kept = p.module->catalogue().db().query(
        QStringLiteral("SELECT dol, link FROM price1 WHERE nameras='Демонтаж линолеума'"));
    EXPECT_EQ(kept.rows.value(0), QStringList({QStringLiteral("1,5"), QStringLiteral("70")}));
}

TEST(CataloguePanel, LeavingWithoutEditsWritesNothingAndDeleteRenumbers)
{
    Panel p;
    const QString before
        = p.module->catalogue().db().scalar(QStringLiteral("SELECT max(id) FROM price1"));
    p.panel->ToolEditRasRightClick(true);
    p.panel->ToolEditRasRightClick(false);
    EXPECT_EQ(p.module->catalogue().db().scalar(QStringLiteral("SELECT max(id) FROM price1")),
              before);

    p.panel->ToolEditRasRightClick(true);
    const int r = p.indexOf(QStringLiteral("Демонтаж линолеума"));
    p.panel->selectRow(r);
    p.panel->ToolRasDelRowClick();
    EXPECT_EQ(p.rows().at(r).edras, QStringLiteral("1-1-1")); // the next rate moved up
    EXPECT_EQ(p.module->catalogue().db().scalar(
                  QStringLiteral("SELECT count(*) FROM price1 WHERE nameras='Демонтаж линолеума'")),
              QStringLiteral("0"));
    p.panel->ToolEditRasRightClick(false);
}

TEST(CataloguePanel, DoubleClickOffersRatesAndSubKindsOnly)
{
    Panel p;
    QList<CatalogueRow> offered;
    QObject::connect(p.panel.get(), &CataloguePanel::transferRequested,
                     [&](const CatalogueRow &row, const QString &resurs) {
                         offered << row;
                         EXPECT_EQ(resurs, QStringLiteral("resurs1"));
                     });
    for (int r : {0, 1, 2}) { // kind, sub-kind, rate
        p.panel->selectRow(r);
        p.panel->StringGridRasDblClick();
    }
    ASSERT_EQ(offered.size(), 2);
    EXPECT_EQ(catalogueRowKind(offered.at(0)), CatalogueRowKind::SubKind);
    EXPECT_EQ(catalogueRowKind(offered.at(1)), CatalogueRowKind::Rate);
}

TEST(CataloguePanel, SearchWindowWalksTheMatches)
{
    Panel p;
    p.panel->ToolFindClick();
    auto *find = p.panel->findChild<RateSearchDialog *>();
    ASSERT_TRUE(find);
    int asked = 0;
    find->askContinue = [&](const QString &) {
        ++asked;
        return true;
    };
    find->field()->setText(QStringLiteral("ЛИНОЛЕУМ"));
    find->Button2Click();
    const int first = p.panel->currentRow();
    EXPECT_TRUE(p.rows().at(first).nameras.toLower().contains(QStringLiteral("линолеум")));
    EXPECT_TRUE(find->findNextButton()->isEnabled());
    for (int i = 0; i < 50 && asked == 0; ++i)
        find->Button3Click();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(find->findNextButton()->isEnabled());
    find->spdCancelClick();
    EXPECT_FALSE(find->isVisible());
}

} // namespace

namespace {

TEST(CataloguePanel, RateListPreviewLeavesNoSheetBehind)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice not installed";
    Panel p;
    bool shown = false;
    std::function<void()> poll = [&] {
        if (auto *preview = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            shown = true;
            preview->reject();
        } else {
            QTimer::singleShot(100, poll);
        }
    };
    QTimer::singleShot(100, poll);
    p.panel->ExportRasExcel(2);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(QDir(p.paths.sm()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(p.paths.file(QStringLiteral("Sh/Шаблон Расценки.xlsx"))));
}

} // namespace

namespace {

TEST(CataloguePanel, RateListGoesToTheCompanionInItsMode)
{
    Panel p;
    QStringList started;
    p.panel->companionMode = [] {
        return true;
    };
    p.panel->startCompanion = [&](const QString &code) {
        started << code;
    };
    p.panel->ExportRasExcel(1);
    EXPECT_EQ(started, QStringList {QStringLiteral("pdfprice")});
    const CompanionJobRow job = CompanionJob::read(*p.module);
    EXPECT_EQ(job.actionn, QStringLiteral("pdfprice"));
    EXPECT_EQ(job.type, QStringLiteral("price1"));
    EXPECT_EQ(job.note, QStringLiteral("rub"));
    EXPECT_TRUE(job.name.endsWith(QStringLiteral(".pdf")));
    EXPECT_TRUE(job.templateIndex.endsWith(QStringLiteral("Шаблон Расценки.xlsx")));
    EXPECT_TRUE(QDir(p.paths.sm()).entryList(QDir::Files).isEmpty()); // nothing made here
}

} // namespace
