#pragma once

#include "RequiredTools.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

// Prints QString in gtest messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace ruvo::test {

// A fresh working folder per test.
class TempFolder
{
public:
    TempFolder() { EXPECT_TRUE(m_dir.isValid()); }
    QString path() const { return m_dir.path(); }
    QString file(const QString &tail) const { return m_dir.path() + QLatin1Char('/') + tail; }

private:
    QTemporaryDir m_dir;
};

// Runs the sqlcipher command-line tool with `script` on standard input.
// Returns false when the tool is missing (RUVO_REQUIRE_TOOL says so first).
inline bool runSqlcipher(const QString &dbFile, const QString &script, QString *out,
                         QString *err = nullptr)
{
    const QString tool = toolPath(Tool::Sqlcipher);
    if (tool.isEmpty())
        return false;
    QProcess p;
    p.start(tool, {dbFile});
    p.write(script.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(30000);
    *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    return true;
}

} // namespace ruvo::test
