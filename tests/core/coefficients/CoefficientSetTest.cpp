/*
 * Tests CoefficientSet, whose static functions read and write the koef table of a given
 * SqliteDatabase. The fixture builds a temporary work folder and a Databases module, and exposes
 * the estimate and parties databases, which both hold such a table. The tests cover: restoring the
 * default set, adding user and ready coefficients under name and VAT rules, deleting rows while
 * keeping positions contiguous, writing panel controls through to stored texts, and mirroring
 * edits from the document into the library through DocumentCoefficients. Separate tests cover
 * VatRate by date, how a title is recognised as VAT, and the UserCoefficient name rules.
 */
#include "core/coefficients/CoefficientSet.h"
#include "core/TestSupport.h"
#include "core/coefficients/DocumentCoefficients.h"
#include "core/coefficients/VatRate.h"
#include "core/data/Databases.h"

using namespace ruvo;
using enum Coefficient::Target;
using enum Coefficient::Direction;
using enum Coefficient::Form;
using enum Coefficient::VatMode;

namespace {

class KoefSetTest : public ::testing::Test
{
protected:
    // Members are built in declaration order, dir, paths, module, so paths is made from the folder
    // and module from paths; the folders are created only after module exists.
    KoefSetTest() : paths(dir.path()), module(paths) { paths.ensureFolders(); }

    // The estimate's database; the tests use it as the document's own set.
    SqliteDatabase &smeta() { return module.estimate().db(); }
    // The parties' database; the binding test uses it as the library set.
    SqliteDatabase &people() { return module.parties().db(); }

    // One stored column in table order.
    QStringList column(SqliteDatabase &db, const char *c)
    {
        QStringList out;
        for (const QStringList &row :
             db.query(QStringLiteral("SELECT %1 FROM koef").arg(QLatin1String(c))).rows)
            out << row.value(0);
        return out;
    }

