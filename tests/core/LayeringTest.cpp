#include "core/TestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The parts of src, lowest first. A file may include its own part and any
// lower one; ui and cli share a rank and so never include each other.
const QList<QStringList> &areas()
{
    static const QList<QStringList> list {
        {"office"},
        {"core"},
        {"ui", "cli"},
        {"app"},
    };
    return list;
}

// The layers of src/core, lowest first. A folder may include its own files,
// those of any lower layer and src/office; never a higher layer, and never a
// folder of its own layer.
const QList<QStringList> &coreLayers()
{
    static const QList<QStringList> list {
        {"common"},
        {"data"},
        {"settings"},
        {"catalogue", "coefficients", "parties"},
        {"estimate"},
        {"output"},
        {"ledgers", "cash", "stock", "rooms", "online"},
        {"app"},
    };
    return list;
}

// The folders of src/ui, lowest first, by the same rule. The windows reuse a
// few shared widgets (progress, preview, waiting for the server, the search
// dialog), so the order follows those uses rather than forbidding them.
const QList<QStringList> &uiLayers()
{
    static const QList<QStringList> list {
        {"common"},
        {"office"},
        {"coefficients", "online", "output", "help", "parties"},
        {"catalogue", "estimate", "cash"},
        {"rooms", "stock"},
        {"app"},
    };
    return list;
}

int rankOf(const QList<QStringList> &ranks, const QString &name)
{
    for (int i = 0; i < ranks.size(); ++i) {
        if (ranks.at(i).contains(name))
            return i;
    }
    return -1;
}

// Why `from` may or may not include `to`, by the rank of their folders.
QString byRank(const QList<QStringList> &ranks, const QString &from, const QString &to)
{
    if (to == from)
        return {};
    const int a = rankOf(ranks, from);
    const int b = rankOf(ranks, to);
    if (a < 0 || b < 0)
        return QStringLiteral("a folder of no layer");
    if (b > a)
        return QStringLiteral("a higher layer");
    if (b == a)
        return QStringLiteral("a folder of the same layer");
    return {};
}

// Why the file `file` (a path below src) may not include `target`, or empty.
QString violation(const QString &file, const QString &target)
{
    // Bare names are headers generated next to the including target.
    if (!target.contains(u'/'))
        return {};
    const QString area = file.section(u'/', 0, 0);
    const QString to = target.section(u'/', 0, 0);
    if (const QString why = byRank(areas(), area, to); !why.isEmpty())
        return why;
    if (area != to || area == u"office" || area == u"cli" || area == u"app")
        return {};
    const QString folder = file.section(u'/', 1, 1);
    const QString toFolder = target.section(u'/', 1, 1);
    if (area == u"core")
        return toFolder == folder ? QString() : byRank(coreLayers(), folder, toFolder);
    if (toFolder == u"app" && folder != u"app")
        return QStringLiteral("a higher layer");
    if (toFolder == u"app")
        return {};
    return byRank(uiLayers(), folder, toFolder);
}

// Why `file` may not include `target` although the layers allow it, or empty.
QString reachesData(const QString &file, const QString &target)
{
    if (!file.startsWith(u"ui/") || !target.startsWith(u"core/data/"))
        return {};
    if (file.startsWith(u"ui/app/StorageAdapter."))
        return {};
    return QStringLiteral("the databases from a window");
}

// ui -> core is checked by the area rule, so a separate check for core/data.
QString problem(const QString &file, const QString &target)
{
    const QString why = violation(file, target);
    return why.isEmpty() ? reachesData(file, target) : why;
}

