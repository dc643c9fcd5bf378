#include "ui/catalogue/ImportRunner.h"

#include "core/SheetPackage.h"
#include "core/catalogue/MaterialLists.h"
#include "core/data/SqliteDatabase.h"

#include "CataloguePanelFixture.h"
#include "ui/UiTestSupport.h"
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <cstdio>

using namespace ruvo;
using Kind = test::RecordingPrompts::Kind;

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// 200 000 rows unless RUVO_IMPORT_ROWS asks for more (to measure a million).
int longListRows()
{
    bool ok = false;
    const int rows = qEnvironmentVariableIntValue("RUVO_IMPORT_ROWS", &ok);
    return ok && rows > 0 ? rows : 200000;
}

// A rate price list as spreadsheet programs write it: every row carries a
// formatted empty cell in the sheet's last column.
QByteArray longPriceList(int rows)
{
    QByteArray sheet = "<row r=\"1\">" + test::inlineCell("B1", "Наименование")
        + test::inlineCell("F1", "Цена, руб") + "</row>";
    sheet.reserve(qsizetype(rows) * 220);
    for (int i = 1; i <= rows; ++i) {
        const QByteArray r = QByteArray::number(i + 1), n = QByteArray::number(i);
        sheet += "<row r=\"" + r + "\">"
            + test::inlineCell("B" + r, "Устройство покрытия, вариант " + n)
            + test::inlineCell("C" + r, "м2") + "<c r=\"F" + r + "\"><v>" + n
            + ".5</v></c><c r=\"XFD" + r + "\" s=\"1\"/></row>";
    }
    return test::sheetPackage(sheet);
}