    // Removes its folder when the fixture ends, so each test starts with empty databases.
    test::TempFolder dir;
    WorkPaths paths;
    Databases module;
};

// The eight ready coefficients, switched off, with the VAT rate in force;
// restoring twice gives them once.
TEST_F(KoefSetTest, DefaultSetInBothDatabases)
{
    // The VAT row stores the rate in force today as text, so the expected row is built at run
    // time.
    const QString vat = QString::number(VatRate::defaultPercent());
    // Each row follows the SELECT below: position, checked, title, value, type, action, radio, the
    // five panel control names, comment and form. Positions count from 0 and control names from 1.
    // Only the VAT row has a radio value.
    const QList<QStringList> expected = {
        {"0", "0", "Коэффициент удорожания", "1", "0", "inc", "", "CheckBox1", "SpinBox1",
         "ComboBox1", "Edit1", "CornerButton1", "", "num"},
        {"1", "0", "Стеснённые условия", "1", "0", "inc", "", "CheckBox2", "SpinBox2", "ComboBox2",
         "Edit2", "CornerButton2", "", "num"},
        {"2", "0", "Удалённость объекта", "1", "0", "inc", "", "CheckBox3", "SpinBox3", "ComboBox3",
         "Edit3", "CornerButton3", "", "num"},
        {"3", "0", "Сроки", "1", "0", "inc", "", "CheckBox4", "SpinBox4", "ComboBox4", "Edit4",
         "CornerButton4", "", "num"},
        {"4", "0", "Скидка на работы, %", "10", "0", "dec", "", "CheckBox5", "SpinBox5",
         "ComboBox5", "Edit5", "CornerButton5", "", "proc"},
        {"5", "0", "Скидка на материалы, %", "10", "2", "dec", "", "CheckBox6", "SpinBox6",
         "ComboBox6", "Edit6", "CornerButton6", "", "proc"},
        {"6", "0", "Накладные расходы, %", "14", "1", "inc", "", "CheckBox7", "SpinBox7",
         "ComboBox7", "Edit7", "CornerButton7", "", "proc"},
        {"7", "0", "НДС, %", vat, "1", "inc", "1", "CheckBox8", "SpinBox8", "ComboBox8",
         "RadioButton", "CornerButton8", "", "proc"},
    };
    // The same default set is expected in both databases, since either can be restored on its own.
    for (SqliteDatabase *db : {&smeta(), &people()}) {
        CoefficientSet::restoreDefault(*db);
        CoefficientSet::restoreDefault(*db);
        // ifnull turns a NULL radio or comment into an empty text, so rows compare as plain string
        // lists.
        EXPECT_EQ(db->query("SELECT rows, checked, title, value, type, actionn, "
                            "ifnull(radio, ''), CheckBox, SpinBox, ComboBox, EditComment, "
                            "CornerButton, ifnull(comment, ''), NumOrProc FROM koef")
                      .rows,
                  expected);
        // Read back as the totals see them.
        const QList<Coefficient> set = CoefficientSet::readAll(*db);
        // The stored texts map onto fields: type "2" is Materials, "dec" is Discount, "proc" is
        // Percent, "num" is Factor, and radio "1" is Included.
        ASSERT_EQ(set.size(), 8);
        EXPECT_TRUE(set.at(7).isVatRow());
        EXPECT_EQ(set.at(7).vatMode, Included);
        EXPECT_TRUE(set.at(6).isOverheads());
        EXPECT_EQ(set.at(5).target, Materials);
        EXPECT_EQ(set.at(5).form, Percent);
        EXPECT_EQ(set.at(5).direction, Discount);
        EXPECT_EQ(set.at(0).form, Factor);
        for (const Coefficient &e : set)
            EXPECT_FALSE(e.checked);
    }
    // readyTitles must list the ready coefficients in the same order as the default rows.
    QStringList titles;
    for (const QStringList &row : expected)
        titles << row.at(2);
    EXPECT_EQ(CoefficientSet::readyTitles(), titles);
}

TEST_F(KoefSetTest, AddingUserAndReadyCoefficients)
{
    SqliteDatabase &db = smeta();
    UserCoefficient k;
    k.name = QStringLiteral("  ");
    // A name of blanks only counts as empty and is refused with the empty-name warning.
    EXPECT_EQ(CoefficientSet::addUser(db, k), CoefficientSet::emptyNameWarning());
    k.name = QStringLiteral(" Вывоз мусора ");
    // Surrounding blanks are dropped on adding, so the bare name that follows is a duplicate.
    EXPECT_TRUE(CoefficientSet::addUser(db, k).isEmpty());
    k.name = QStringLiteral("Вывоз мусора");
    EXPECT_EQ(CoefficientSet::addUser(db, k), CoefficientSet::duplicateWarning());

    // The first coefficient with "ндс" becomes the VAT row, so the main
    // window's VAT switch acts on it; a second one does not.
    k = UserCoefficient {QStringLiteral("Ндс 20%"), Percent, QStringLiteral("20"), Increase, Total};
    EXPECT_TRUE(CoefficientSet::addUser(db, k).isEmpty());
    k.name = QStringLiteral("НДС упрощённый");
    EXPECT_TRUE(CoefficientSet::addUser(db, k).isEmpty());
    // addReady returns an empty text on success and the duplicate warning when the title is
    // already in the set.
    EXPECT_EQ(CoefficientSet::addReady(db, QStringLiteral("Сроки")), QString());
    EXPECT_EQ(CoefficientSet::addReady(db, QStringLiteral("Сроки")),
              CoefficientSet::duplicateWarning());
    // The ready VAT row is added while "Ндс 20%" already holds the VAT role, so it gets an
    // ordinary edit box (Edit5) instead of the radio button.
    EXPECT_EQ(CoefficientSet::addReady(db, QStringLiteral("НДС, %")), QString());

    // Five rows in insertion order: the user's row, two VAT-named rows, "Сроки" and the ready VAT
    // row. A user factor gets "1,1" as its value.
    const QList<Coefficient> set = CoefficientSet::readAll(db);
    ASSERT_EQ(set.size(), 5);
    EXPECT_EQ(set[0].title, QStringLiteral("Вывоз мусора"));
    EXPECT_EQ(set[0].value, QStringLiteral("1,1"));
    EXPECT_EQ(set[1].editComment, QStringLiteral("RadioButton"));
    EXPECT_EQ(set[1].form, Percent);
    EXPECT_EQ(set[2].editComment, QStringLiteral("Edit3"));
    EXPECT_EQ(set[4].editComment, QStringLiteral("Edit5"));
    // Control names follow the position, CheckBox1 for position 0 and so on, and every added row
    // starts unchecked.
    for (int i = 0; i < set.size(); ++i) {
        EXPECT_EQ(set[i].position, i);
        EXPECT_EQ(set[i].checkBox, QStringLiteral("CheckBox%1").arg(i + 1));
        EXPECT_FALSE(set[i].checked);
    }
    // The VAT switch acts on the row that owns the radio button, position 1 here, setting its mode
    // and checking it.
    EXPECT_TRUE(CoefficientSet::writeVatSwitch(db, AddedOnTop, true));
    EXPECT_EQ(CoefficientSet::readAll(db)[1].vatMode, AddedOnTop);
    EXPECT_TRUE(CoefficientSet::readAll(db)[1].checked);
}

TEST_F(KoefSetTest, DeletingKeepsRowsContiguousAndSerialsUnique)
{
    SqliteDatabase &db = smeta();
    CoefficientSet::restoreDefault(db);
    // Rows are found by their CornerButton name; once that row is gone, the same name finds
    // nothing and false is returned.
    EXPECT_TRUE(CoefficientSet::deleteRow(db, QStringLiteral("CornerButton4")));
    EXPECT_FALSE(CoefficientSet::deleteRow(db, QStringLiteral("CornerButton4")));
    EXPECT_TRUE(CoefficientSet::deleteRow(db, QStringLiteral("CornerButton8")));
    // Positions close up to 0..5, but the remaining controls keep their numbers, so CheckBox4 and
    // CheckBox8 are simply gone.
    EXPECT_EQ(column(db, "rows"), QStringList({"0", "1", "2", "3", "4", "5"}));
    EXPECT_EQ(column(db, "CheckBox"),
              QStringList(
                  {"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox5", "CheckBox6", "CheckBox7"}));
    // The next serial is one past the highest number still in use. CheckBox7 is the highest, so 8
    // is handed out again once CheckBox8 is deleted.
    EXPECT_EQ(CoefficientSet::nextSerial(db), 8);
    // A set edited elsewhere, not in serial order: no name is handed out twice.
    db.exec("UPDATE koef SET CheckBox='CheckBox20' WHERE rows='0'");
    // With CheckBox20 present the highest is 20, so the next is 21, not a gap filled below it.
    EXPECT_EQ(CoefficientSet::nextSerial(db), 21);
    CoefficientSet::deleteAll(db);
    EXPECT_TRUE(CoefficientSet::readAll(db).isEmpty());
    // On an empty table numbering starts again at 1.
    EXPECT_EQ(CoefficientSet::nextSerial(db), 1);
}

TEST_F(KoefSetTest, WriteThroughOfPanelControls)
{
    SqliteDatabase &db = smeta();
    CoefficientSet::restoreDefault(db);
    // Each setter finds its row by the control name it is given; all of these address position 1.
    CoefficientSet::setChecked(db, QStringLiteral("CheckBox2"), true);
    CoefficientSet::setValue(db, QStringLiteral("SpinBox2"), QStringLiteral("1,3"));
    CoefficientSet::setTarget(db, QStringLiteral("ComboBox2"), Materials);
    // The comment holds single quotes, so it must survive quoting in the stored SQL text.
    CoefficientSet::setComment(db, QStringLiteral("Edit2"), QStringLiteral("узкий 'проход'"));
    // setVatMode finds the VAT row by itself and returns whether there was one.
    EXPECT_TRUE(CoefficientSet::setVatMode(db, AddedOnTop));
    const QList<Coefficient> set = CoefficientSet::readAll(db);
    EXPECT_TRUE(set[1].checked);
    EXPECT_EQ(set[1].value, QStringLiteral("1,3"));
    EXPECT_EQ(set[1].target, Materials);
    EXPECT_EQ(set[1].comment, QStringLiteral("узкий 'проход'"));
    EXPECT_EQ(set[7].vatMode, AddedOnTop);
    EXPECT_FALSE(set[0].checked);
    // The stored texts stay those every earlier version wrote.
    EXPECT_EQ(
        db.query("SELECT checked, type, radio FROM koef WHERE rows IN ('1', '7') ORDER BY rows")
            .rows,
        QList<QStringList>({{"-1", "2", ""}, {"0", "1", "0"}}));
    CoefficientSet::deleteAll(db);
    // With no rows there is no VAT row to change, so false is returned.
    EXPECT_FALSE(CoefficientSet::setVatMode(db, Included));
}

TEST_F(KoefSetTest, BindingMirrorsIntoTheLibraryOnlyForANewDocument)
{
    CoefficientSet::restoreDefault(people());
    // copySet copies the library's rows into the document, so both start out equal.
    CoefficientSet::copySet(people(), smeta());
    EXPECT_EQ(CoefficientSet::readAll(smeta()), CoefficientSet::readAll(people()));

    // apply runs the given edit on the estimate's database and, while mirroring is on, repeats it
    // on the library.
    DocumentCoefficients binding(module.estimate(), module.parties());
    binding.apply([](SqliteDatabase &db) { CoefficientSet::setChecked(db, "CheckBox1", true); });
    EXPECT_EQ(CoefficientSet::readAll(people()), CoefficientSet::readAll(smeta()));
    EXPECT_TRUE(CoefficientSet::readAll(people())[0].checked);

    // With mirroring off only the document changes: one row deleted from the estimate's 8, while
    // the library keeps all 8.
    binding.setMirrorToLibrary(false);
    binding.apply([](SqliteDatabase &db) { CoefficientSet::deleteRow(db, "CornerButton1"); });
    EXPECT_EQ(CoefficientSet::readAll(smeta()).size(), 7);
    EXPECT_EQ(CoefficientSet::readAll(people()).size(), 8);
}

TEST(VatRate, TheRateInForceOnTheDay)
{
    // The cases sit on each side of each change of rate, plus one day well before and one well
    // after. The final check ties the default to today's rate.
    const std::pair<QDate, int> cases[] = {
        {QDate(2018, 12, 31), 18}, {QDate(2019, 1, 1), 20}, {QDate(2025, 12, 31), 20},
        {QDate(2026, 1, 1), 22},   {QDate(2031, 6, 1), 22}, {QDate(1999, 1, 1), 18},
    };
    for (const auto &[day, percent] : cases)
        EXPECT_EQ(VatRate::percentOn(day), percent) << day.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(VatRate::defaultPercent(), VatRate::percentOn(QDate::currentDate()));
}

TEST_F(KoefSetTest, ReadyVatIsTheRateInForce)
{
    const QString vat = QString::number(VatRate::defaultPercent());
    // The eighth ready entry is the VAT one, and its value follows today's rate, not a fixed
    // number.
    EXPECT_EQ(CoefficientSet::defaultEntries().at(7).value, vat);
    SqliteDatabase &db = smeta();
    ASSERT_EQ(CoefficientSet::addReady(db, QStringLiteral("НДС, %")), QString());
    // Added into an empty set, the ready VAT row takes position 0 with the rate in force.
    EXPECT_EQ(CoefficientSet::readAll(db).at(0).value, vat);
}

// VAT is the word "НДС" in any case, never the letters inside another word.
TEST(Coefficient, VatIsNamedByTheWord)
{
    const struct
    {
        const char *title;
        bool vat;
    } cases[] = {
        {"НДС, %", true},
        {"ндс", true},
        {"Ндс 20%", true},
        {"Налог (НДС)", true},
        {"НДС-20", true},
        {"Голландская кладка, %", false},
        {"Финляндская плитка", false},
        {"ГЛАНДСКИЙ", false},
        {"Накладные расходы, %", false},
    };
    // The free function and the member on a coefficient with that title must agree for every case.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(Coefficient::namesVat(QString::fromUtf8(c.title)), c.vat);
        Coefficient k;
        k.title = QString::fromUtf8(c.title);
        EXPECT_EQ(k.isVat(), c.vat);
    }
}

