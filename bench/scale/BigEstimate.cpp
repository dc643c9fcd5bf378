/*
 * Makes large estimate files for the scale benchmarks. writeBigEstimate first saves an ordinary
 * estimate in a temporary working folder through the program's own Databases and EstimateFile,
 * with default coefficients, four of them switched on, VAT on top, 50 materials and the document
 * parameters. It then opens the saved file directly and appends headings, positions and totals to
 * smeta in one transaction. bigEstimateRows and positionsForRows convert between positions and
 * rows by that same layout.
 */
#include "BigEstimate.h"

#include "core/coefficients/CoefficientSet.h"
#include "core/common/WorkPaths.h"
#include "core/data/Databases.h"
#include "core/data/SqliteDatabase.h"
#include "core/estimate/EstimateFile.h"

#include <QDate>
#include <QTemporaryDir>

namespace ruvo::bench {

namespace {

constexpr int perSubsection = 20;

const char *const works[] = {"Штукатурка стен по маякам гипсовой смесью",
                             "Шпатлёвка стен под окраску в два слоя",
                             "Грунтование поверхностей",
                             "Окраска стен водоэмульсионной краской",
                             "Укладка ламината с подложкой",
                             "Монтаж плинтуса напольного"};

} // namespace

int bigEstimateRows(int positions)
{
    // Rounds up: 50 positions make 3 subsections (20, 20, 10) in 1 section, so 50 + 6 + 2 = 58
    // rows, the count the writer below produces.
    const int subsections = (positions + perSubsection - 1) / perSubsection;
    const int sections = (subsections + 2) / 3;
    return positions + 2 * subsections + 2 * sections;
}

// Inverts bigEstimateRows for whole sections, 68 rows per 60 positions: 1 000 000 rows gives 882
// 352 positions, which make exactly 1 000 000 rows. qint64 keeps rows * 60 from overflowing int.
int positionsForRows(int rows)
{
    // A section: 60 positions, 3 subsection headings and totals, its heading and total.
    return int(qint64(rows) * 3 * perSubsection / (3 * perSubsection + 8));
}

void writeBigEstimate(const QString &file, int positions)
{
    QTemporaryDir dir;
    WorkPaths paths(dir.path());
    paths.ensureFolders();
    {
        // The block destroys the Databases and the document before the saved file is opened again
        // on a connection of its own.
        Databases module(paths);
        CoefficientSet::restoreDefault(module.parties().db());
        EstimateDocument doc;
        EstimateFile::createNew(module, nullptr, doc, QDate(2024, 1, 15));
        SqliteDatabase &db = module.estimate().db();
        // Checkbox numbers, each with the value put into the matching spin box, written with a
        // decimal comma.
        const std::pair<const char *, const char *> checked[]
            = {{"1", "1,1"}, {"6", "3"}, {"7", "10"}, {"8", "20"}};
        for (const auto &[box, value] : checked) {
            CoefficientSet::setChecked(db, QStringLiteral("CheckBox") + QLatin1String(box), true);
            CoefficientSet::setValue(db, QStringLiteral("SpinBox") + QLatin1String(box),
                                     QString::fromUtf8(value));
        }
        CoefficientSet::setVatMode(db, Coefficient::VatMode::AddedOnTop);
        for (int i = 0; i < 50; ++i)
            db.exec(QStringLiteral("INSERT INTO materials (namemat, edizm, kolvo, price) "
                                   "VALUES (?, ?, ?, ?)"),
                    {QStringLiteral("Материал %1").arg(i + 1), QStringLiteral("шт"),
                     QString::number(i % 9 + 1), QString::number(100 + i)});
        doc.params.customer = QStringLiteral("Иванов Пётр Сергеевич");
        doc.params.object = QStringLiteral("Квартира: ул. Лесная, д. 5, кв. 12");
        doc.params.nameOfWorks = QStringLiteral("Ремонт жилой комнаты и коридора");
        const Outcome saved = EstimateFile::save(module, doc, file);
        if (saved.isFailed())
            qFatal("%s", qPrintable(saved.message()));
    }
    // The rows go straight into the file: saving a million rows through the
    // document would measure the save, not make a file.
    SqliteDatabase sim;
    sim.open(file, LockingMode::Exclusive, {}, true);
    Transaction t(sim);
    const QString insert = QStringLiteral(
        "INSERT INTO smeta (edras, nameras, edizm, kolvo, price, summa) VALUES (?, ?, ?, ?, ?, ?)");
    // Headings and totals are rows that carry only a name.
    const auto named = [&](const QString &name) {
        sim.exec(insert, {QString(), name, QString(), QString(), QString(), QString()});
    };
    int written = 0;
    for (int section = 1; written < positions; ++section) {
        named(QStringLiteral("РАЗДЕЛ %1. ПОМЕЩЕНИЕ %1").arg(section));
        for (int sub = 1; sub <= 3 && written < positions; ++sub) {
            named(QStringLiteral("        § %1.%2. РАБОТЫ").arg(section).arg(sub));
            for (int p = 0; p < perSubsection && written < positions; ++p, ++written) {
                // Quantities run from 2.5 to 38.5 and prices from 150 to 600 in steps of 45. The
                // sum is rounded half up, so position 1 gives 3.5 * 195 = 682.5, stored as 683,
                // with the quantity written as 3,5.
                const double quantity = (written % 37) + 2.5;
                const int price = 150 + (written % 11) * 45;
                QString q = QString::number(quantity);
                q.replace(QLatin1Char('.'), QLatin1Char(','));
                // The code restarts in every subsection and section (e.g. 2-5), and the work names
                // cycle through the six above.
                sim.exec(insert,
                         {QStringLiteral("%1-%2").arg(sub).arg(p + 1),
                          QString::fromUtf8(works[written % 6]), QStringLiteral("м2"), q,
                          QString::number(price), QString::number(qint64(quantity * price + 0.5))});
            }
            named(QStringLiteral("        Итого по § %1.%2").arg(section).arg(sub));
        }
        named(QStringLiteral("Итого по разделу %1").arg(section));
    }
    t.commit();
}

} // namespace ruvo::bench
