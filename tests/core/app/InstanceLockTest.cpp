#include "core/app/InstanceLock.h"
#include "core/TestSupport.h"
#include "core/common/WorkPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <optional>

using namespace ruvo;

namespace {

// The number of a process that has ended.
qint64 deadProcess()
{
    QProcess p;
    p.start(QStringLiteral("/bin/true"), {});
    EXPECT_TRUE(p.waitForFinished(10000));
    return p.processId() > 0 ? p.processId() : 999999;
}

void writeLock(const WorkPaths &paths, qint64 pid, const QString &program)
{
    QFile f(paths.lockFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::number(pid) + '\n' + program.toUtf8() + "\n\n");
}

} // namespace

// The lock file is taken, refused while held, and taken over from a program
// that died or whose number another program now has.
TEST(InstanceLock, TakenRefusedOrTakenOver)
{
    const QString self = QCoreApplication::applicationFilePath().section(QLatin1Char('/'), -1);
    const qint64 dead = deadProcess();
    struct Case
    {
        const char *name;
        std::optional<std::pair<qint64, QString>> left; // a lock file already there
        bool heldHere; // another InstanceLock of this folder holds it
        bool taken;
    };
    const Case cases[] = {
        {"a free folder", {}, false, true},
        {"held by a running program", {}, true, false},
        {"left by a program that died", std::pair {dead, self}, false, true},
        {"its number now another program's",
         std::pair {QCoreApplication::applicationPid(), QStringLiteral("другая-программа")}, false,
         true},
        {"naming this running program", std::pair {QCoreApplication::applicationPid(), self}, false,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder dir;
        const WorkPaths paths(dir.path());
        std::optional<InstanceLock> other;
        if (c.heldHere) {
            other.emplace(paths);
            ASSERT_TRUE(other->tryLock());
        }
        if (c.left) {
            ASSERT_TRUE(QDir().mkpath(paths.sp()));
            writeLock(paths, c.left->first, c.left->second);
        }
        {
            InstanceLock lock(paths);
            EXPECT_EQ(lock.tryLock(), c.taken);
            EXPECT_FALSE(lock.folderReadOnly());
            QFile f(paths.lockFile());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QList<QByteArray> lines = f.readAll().split('\n');
            if (c.taken) {
                EXPECT_EQ(lines.value(0).toLongLong(), QCoreApplication::applicationPid());
                EXPECT_EQ(QString::fromUtf8(lines.value(1)), self);
            } else {
                EXPECT_TRUE(lock.refusalText().contains(
                    QStringLiteral("процесс %1").arg(QCoreApplication::applicationPid())))
                    << lock.refusalText().toStdString();
            }
        }
        // A lock that was taken goes with its holder; a refused one stays.
        EXPECT_EQ(QFileInfo::exists(paths.lockFile()), !c.taken);
    }
}