TEST(UserCoefficient, NameRules)
{
    const QString vat = QString::number(VatRate::defaultPercent());
    // validatedName rules seen in the cases: a name starting with "Скидка" becomes a Discount, and
    // "Удорожание материалов" an Increase on Materials. A VAT name becomes Percent on Total with
    // today's rate, and bare "НДС" gains ", %". "Накладные расходы" gains ", %" with 14 on Total.
    // Other names are left unchanged.
    const struct
    {
        UserCoefficient in;
        UserCoefficient out;
    } cases[] = {
        {{"Скидка постоянному клиенту", Factor, "1,1", Increase, Works},
         {"Скидка постоянному клиенту", Factor, "1,1", Discount, Works}},
        {{"Удорожание материалов", Factor, "1,1", Discount, Works},
         {"Удорожание материалов", Factor, "1,1", Increase, Materials}},
        {{"НДС", Factor, "1,1", Discount, Works}, {"НДС, %", Percent, vat, Increase, Total}},
        {{"НДС 20%", Factor, "1,1", Increase, Works}, {"НДС 20%", Percent, vat, Increase, Total}},
        {{"Накладные расходы", Factor, "1,1", Increase, Works},
         {"Накладные расходы, %", Percent, "14", Increase, Total}},
        {{"Сроки", Factor, "1,1", Increase, Works}, {"Сроки", Factor, "1,1", Increase, Works}},
        {{"Голландская кладка", Factor, "1,1", Increase, Works},
         {"Голландская кладка", Factor, "1,1", Increase, Works}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.in.validatedName(), c.out) << c.in.name.toStdString();

    UserCoefficient k;
    k.name = QStringLiteral("Риск");
    // Switching to Percent appends ", %" and sets 10. Switching back to Factor removes the suffix
    // and sets "1,1".
    k = k.withForm(Percent);
    EXPECT_EQ(k.name, QStringLiteral("Риск, %"));
    EXPECT_EQ(k.value, QStringLiteral("10"));
    k = k.withForm(Factor);
    EXPECT_EQ(k.name, QStringLiteral("Риск"));
    EXPECT_EQ(k.value, QStringLiteral("1,1"));
    k.name = QStringLiteral("Риск 5 %");
    // withSuffixRule drops a trailing "%" together with the blank before it.
    EXPECT_EQ(k.withSuffixRule().name, QStringLiteral("Риск 5"));
    // An empty name gets no suffix, so switching the form never invents a name.
    EXPECT_EQ(UserCoefficient().withForm(Percent).name, QString());
}

} // namespace
