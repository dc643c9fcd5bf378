#pragma once

// The outside programs the strongest checks run: LibreOffice recalculates and
// converts what we write, openpyxl reads our workbooks as other programs do,
// sqlcipher opens the encrypted files, pdftotext reads what a PDF shows.
// On a developer's machine a missing one skips the test that needs it; in CI
// it fails that test, so that a run without them cannot pass.

#include "office/DocumentConverter.h"

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <gtest/gtest.h>

namespace ruvo::test {

enum class Tool { LibreOffice, Openpyxl, Sqlcipher, Pdftotext };

// In CI: CI=true, as CI services set it, or RUVO_REQUIRE_TOOLS=1, as .ci/run sets it.
inline bool toolsRequired()
{
    const auto on = [](const char *name) {
        const QByteArray v = qgetenv(name).trimmed().toLower();
        return !v.isEmpty() && v != "0" && v != "false" && v != "no";
    };
    return on("RUVO_REQUIRE_TOOLS") || on("CI");
}

inline const char *toolName(Tool tool)
{
    switch (tool) {
    case Tool::LibreOffice:
        return "LibreOffice (soffice or libreoffice on PATH)";
    case Tool::Openpyxl:
        return "python3-openpyxl (import openpyxl in /usr/bin/python3)";
    case Tool::Sqlcipher:
        return "the sqlcipher command-line tool";
    case Tool::Pdftotext:
        return "pdftotext (poppler-utils)";
    }
    return "";
}

namespace detail {

inline QString pythonWithOpenpyxl()
{
    for (const QString &candidate : {QStringLiteral("/usr/bin/python3"),
                                     QStandardPaths::findExecutable(QStringLiteral("python3"))}) {
        if (candidate.isEmpty())
            continue;
        QProcess p;
        p.start(candidate, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
        if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return candidate;
    }
    return {};
}

} // namespace detail

// The program to run for the tool (the python interpreter for openpyxl), or
// empty when it is missing. LibreOffice is found as the program finds it.
inline QString toolPath(Tool tool)
{
    switch (tool) {
    case Tool::LibreOffice:
        return office::DocumentConverter::program();
    case Tool::Openpyxl: {
        static const QString python = detail::pythonWithOpenpyxl();
        return python;
    }
    case Tool::Sqlcipher:
        return QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    case Tool::Pdftotext:
        return QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    }
    return {};
}

} // namespace ruvo::test

// In a test body: skips the test when the tool is missing, or fails it in CI.
#define RUVO_REQUIRE_TOOL(tool)                                                                    \
    do {                                                                                           \
        if (::ruvo::test::toolPath(tool).isEmpty()) {                                              \
            if (::ruvo::test::toolsRequired())                                                     \
                FAIL() << ::ruvo::test::toolName(tool)                                             \
                       << " is missing; CI needs it (scripts/install-deps.sh installs it)";        \
            else                                                                                   \
                GTEST_SKIP() << ::ruvo::test::toolName(tool) << " is not installed";               \
        }                                                                                          \
    } while (false)

// In a test body: when why (a QString) is not empty, a server the test needs
// could not start: skip with the reason, or fail in CI.
#define RUVO_SKIP_OR_FAIL_FOR_SERVER(why)                                                          \
    do {                                                                                           \
        if (!(why).isEmpty()) {                                                                    \
            if (::ruvo::test::toolsRequired())                                                     \
                FAIL() << (why).toStdString() << "; CI needs it (scripts/install-deps.sh)";        \
            else                                                                                   \
                GTEST_SKIP() << (why).toStdString();                                               \
        }                                                                                          \
    } while (false)
