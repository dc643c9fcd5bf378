// A colleague's act brought on a stick: opened here, made into a KS-2 act
// and then into an estimate, saved and opened again each time.

#include "ui/journeys/JourneySupport.h"

#include "core/coefficients/CoefficientSet.h"
#include "core/estimate/EstimateFile.h"
#include "core/estimate/EstimateTestRows.h"
#include "core/output/Ks2ActData.h"
#include "ui/estimate/EstimateTab.h"
#include "ui/output/Ks2ActDialog.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// An act of two positions (2 x 1500 and 12,5 x 400), a material of
// 4 x 812,35 and a work coefficient of 1,1, made in another working folder
// with a customer this folder has never heard of.
void colleaguesAct(const QString &path)
{
    // The act is built in a folder of its own, so its customer and everything written to the
    // databases below stay out of the program's lists, and only the saved file carries them over.
    TempFolder other;
    WorkPaths paths(other.path());
    paths.ensureFolders();
    Databases module(paths);
    EstimateDocument doc;
    // This starts a fresh act dated 2 June 2025; the rows it creates are replaced by the four set
    // just below.
    EstimateFile::createNew(module, nullptr, doc, QDate(2025, 6, 2));
    doc.rows = {sectionHeading(1, QStringLiteral("Кухня")),
                pricedPosition(QStringLiteral("3-1-1"), QStringLiteral("Стяжка пола"),
                               QStringLiteral("м2"), QStringLiteral("2"), QStringLiteral("1500")),
                pricedPosition(QStringLiteral("3-1-2"), QStringLiteral("Грунтование пола"),
                               QStringLiteral("м2"), QStringLiteral("12,5"), QStringLiteral("400")),
                sectionTotal(1)};
    // Saved as an act, this document opens with ComboBox3 at index 1 and shows "Основная зарплата"
    // in Label5.
    doc.params.kind = DocumentKind::Act;
    doc.params.customer = QStringLiteral("Колесникова Анна");
    doc.params.object = QStringLiteral("Кухня");
    doc.params.number = QStringLiteral("17");
    SqliteDatabase &db = module.estimate().db();
    // The defaults are restored first, then coefficient 1 is switched on at 1,1: after opening,
    // works of 3000 + 5000 = 8000 show as 8800.
    CoefficientSet::restoreDefault(db);
    CoefficientSet::setChecked(db, QStringLiteral("CheckBox1"), true);
    CoefficientSet::setValue(db, QStringLiteral("SpinBox1"), QStringLiteral("1,1"));
    // The material is written straight into the estimate's database. The opened act leaves it out
    // of its total, and Edit4 shows 4 x 812,35 = 3249,40.
    db.exec(QStringLiteral("INSERT INTO materials (namemat, edizm, kolvo, price) "
                           "VALUES ('Пескобетон М300', 'шт', '4', '812,35')"));
    // Saving goes through the module, so the file holds the coefficients and the material as well
    // as the rows; the test finds all three after opening.
    ASSERT_TRUE(EstimateFile::save(module, doc, path).succeeded());
    module.closeAll();
}

