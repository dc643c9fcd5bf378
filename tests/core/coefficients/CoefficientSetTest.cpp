#include "core/coefficients/CoefficientSet.h"
#include "core/TestSupport.h"
#include "core/coefficients/DocumentCoefficients.h"
#include "core/coefficients/CostBreakdown.h"
#include "core/data/Databases.h"

using namespace ruvo;

namespace {

class KoefSetTest : public ::testing::Test
{
protected:
    KoefSetTest() : paths(dir.path()), module(paths) { paths.ensureFolders(); }

    SqliteDatabase &smeta() { return module.estimate().db(); }
    SqliteDatabase &people() { return module.parties().db(); }

    QStringList column(SqliteDatabase &db, const char *c)
    {
        QStringList out;
        for (const KoefEntry &e : CoefficientSet::readAll(db)) {
            const QString name = QString::fromUtf8(c);
            out << (name == "rows" ? e.rows : name == "title" ? e.title : e.checkBox);
        }
        return out;
    }

    test::TempFolder dir;
    WorkPaths paths;
    Databases module;
};

TEST_F(KoefSetTest, DefaultSetInBothDatabases)
{
    for (SqliteDatabase *db : {&smeta(), &people()}) {
        CoefficientSet::restoreDefault(*db);
        CoefficientSet::restoreDefault(*db);
        const QList<KoefEntry> set = CoefficientSet::readAll(*db);
        ASSERT_EQ(set.size(), 8);
        EXPECT_EQ(set, CoefficientSet::defaultEntries());
        const KoefEntry &vat = set.at(7);
        EXPECT_EQ(vat.title, QStringLiteral("НДС, %"));
        EXPECT_TRUE(vat.isVatRow());
        EXPECT_EQ(vat.radio, QStringLiteral("1"));
        EXPECT_EQ(vat.checkBox, QStringLiteral("CheckBox8"));
        EXPECT_EQ(set.at(4).editComment, QStringLiteral("Edit5"));
        EXPECT_EQ(set.at(5).type, QStringLiteral("2"));
        EXPECT_EQ(set.at(6).value, QStringLiteral("14"));
        for (const KoefEntry &e : set)
            EXPECT_FALSE(e.isChecked());
    }
    EXPECT_EQ(CoefficientSet::readyTitles().size(), 8);
}

TEST_F(KoefSetTest, AddingUserAndReadyCoefficients)
{
    SqliteDatabase &db = smeta();
    UserCoefficient k;
    k.name = QStringLiteral("  ");
    EXPECT_EQ(CoefficientSet::addUser(db, k), CoefficientSet::emptyNameWarning());
    k.name = QStringLiteral(" Вывоз мусора ");
    EXPECT_TRUE(CoefficientSet::addUser(db, k).isEmpty());
    k.name = QStringLiteral("Вывоз мусора");
    EXPECT_EQ(CoefficientSet::addUser(db, k), CoefficientSet::duplicateWarning());

    // The first coefficient with "ндс" becomes the VAT row, so the main
    // window's VAT switch acts on it; a second one does not.
    k = UserCoefficient {QStringLiteral("Ндс 20%"), true, QStringLiteral("20"), false, 1};
    EXPECT_TRUE(CoefficientSet::addUser(db, k).isEmpty());
    k.name = QStringLiteral("НДС упрощённый");
    EXPECT_TRUE(CoefficientSet::addUser(db, k).isEmpty());
    EXPECT_EQ(CoefficientSet::addReady(db, QStringLiteral("Сроки")), QString());
    EXPECT_EQ(CoefficientSet::addReady(db, QStringLiteral("Сроки")), CoefficientSet::duplicateWarning());
    EXPECT_EQ(CoefficientSet::addReady(db, QStringLiteral("НДС, %")), QString());

    const QList<KoefEntry> set = CoefficientSet::readAll(db);
    ASSERT_EQ(set.size(), 5);
    EXPECT_EQ(set[0].title, QStringLiteral("Вывоз мусора"));
    EXPECT_EQ(set[0].value, QStringLiteral("1,1"));
    EXPECT_EQ(set[1].editComment, QStringLiteral("RadioButton"));
    EXPECT_EQ(set[1].numOrProc, QStringLiteral("proc"));
    EXPECT_EQ(set[2].editComment, QStringLiteral("Edit3"));
    EXPECT_EQ(set[4].editComment, QStringLiteral("Edit5"));
    for (int i = 0; i < set.size(); ++i) {
        EXPECT_EQ(set[i].rows, QString::number(i));
        EXPECT_EQ(set[i].checkBox, QStringLiteral("CheckBox%1").arg(i + 1));
        EXPECT_FALSE(set[i].isChecked());
    }
    EXPECT_TRUE(KoefRow::writeVatMode(db, false, true));
    EXPECT_EQ(CoefficientSet::readAll(db)[1].radio, QStringLiteral("0"));
    EXPECT_TRUE(CoefficientSet::readAll(db)[1].isChecked());
}

TEST_F(KoefSetTest, DeletingKeepsRowsContiguousAndSerialsUnique)
{
    SqliteDatabase &db = smeta();
    CoefficientSet::restoreDefault(db);
    EXPECT_TRUE(CoefficientSet::deleteRow(db, QStringLiteral("CornerButton4")));
    EXPECT_FALSE(CoefficientSet::deleteRow(db, QStringLiteral("CornerButton4")));
    EXPECT_TRUE(CoefficientSet::deleteRow(db, QStringLiteral("CornerButton8")));
    EXPECT_EQ(column(db, "rows"), QStringList({"0", "1", "2", "3", "4", "5"}));
    EXPECT_EQ(column(db, "checkbox"),
              QStringList(
                  {"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox5", "CheckBox6", "CheckBox7"}));
    EXPECT_EQ(CoefficientSet::nextSerial(db), 8);
    // A set edited elsewhere, not in serial order: no name is handed out twice.
    db.exec("UPDATE koef SET CheckBox='CheckBox20' WHERE rows='0'");
    EXPECT_EQ(CoefficientSet::nextSerial(db), 21);
    CoefficientSet::deleteAll(db);
    EXPECT_TRUE(CoefficientSet::readAll(db).isEmpty());
    EXPECT_EQ(CoefficientSet::nextSerial(db), 1);
}

TEST_F(KoefSetTest, WriteThroughOfPanelControls)
{
    SqliteDatabase &db = smeta();
    CoefficientSet::restoreDefault(db);
    CoefficientSet::setChecked(db, QStringLiteral("CheckBox2"), true);
    CoefficientSet::setValue(db, QStringLiteral("SpinBox2"), QStringLiteral("1,3"));
    CoefficientSet::setType(db, QStringLiteral("ComboBox2"), 2);
    CoefficientSet::setComment(db, QStringLiteral("Edit2"), QStringLiteral("узкий 'проход'"));
    EXPECT_TRUE(CoefficientSet::setVatRadio(db, false));
    const QList<KoefEntry> set = CoefficientSet::readAll(db);
    EXPECT_TRUE(set[1].isChecked());
    EXPECT_EQ(set[1].value, QStringLiteral("1,3"));
    EXPECT_EQ(set[1].type, QStringLiteral("2"));
    EXPECT_EQ(set[1].comment, QStringLiteral("узкий 'проход'"));
    EXPECT_EQ(set[7].radio, QStringLiteral("0"));
    EXPECT_FALSE(set[0].isChecked());
    CoefficientSet::deleteAll(db);
    EXPECT_FALSE(CoefficientSet::setVatRadio(db, true));
}

TEST_F(KoefSetTest, BindingMirrorsIntoTheLibraryOnlyForANewDocument)
{
    CoefficientSet::restoreDefault(people());
    CoefficientSet::copySet(people(), smeta());
    EXPECT_EQ(CoefficientSet::readAll(smeta()), CoefficientSet::readAll(people()));

    DocumentCoefficients binding(module.estimate(), module.parties());
    binding.apply([](SqliteDatabase &db) { CoefficientSet::setChecked(db, "CheckBox1", true); });
    EXPECT_EQ(CoefficientSet::readAll(people()), CoefficientSet::readAll(smeta()));
    EXPECT_TRUE(CoefficientSet::readAll(people())[0].isChecked());

    binding.setMirrorToLibrary(false);
    binding.apply([](SqliteDatabase &db) { CoefficientSet::deleteRow(db, "CornerButton1"); });
    EXPECT_EQ(CoefficientSet::readAll(smeta()).size(), 7);
    EXPECT_EQ(CoefficientSet::readAll(people()).size(), 8);
}

TEST(UserCoefficient, NameRules)
{
    const struct
    {
        UserCoefficient in;
        UserCoefficient out;
    } cases[] = {
        {{"Скидка постоянному клиенту", false, "1,1", false, 0},
         {"Скидка постоянному клиенту", false, "1,1", true, 0}},
        {{"Удорожание материалов", false, "1,1", true, 0},
         {"Удорожание материалов", false, "1,1", false, 2}},
        {{"НДС", false, "1,1", true, 0}, {"НДС, %", true, "18", false, 1}},
        {{"НДС 20%", false, "1,1", false, 0}, {"НДС 20%", true, "18", false, 1}},
        {{"Накладные расходы", false, "1,1", false, 0},
         {"Накладные расходы, %", true, "14", false, 1}},
        {{"Сроки", false, "1,1", false, 0}, {"Сроки", false, "1,1", false, 0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.in.validatedName(), c.out) << c.in.name.toStdString();

    UserCoefficient k;
    k.name = QStringLiteral("Риск");
    k = k.withPercent(true);
    EXPECT_EQ(k.name, QStringLiteral("Риск, %"));
    EXPECT_EQ(k.value, QStringLiteral("10"));
    k = k.withPercent(false);
    EXPECT_EQ(k.name, QStringLiteral("Риск"));
    EXPECT_EQ(k.value, QStringLiteral("1,1"));
    k.name = QStringLiteral("Риск 5 %");
    EXPECT_EQ(k.withSuffixRule().name, QStringLiteral("Риск 5"));
    EXPECT_EQ(UserCoefficient().withPercent(true).name, QString());
}

// The grid's texts with ordinary blanks for the thousands.
QList<CostBreakdownLine> plain(QList<CostBreakdownLine> lines)
{
    for (CostBreakdownLine &l : lines) {
        l.value.replace(QChar(0xA0), QLatin1Char(' '));
        l.sum.replace(QChar(0xA0), QLatin1Char(' '));
    }
    return lines;
}

KoefRow koef(const char *title, const char *value, const char *type, const char *action,
             const char *numOrProc, const char *radio = "")
{
    return {"-1", title, value, type, action, numOrProc, radio};
}

TEST(CostBreakdown, StepsFromWorksToTheTotal)
{
    const QList<KoefRow> set {koef("Удорожание", "10", "0", "inc", "proc"),
                              koef("Срочность", "10", "0", "inc", "proc"),
                              koef("Накладные расходы, %", "14", "1", "inc", "proc"),
                              koef("НДС, %", "18", "1", "inc", "proc", "0")};
    const QList<CostBreakdownLine> lines = plain(costBreakdown(1000, set, {}, DocumentKind::Act, {}));
    const QList<CostBreakdownLine> expected {
        {"Сумма работ", "", "1 000,00"},     {"Удорожание", "100,00", "1 100,00"},
        {"Срочность", "110,00", "1 210,00"}, {"Накладные расходы, %", "169,40", "1 379,40"},
        {"НДС, %", "248,29", "1 627,69"},
    };
    EXPECT_EQ(lines, expected);

    // VAT included, parameters and materials.
    DocumentAmounts a;
    a.advance = 100;
    a.income = 500;
    a.transport = 50;
    const QList<KoefRow> vat {koef("НДС, %", "18", "1", "inc", "proc", "1"),
                              koef("Скидка на материалы", "10", "2", "dec", "proc")};
    const QList<MaterialLine> mat {{"1", "Клей", "2", "100"}, {"2", "Пусто", "", "5"}};
    const QList<CostBreakdownLine> l2 = plain(costBreakdown(1000, vat, a, DocumentKind::Estimate, mat));
    const QList<CostBreakdownLine> expected2 {
        {"Сумма работ", "", "1 000,00"},
        {"Аванс", "100,00", "900,00"},
        {"Приход", "500,00", ""},
        {"Транспорт", "50,00", ""},
        {"Остаток", "450,00", ""},
        {"Стоимость материалов", "200,00", ""},
        {"Скидка на материалы", "20,00", "180,00"},
        {"Итого с материалами", "", "1 080,00"},
        {"НДС, %", "164,75", "1 080,00"},
    };
    EXPECT_EQ(l2, expected2);
}

} // namespace