TEST(Layering, ViolationRules)
{
    const struct
    {
        const char *file;
        const char *target;
        bool allowed;
    } cases[] = {
        // core, folder by folder
        {"core/estimate/A.cpp", "core/estimate/EstimateRow.h", true},
        {"core/estimate/A.cpp", "core/coefficients/Coefficient.h", true},
        {"core/estimate/A.cpp", "office/Error.h", true},
        {"core/app/A.cpp", "core/common/TextUtil.h", true},
        {"core/common/A.cpp", "core/settings/IniFile.h", false},
        {"core/catalogue/A.cpp", "core/estimate/EstimateGrid.h", false},
        {"core/coefficients/A.cpp", "core/parties/DocumentNumbers.h", false},
        {"core/online/A.cpp", "core/rooms/Room.h", false},
        {"core/output/A.cpp", "core/app/AppSettings.h", false},
        {"core/data/A.cpp", "ui/app/MainWindow.h", false},
        {"core/nowhere/A.cpp", "core/common/TextUtil.h", false},
        // the parts of src
        {"office/A.cpp", "office/Error.h", true},
        {"office/A.cpp", "core/common/TextUtil.h", false},
        {"cli/A.cpp", "core/data/Databases.h", true},
        {"cli/A.cpp", "ui/common/Prompts.h", false},
        {"ui/common/A.cpp", "cli/CliContext.h", false},
        {"core/app/A.cpp", "cli/CliContext.h", false},
        {"app/main.cpp", "ui/app/MainWindow.h", true},
        {"app/main.cpp", "core/data/Databases.h", true},
        {"ui/app/A.cpp", "app/Main.h", false},
        {"cli/A.cpp", "Version.h", true},
        {"ui/common/A.cpp", "vendor/lib.h", false},
        // ui folders
        {"ui/app/A.cpp", "ui/stock/WarehouseWindow.h", true},
        {"ui/cash/A.cpp", "ui/common/Prompts.h", true},
        {"ui/stock/A.cpp", "ui/catalogue/GridSearchDialog.h", true},
        {"ui/catalogue/A.cpp", "ui/stock/WarehouseWindow.h", false},
        {"ui/cash/A.cpp", "ui/estimate/EstimateTab.h", false},
        {"ui/common/A.cpp", "ui/office/BackgroundTask.h", false},
        {"ui/parties/A.cpp", "ui/app/MainWindow.h", false},
        {"ui/estimate/EstimateTab.cpp", "ui/common/GlyphIcon.h", true},
        {"ui/estimate/EstimateModel.cpp", "ui/app/StorageAdapter.h", false},
        // the databases stay out of the windows
        {"ui/app/StorageAdapter.cpp", "core/data/Databases.h", true},
        {"ui/app/StorageAdapter.h", "core/data/Databases.h", true},
        {"ui/app/MainWindow.cpp", "core/data/Databases.h", false},
        {"ui/cash/CashBookModel.cpp", "core/data/Databases.h", false},
        {"ui/app/MainWindowCash.cpp", "core/data/Databases.h", false},
        {"ui/cash/A.cpp", "core/cash/CashBook.h", true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(problem(QString::fromLatin1(c.file), QString::fromLatin1(c.target)).isEmpty(),
                  c.allowed)
            << c.file << " -> " << c.target;
    }
}

TEST(Layering, IncludesPointDownOnly)
{
    const QString root = QStringLiteral(RUVO_SOURCE_DIR);
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"),
                                            QRegularExpression::MultilineOption);
    // A wrong folder would make the check pass on nothing.
    for (const char *part : {"office", "core", "ui", "cli", "app"})
        ASSERT_TRUE(QFileInfo(root + u'/' + QLatin1String(part)).isDir()) << part;
    QStringList found;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp"), QStringLiteral("*.in")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(root.size() + 1);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (auto m = include.globalMatch(text); m.hasNext();) {
            const QString target = m.next().captured(1);
            const QString why = problem(relative, target);
            if (!why.isEmpty())
                found << QStringLiteral("%1 includes %2 (%3)").arg(relative, target, why);
        }
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

// A window runs no statement of its own: SQL lives in core, behind the models.
TEST(Layering, WindowsHoldNoSql)
{
    static const QRegularExpression sql(
        QStringLiteral(R"re("[^"\n]*\b(SELECT\s|INSERT\s+INTO|UPDATE\s+\w+\s+SET|DELETE\s+FROM|)re"
                       R"re(CREATE\s+TABLE|DROP\s+TABLE|ALTER\s+TABLE|PRAGMA\s))re"));
    ASSERT_TRUE(sql.match(QStringLiteral("q.exec(\"DELETE FROM price1\")")).hasMatch());
    ASSERT_FALSE(sql.match(QStringLiteral("tr(\"Выберите строку\")")).hasMatch());
    const QString root = QStringLiteral(RUVO_SOURCE_DIR) + QStringLiteral("/ui");
    ASSERT_TRUE(QFileInfo(root).isDir());
    QStringList found;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        if (const auto m = sql.match(text); m.hasMatch())
            found << path.mid(root.size() + 1) + QStringLiteral(": ") + m.captured(0);
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

} // namespace