TEST(Journey, AColleaguesActIsOpenedSwitchedToKs2AndEstimateSavedAndReopened)
{
    Program p;
    DesktopViewer viewer;
    const QString file = p.dir.filePath(QStringLiteral("Sm/акт коллеги.sim"));
    // An ASSERT inside colleaguesAct returns only from that function; checking HasFatalFailure
    // here stops the test before it opens a file that was never saved.
    colleaguesAct(file);
    ASSERT_FALSE(HasFatalFailure());
    QComboBox *kind = p.control<QComboBox>("ComboBox3");
    QComboBox *customer = p.control<QComboBox>("ComboBoxZakaz");

    // The file name is queued before the command, because Open asks the prompts for a name rather
    // than showing a dialog.
    p.prompts.answerFileName(file);
    p.trigger("spdOpen");
    ASSERT_EQ(p.session->filePath(), file) << p.messages().toStdString();
    EXPECT_FALSE(p.session->isModified());
    EXPECT_EQ(kind->currentIndex(), 1);
    EXPECT_EQ(p.text("Label5"), QStringLiteral("Основная зарплата"));
    EXPECT_EQ(customer->currentText(), QStringLiteral("Колесникова Анна"));
    EXPECT_EQ(p.text("NumericSmeta"), QStringLiteral("17"));
    // Works 3000 + 5000 raised by 1,1; the act leaves the materials out.
    EXPECT_EQ(p.text("Edit6"), format2n(8000));
    // 8000 x 1,1 = 8800.
    EXPECT_EQ(p.text("Edit5"), format2n(8800));
    // This is 324940 kopecks. Rounding through llround keeps the double's error from shifting a
    // kopeck.
    const qint64 materials = kopecks(4 * 812.35);
    EXPECT_EQ(kopecksOfText(p.text("Edit4")), materials);

    struct Step
    {
        int kind;
        const char *label;
        qint64 total; // kopecks
        const char *sheet;
    };
    // KS-2 and the estimate both count the material, so each total is 880000 + 324940 = 1204940
    // kopecks. The steps run in this order: the second starts from the KS-2 file that the first
    // saved and reopened.
    const Step steps[] = {
        {2, "Основная зарплата", 880000 + materials, "акт коллеги КС-2.xlsx"},
        {0, "Сметная стоимость", 880000 + materials, "акт коллеги.xlsx"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.sheet);
        // setCurrentIndex does not emit activated, so it is emitted by hand as a user's pick would
        // be. processEvents then lets the KS-2 dialog appear.
        kind->setCurrentIndex(step.kind);
        emit kind->activated(step.kind);
        QApplication::processEvents();
        if (step.kind == 2) {
            Ks2ActDialog *act = p.window->ks2ActDialog();
            ASSERT_TRUE(act && act->isVisible());
            // The customer reaches the dialog from the opened document, although this folder never
            // knew her.
            EXPECT_EQ(child<QComboBox>(act, "ComboBoxZakaz")->currentText(),
                      QStringLiteral("Колесникова Анна"));
            // The contract's number, which the act lacked.
            QLineEdit *number = child<QLineEdit>(act, "EditNumDoc");
            number->setText(QStringLiteral("Д-17"));
            // setText alone does not emit editingFinished, so the number would not be taken before
            // accept().
            emit number->editingFinished();
            act->accept();
        }
        // Changing the kind alone marks the document as changed.
        EXPECT_TRUE(p.session->isModified());
        EXPECT_EQ(p.text("Label5"), QString::fromUtf8(step.label));
        EXPECT_EQ(kopecksOfText(p.text("Edit5")), step.total);
        // A file of its own: the save asks for no name.
        p.trigger("spdSave");
        EXPECT_FALSE(p.session->isModified()) << p.messages().toStdString();
        EXPECT_TRUE(p.prompts.texts(RecordingPrompts::Kind::SaveFile).isEmpty());

        // Cleared so that the single path and last() belong to this export only.
        viewer.paths.clear();
        p.trigger("spdExcel");
        ASSERT_EQ(viewer.paths.size(), 1) << p.messages().toStdString();
        EXPECT_EQ(QFileInfo(viewer.last()).fileName(), QString::fromUtf8(step.sheet));
        office::Workbook book;
        book.load(viewer.last());
        EXPECT_EQ(grandTotalKopecks(*book.sheet(0), step.kind == 2, 0), step.total);

        // Another document, then this one opened again.
        p.trigger("spdCreate");
        EXPECT_FALSE(p.session->hasFile());
        // A new document has one grid row, so none of the opened rows are left behind.
        EXPECT_EQ(p.window->estimateTab()->grid().rowCount(), 1);
        p.prompts.answerFileName(file);
        p.trigger("spdOpen");
        // The kind, the label and the total must come back from the file itself, not from the
        // window's state before Create.
        EXPECT_EQ(kind->currentIndex(), step.kind);
        EXPECT_EQ(p.text("Label5"), QString::fromUtf8(step.label));
        EXPECT_EQ(kopecksOfText(p.text("Edit5")), step.total);
        EXPECT_EQ(customer->currentText(), QStringLiteral("Колесникова Анна"));
        EXPECT_EQ(p.text("NumericSmeta"), QStringLiteral("17"));
        if (step.kind == 2) {
            // The contract number lives only in the session's KS-2 rows, and it survives the save
            // and reopen.
            EXPECT_EQ(Ks2ActData::fromRows(p.session->ks2()).contractNumber,
                      QStringLiteral("Д-17"));
        }
        EXPECT_FALSE(p.session->isModified());
    }
    EXPECT_TRUE(p.messages().isEmpty()) << p.messages().toStdString();
}

} // namespace
