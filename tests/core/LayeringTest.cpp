#include "core/TestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The layers of src/core, lowest first. A folder may include its own files,
// those of any lower layer and src/office; never a higher layer, and never a
// folder of its own layer.
const QList<QStringList> &layers()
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

int layerOf(const QString &folder)
{
    for (int i = 0; i < layers().size(); ++i) {
        if (layers().at(i).contains(folder))
            return i;
    }
    return -1;
}

// Why `folder` may not include `target` (an include path), or empty.
QString violation(const QString &folder, const QString &target)
{
    if (target.startsWith(u"office/"))
        return {};
    if (!target.startsWith(u"core/"))
        return QStringLiteral("outside core and office");
    const QString to = target.section(u'/', 1, 1);
    if (to == folder)
        return {};
    const int from = layerOf(folder);
    const int layer = layerOf(to);
    if (layer < 0)
        return QStringLiteral("a folder of no layer");
    if (layer > from)
        return QStringLiteral("a higher layer");
    if (layer == from)
        return QStringLiteral("a folder of the same layer");
    return {};
}

TEST(Layering, ViolationRules)
{
    const struct
    {
        const char *folder;
        const char *target;
        bool allowed;
    } cases[] = {
        {"estimate", "core/estimate/EstimateRow.h", true},
        {"estimate", "core/coefficients/Coefficient.h", true},
        {"estimate", "office/Error.h", true},
        {"app", "core/common/TextUtil.h", true},
        {"common", "core/settings/IniFile.h", false},
        {"catalogue", "core/estimate/EstimateGrid.h", false},
        {"coefficients", "core/parties/DocumentNumbers.h", false},
        {"online", "core/rooms/Room.h", false},
        {"output", "core/app/AppSettings.h", false},
        {"data", "ui/app/MainWindow.h", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(violation(QString::fromLatin1(c.folder), QString::fromLatin1(c.target)).isEmpty(),
                  c.allowed)
            << c.folder << " -> " << c.target;
    }
}

TEST(Layering, CoreIncludesPointDownOnly)
{
    const QString root = QStringLiteral(RUVO_SOURCE_DIR "/core");
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"),
                                            QRegularExpression::MultilineOption);
    // A wrong folder would make the check pass on nothing.
    ASSERT_TRUE(QFileInfo(root).isDir()) << root.toStdString();
    QStringList found;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp"), QStringLiteral("*.in")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(root.size() + 1);
        const QString folder = relative.section(u'/', 0, 0);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (auto m = include.globalMatch(text); m.hasNext();) {
            const QString target = m.next().captured(1);
            const QString why = violation(folder, target);
            if (!why.isEmpty())
                found << QStringLiteral("core/%1 includes %2 (%3)").arg(relative, target, why);
        }
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

} // namespace