// A field of /proc/self/status in kilobytes, or -1.
qint64 statusKb(const char *field)
{
    QFile f(u("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression line(QString::fromLatin1(field) + u(":\\s*(\\d+) kB"));
    const QRegularExpressionMatch m = line.match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// Starts the peak resident size afresh from the present one.
bool resetPeakMemory()
{
    QFile f(u("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1 && f.flush();
}

// Watches the import's progress window while the import runs: what it
// said, how often the window's event loop ran, and, when asked, presses
// «Отмена» once it shows rows read.
struct ProgressWatch
{
    explicit ProgressWatch(QWidget *window, bool cancelMidway = false)
    {
        QObject::connect(&timer, &QTimer::timeout, [=, this] {
            ++ticks;
            auto *dialog = window->findChild<QProgressDialog *>(u("ImportProgress"));
            if (!dialog)
                return;
            const QString label = dialog->labelText();
            if (labels.isEmpty() || labels.last() != label)
                labels << label;
            if (cancelMidway && !cancelled && rowsShown(label) > 0) {
                if (auto *button = dialog->findChild<QPushButton *>()) {
                    button->click();
                    cancelled = true;
                }
            }
        });
        timer.start(20);
    }
    // The row count a label shows, or 0.
    static int rowsShown(const QString &label)
    {
        const QRegularExpressionMatch m = QRegularExpression(u("строк: (\\d+)")).match(label);
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    }
    int mostRowsShown() const
    {
        int most = 0;
        for (const QString &l : labels)
            most = std::max(most, rowsShown(l));
        return most;
    }

    QTimer timer;
    QStringList labels;
    int ticks = 0;
    bool cancelled = false;
};

struct Panel : test::CataloguePanelFixture
{
    QAction *importAction() const { return action("ToolOpenRas"); }
    QString writeFile(const char *name, const QByteArray &data) const
    {
        const QString path = dir.filePath(u(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_EQ(f.write(data), data.size());
        return path;
    }
    int count(const QString &table)
    {
        return catalogueDb().scalar(u("SELECT count(*) FROM ") + table).toInt();
    }
    QStringList names() const { return shown(&CatalogueRow::nameras); }
};

// The window imports a long price list row by row on a thread of its own:
// the memory grows by what the work needs, not by the length of the list
// (read whole first it grew by several hundred megabytes), and the window
// keeps running its events and shows how many rows it has read.
TEST(ImportRunnerLongList, ImportsInBoundedMemoryWhileTheWindowRuns)
{
    const int rows = longListRows();
    Panel p;
    const QString file = p.writeFile("long.xlsx", longPriceList(rows));
    p.prompts.answerConfirm(true).answerFileName(file);
    if (!resetPeakMemory())
        GTEST_SKIP() << "the peak memory of the process cannot be reset here";
    const qint64 before = statusKb("VmRSS");
    ASSERT_GT(before, 0);

    ProgressWatch watch(p.panel.get());
    QElapsedTimer clock;
    clock.start();
    p.importAction()->trigger();
    const qint64 elapsed = clock.elapsed();
    const qint64 growthKb = statusKb("VmHWM") - before;
    std::printf("import of %d rows in the window: %lld ms, peak grew by %lld MB (peak %lld MB)\n",
                rows, static_cast<long long>(elapsed), static_cast<long long>(growthKb / 1024),
                static_cast<long long>(statusKb("VmHWM") / 1024));

    EXPECT_EQ(p.prompts.messages(), QStringList {u("Импорт завершён")});
    EXPECT_EQ(p.count(u("price1")), rows);
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's shadow memory and its quarantine of freed blocks (a
    // quarter of a gigabyte) come on top of what the import keeps.
    constexpr qint64 limitMb = 512;
#else
    constexpr qint64 limitMb = 100;
#endif
    EXPECT_LT(growthKb, limitMb * 1024) << "peak memory grew by " << growthKb / 1024 << " MB";
    EXPECT_GT(watch.mostRowsShown(), 0) << watch.labels.join(u" | ").toStdString();
    // The window's events ran all along, not only before and after the work.
    EXPECT_GE(watch.ticks, elapsed / 20 / 4)
        << "ticks " << watch.ticks << " in " << elapsed << " ms";
}

// «Отмена» while the rows go in: nothing of the file stays, the catalogue
// and its resources are as they were and no message follows.
TEST(ImportRunnerLongList, CancelLeavesTheCatalogueAsItWas)
{
    Panel p;
    const QString file = p.writeFile("long.xlsx", longPriceList(200000));
    const QStringList before = p.names();
    const int rates = p.count(u("price1")), resources = p.count(u("resurs1"));
    ASSERT_GT(resources, 0);

    p.prompts.answerConfirm(true).answerFileName(file);
    ProgressWatch watch(p.panel.get(), true);
    p.importAction()->trigger();

    EXPECT_TRUE(watch.cancelled) << watch.labels.join(u" | ").toStdString();
    EXPECT_EQ(p.prompts.messages(), QStringList());
    EXPECT_EQ(p.count(u("price1")), rates);
    EXPECT_EQ(p.count(u("resurs1")), resources);
    p.panel->reloadRates();
    EXPECT_EQ(p.names(), before);
}

// A file refused at a row far down, after many rows were already written:
// the window says why, and the catalogue or list is as it was.
TEST(ImportRunnerLongList, AFileRefusedPartWayChangesNothing)
{
    Panel p;
    QByteArray rates = "№;Наименование;Ед.;;;Цена\n", materials = "Материал;Ед.;;Цена\n";
    for (int i = 1; i <= 5000; ++i) {
        const QByteArray n = QByteArray::number(i);
        rates += n + ";Работа " + n + ";м2;;;" + n + "\n";
        materials += "Клей " + n + ";кг;;" + n + "\n";
    }
    const QByteArray tooLong(4001, 'x');
    rates += "5001;" + tooLong + ";м2;;;1\n";
    materials += tooLong + ";кг;;1\n";
    const QString rateFile = p.writeFile("rates.csv", rates);
    const QString materialFile = p.writeFile("materials.csv", materials);
    const QStringList names = p.names();
    const int resources = p.count(u("resurs1"));
    const auto list = [&] {
        QStringList out;
        for (const MaterialListRow &r :
             MaterialLists::read(p.module->materialLists().db(), u("list1")))
            out << r.number + u' ' + r.name;
        return out;
    };
    const QStringList materialList = list();
    ASSERT_FALSE(materialList.isEmpty());

    p.prompts.answerConfirm(true).answerFileName(rateFile);
    p.importAction()->trigger();
    p.prompts.answerFileName(materialFile);
    EXPECT_EQ(ImportRunner::importMaterials(p.panel.get(), p.store(), u("list1"), false, 0),
              ImportRunner::Result::Unchanged);

    const QStringList warnings = p.prompts.texts(Kind::Warn);
    ASSERT_EQ(warnings.size(), 2) << p.prompts.messages().join(u'\n').toStdString();
    EXPECT_TRUE(warnings.at(0).startsWith(u("В строке 5002 файла текст длиннее 4000 знаков")))
        << warnings.at(0).toStdString();
    EXPECT_TRUE(warnings.at(1).startsWith(u("В строке 5002 файла текст длиннее 4000 знаков")))
        << warnings.at(1).toStdString();
    EXPECT_FALSE(p.prompts.messages().contains(u("Импорт завершён")));
    p.panel->reloadRates();
    EXPECT_EQ(p.names(), names);
    EXPECT_EQ(p.count(u("resurs1")), resources);
    EXPECT_EQ(list(), materialList);
}

} // namespace
