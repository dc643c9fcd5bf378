#include "core/TestSupport.h"
#include "core/app/AppSettings.h"
#include "core/app/EstimateSession.h"
#include "core/app/Startup.h"
#include "core/data/Databases.h"
#include "core/estimate/BrigadePrices.h"

#include <QFileInfo>

using namespace ruvo;

namespace {

// A session on a started working folder, as the program has it.
struct Session
{
    test::TempFolder dir;
    WorkPaths paths {dir.path()};
    Databases databases {paths};
    std::unique_ptr<EstimateSession> session;

    Session()
    {
        paths.ensureFolders();
        Startup::run(databases);
        session = std::make_unique<EstimateSession>(&databases);
        EXPECT_TRUE(session->newDocument(DocumentParams(), QDate(2024, 3, 5)).succeeded());
    }
    // A position typed into the last row, as the window's editor writes it.
    void type(const QString &name, const QString &qty, const QString &price)
    {
        EstimateGrid &g = session->grid();
        if (!g.row(g.rowCount() - 1).name().isEmpty())
            g.appendRow();
        const int row = g.rowCount() - 1;
        g.editCell(row, colNameRabDoc, name);
        g.editCell(row, colKolvoDoc, qty);
        g.editCell(row, colPriceDoc, price);
        session->recalculate();
        session->setModified(true);
    }
    QString file(const QString &name) const { return paths.file(QStringLiteral("Sm/") + name); }
};

TEST(EstimateSession, NewEditSaveAsOpenEditCloseQuestion)
{
    Session s;
    EstimateSession &e = *s.session;
    QList<bool> modified;
    QStringList path;
    int replaced = 0;
    QObject::connect(&e, &EstimateSession::modifiedChanged, [&](bool m) { modified << m; });
    QObject::connect(&e, &EstimateSession::pathChanged, [&](const QString &p) { path << p; });
    QObject::connect(&e, &EstimateSession::documentReplaced, [&] { ++replaced; });

    EXPECT_FALSE(e.isModified());
    EXPECT_FALSE(e.hasFile());
    EXPECT_EQ(e.title(), QStringLiteral("Новый документ"));
    ASSERT_EQ(e.grid().rowCount(), 1);
    EXPECT_EQ(e.grid().row(0).cell(colNumDoc), QStringLiteral("1"));

    s.type(QStringLiteral("Демонтаж линолеума"), QStringLiteral("10"), QStringLiteral("90"));
    s.type(QStringLiteral("Грунтовка стен"), QStringLiteral("2,5"), QStringLiteral("40"));
    EXPECT_TRUE(e.isModified());
    EXPECT_EQ(e.totals().worksSum, 1000.0);
    DocumentParams p = e.params();
    p.nameOfWorks = QStringLiteral("Ремонт кухни");
    e.setParams(p);

    // "Сохранить как": the suffix is added, the document is clean and named.
    const Outcome saved = e.saveAs(s.file(QStringLiteral("кухня")));
    ASSERT_TRUE(saved.succeeded()) << saved.message().toStdString();
    EXPECT_EQ(e.filePath(), s.file(QStringLiteral("кухня.sim")));
    EXPECT_TRUE(QFileInfo::exists(e.filePath()));
    EXPECT_FALSE(e.isModified());
    EXPECT_EQ(e.title(), QStringLiteral("кухня.sim"));
    EXPECT_EQ(path, QStringList {e.filePath()});
    EXPECT_EQ(modified, QList<bool>({true, false})); // set by the edit, cleared by the save

    // A new document, then the file again: what was saved comes back.
    ASSERT_TRUE(e.newDocument(e.params(), QDate(2024, 3, 6)).succeeded());
    EXPECT_EQ(e.grid().rowCount(), 1);
    EXPECT_TRUE(e.params().nameOfWorks.isEmpty());
    const Outcome opened = e.open(s.file(QStringLiteral("кухня.sim")), DocumentParams());
    ASSERT_EQ(opened.status(), Outcome::Status::Ok) << opened.message().toStdString();
    EXPECT_EQ(replaced, 2);
    ASSERT_EQ(e.grid().rowCount(), 2);
    EXPECT_EQ(e.grid().row(1).quantity(), QStringLiteral("2,5"));
    EXPECT_EQ(e.params().nameOfWorks, QStringLiteral("Ремонт кухни"));
    EXPECT_EQ(e.totals().worksSum, 1000.0);
    EXPECT_FALSE(e.isModified());

    // Edit, then the close question: a "Yes" saves into the same file.
    e.grid().editCell(0, colKolvoDoc, QStringLiteral("20"));
    e.setModified(true);
    QStringList asked;
    const bool mayClose = e.resolveUnsavedChanges(
        [&](const QString &text) {
            asked << text;
            return EstimateSession::SaveAnswer::Yes;
        },
        [&] { return e.save(); });
    EXPECT_TRUE(mayClose);
    EXPECT_EQ(asked, QStringList {QStringLiteral("Сохранить изменения?")});
    EXPECT_FALSE(e.isModified());
    ASSERT_TRUE(e.open(s.file(QStringLiteral("кухня.sim")), DocumentParams()).succeeded());
    EXPECT_EQ(e.grid().row(0).quantity(), QStringLiteral("20"));
    EXPECT_EQ(e.totals().worksSum, 1900.0);
}

TEST(EstimateSession, UnsavedChangesQuestion)
{
    using A = EstimateSession::SaveAnswer;
    struct Case
    {
        bool modified;
        A answer;
        Outcome save;
        bool cleanAfterSave;
        bool goesOn;
        int questions;
        int saves;
    };
    const Case cases[] = {
        {false, A::Cancel, Outcome::ok(), true, true, 0, 0}, // clean: nothing asked
        {true, A::No, Outcome::ok(), true, true, 1, 0}, // changes dropped
        {true, A::Cancel, Outcome::ok(), true, false, 1, 0},
        {true, A::Yes, Outcome::ok(), true, true, 1, 1},
        {true, A::Yes, Outcome::warning(QStringLiteral("номер не записан")), true, true, 1, 1},
        {true, A::Yes, Outcome::failed(QStringLiteral("диск полон")), false, false, 1, 1},
        {true, A::Yes, Outcome::cancelled(), false, false, 1, 1}, // file dialog cancelled
        // A save that reports success but leaves changes behind keeps them.
        {true, A::Yes, Outcome::ok(), false, false, 1, 1},
    };
    for (const Case &c : cases) {
        EstimateSession session(nullptr);
        session.setModified(c.modified);
        int questions = 0;
        int saves = 0;
        const bool goesOn = session.resolveUnsavedChanges(
            [&](const QString &) {
                ++questions;
                return c.answer;
            },
            [&] {
                ++saves;
                if (c.cleanAfterSave)
                    session.setModified(false);
                return c.save;
            });
        const std::string label = std::to_string(&c - cases);
        EXPECT_EQ(goesOn, c.goesOn) << label;
        EXPECT_EQ(questions, c.questions) << label;
        EXPECT_EQ(saves, c.saves) << label;
    }
}

TEST(EstimateSession, FailedOpenAndSaveChangeNothing)
{
    Session s;
    EstimateSession &e = *s.session;
    s.type(QStringLiteral("Штукатурка"), QStringLiteral("3"), QStringLiteral("100"));
    QFile bad(s.file(QStringLiteral("bad.sim")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a database");
    bad.close();

    const Outcome opened = e.open(bad.fileName(), DocumentParams());
    EXPECT_EQ(opened.status(), Outcome::Status::Failed);
    EXPECT_FALSE(opened.message().isEmpty());
    const Outcome saved = e.saveAs(s.dir.file(QStringLiteral("нет/такой/папки.sim")));
    EXPECT_EQ(saved.status(), Outcome::Status::Failed);
    EXPECT_TRUE(saved.message().startsWith(QStringLiteral("Не удалось сохранить файл")))
        << saved.message().toStdString();
    EXPECT_EQ(e.save().status(), Outcome::Status::Failed); // no file yet

    EXPECT_TRUE(e.isModified());
    EXPECT_FALSE(e.hasFile());
    ASSERT_EQ(e.grid().rowCount(), 1);
    EXPECT_EQ(e.grid().row(0).quantity(), QStringLiteral("3"));
    EXPECT_EQ(e.totals().worksSum, 300.0);
}

// The document's currency comes from its file whatever the windows hold,
// and its total is spelled with the word list of that currency in "Sh".
TEST(EstimateSession, CurrencyOfTheFileAndItsWordList)
{
    Session s;
    EstimateSession &e = *s.session;
    QStringList notes;
    QObject::connect(&e, &EstimateSession::wordListNoteChanged,
                     [&](const QString &note) { notes << note; });
    auto writeList = [&](const QString &name, const QByteArray &text) {
        QFile file(s.paths.file(QStringLiteral("Sh/") + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    QStringList dollar = AmountInWords::defaultWordList(AmountInWords::Dollar);
    dollar.replaceInStrings(QStringLiteral("Currency=доллар США;доллара США;долларов США"),
                            QStringLiteral("Currency=бакс;бакса;баксов"));
    writeList(QStringLiteral("Dollar.lng"), dollar.join(QLatin1Char('\n')).toUtf8());

    s.type(QStringLiteral("Стяжка"), QStringLiteral("3"), QStringLiteral("7"));
    EXPECT_EQ(e.totals().words, QStringLiteral("Двадцать один рубль, 00 копеек"));
    ASSERT_TRUE(e.saveAs(s.file(QStringLiteral("рубли.sim"))).succeeded());
    e.setCurrency(1);
    EXPECT_EQ(e.totals().words, QStringLiteral("Двадцать один бакс, 00 центов"));
    EXPECT_EQ(e.document().params.amountWords, e.totals().words); // "SummaWord" of the file
    ASSERT_TRUE(e.saveAs(s.file(QStringLiteral("баксы.sim"))).succeeded());
    // The export spells its total with the same list.
    const QString sheet = s.dir.file(QStringLiteral("смета.xlsx"));
    const ExportResult exported
        = e.exportAs(StartupSettings(), {s.paths.sh(), s.paths.sm(), QString(), sheet});
    ASSERT_TRUE(exported.ok()) << exported.message.toStdString();
    EXPECT_EQ(exported.totals.words, QStringLiteral("Двадцать один бакс, 00 центов"));
    EXPECT_TRUE(notes.isEmpty());

    // Opened while the windows hold dollars: the file's roubles.
    DocumentParams dollars;
    dollars.currency = 1;
    ASSERT_TRUE(e.open(s.file(QStringLiteral("рубли.sim")), dollars).succeeded());
    EXPECT_EQ(e.params().currency, 0);
    EXPECT_EQ(e.totals().words, QStringLiteral("Двадцать один рубль, 00 копеек"));
    ASSERT_TRUE(e.save().succeeded());
    ASSERT_TRUE(e.open(s.file(QStringLiteral("рубли.sim")), dollars).succeeded());
    EXPECT_EQ(e.params().currency, 0);

    // A broken list: the built-in one, and the note says which file.
    writeList(QStringLiteral("Ruble.lng"), "Currency=рубль\n");
    e.recalculate();
    EXPECT_EQ(e.totals().words, QStringLiteral("Двадцать один рубль, 00 копеек"));
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes.last().contains(QStringLiteral("Ruble.lng"))) << notes.last().toStdString();
    EXPECT_EQ(e.wordListNote(), notes.last());
    e.recalculate();
    EXPECT_EQ(notes.size(), 1); // told once
    // A missing one likewise; the dollar's own words stand in.
    ASSERT_TRUE(QFile::remove(s.paths.file(QStringLiteral("Sh/Dollar.lng"))));
    e.setCurrency(1);
    EXPECT_EQ(e.totals().words, QStringLiteral("Двадцать один доллар США, 00 центов"));
    ASSERT_EQ(notes.size(), 2);
    EXPECT_TRUE(notes.last().startsWith(QStringLiteral("Нет файла"))) << notes.last().toStdString();
    AmountInWords::writeWordListFile(AmountInWords::Dollar,
                                     s.paths.file(QStringLiteral("Sh/Dollar.lng")));
    e.recalculate();
    EXPECT_TRUE(e.wordListNote().isEmpty());
    EXPECT_EQ(notes.last(), QString());
}

TEST(EstimateSession, LoadingScopeNestsAndEnds)
{
    EstimateSession e(nullptr);
    EXPECT_FALSE(e.isLoading());
    {
        EstimateSession::LoadingScope outer(e);
        {
            EstimateSession::LoadingScope inner(e);
            EXPECT_TRUE(e.isLoading());
        }
        EXPECT_TRUE(e.isLoading());
    }
    EXPECT_FALSE(e.isLoading());
}

TEST(BrigadePrices, ClientPriceTimesTheRowFactorInWholeNumbers)
{
    auto row = [](const char *name, const char *qty, const char *price) {
        EstimateRow r;
        r.cell(colNameRabDoc) = QString::fromUtf8(name);
        r.cell(colKolvoDoc) = QString::fromUtf8(qty);
        r.cell(colPriceDoc) = QString::fromUtf8(price);
        r.cell(colSumDoc) = QStringLiteral("999");
        return r;
    };
    const QList<EstimateRow> rows {
        row("РАЗДЕЛ 1. ПОЛЫ", "", ""),
        row("Демонтаж", "10", "90"),
        row("Грунтовка", "3", "41"), // default 0,7: 28,7 -> 29
        row("Без цены", "2", ""),
        row("Итого по разделу 1", "", "1"),
    };
    QList<EstimateRow> withOwn = rows;
    withOwn[1].brigadeFactor = QStringLiteral("0,5");
    const QList<EstimateRow> out = brigadeRowsByFactor(withOwn, QStringLiteral("0,7"));
    const QStringList prices {out[0].price(), out[1].price(), out[2].price(), out[3].price(),
                              out[4].price()};
    const QStringList sums {out[0].sum(), out[1].sum(), out[2].sum(), out[3].sum(), out[4].sum()};
    EXPECT_EQ(prices, QStringList({"", "45", "29", "", ""}));
    EXPECT_EQ(sums, QStringList({"", "450", "87", "", ""}));
}

} // namespace
