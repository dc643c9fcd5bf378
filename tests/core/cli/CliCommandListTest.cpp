/*
 * Checks that the command table of the tool agrees with each place that documents it: the --help
 * output, the man page and the README. Three readers pull command names out of those listings,
 * each with a pattern fitted to its format, and listNames takes the names from commands(). The
 * tests compare these lists in both directions and check that each command's usage and summary
 * reach the man page in roff form. Files are read relative to the folder above RUVO_SOURCE_DIR.
 */
#include "core/CliSupport.h"

#include "cli/CommandList.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace {

using ruvo::cli::CliCommand;
using ruvo::cli::commands;

// A file that cannot be opened fails the current test and yields empty text, so the checks that
// follow then report every name as missing.
QString readSourceFile(const QString &relative)
{
    QFile file(QStringLiteral(RUVO_SOURCE_DIR "/../") + relative);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
    return QString::fromUtf8(file.readAll());
}

// The command names of README's table: the first word of each `| `…` |` row
// below the heading of the command-line tool.
QStringList readmeCommands()
{
    const QString text = readSourceFile(QStringLiteral("README.md"));
    // The section runs from the heading to the next second-level heading, or to the end of the
    // file when none follows.
    const qsizetype from = text.indexOf(QStringLiteral("## Command-line tool"));
    EXPECT_GE(from, 0) << "README has no command-line section";
    const qsizetype to = text.indexOf(QStringLiteral("\n## "), from + 1);
    const QString section = text.mid(from, to < 0 ? -1 : to - from);
    // A row such as | `cash --customer …` | gives cash, because the name ends at a space or at the
    // closing backtick.
    static const QRegularExpression row(QStringLiteral(R"(^\| `([a-z-]+)[ `])"),
                                        QRegularExpression::MultilineOption);
    QStringList names;
    for (auto m = row.globalMatch(section); m.hasNext();)
        names << m.next().captured(1);
    return names;
}

// The command names of the man page: the bold line after each .TP.
QStringList manPageCommands()
{
    const QStringList lines
        = readSourceFile(QStringLiteral("packaging/ruvo-smeta-cli.1")).split(u'\n');
    QStringList names;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        // A pair such as .TP followed by .B cash\-report \-\-out gives cash-report: the .B and the
        // rest of the line are cut away, and roff's escaped hyphen is undone.
        if (lines.at(i) == u".TP" && lines.at(i + 1).startsWith(u".B "))
            names << lines.at(i + 1)
                         .mid(3)
                         .section(u' ', 0, 0)
                         .replace(QStringLiteral("\\-"), QStringLiteral("-"));
    }
    return names;
}

// The command names --help of the built program lists, in its order.
QStringList helpCommands()
{
    const ruvo::test::CliRun run = ruvo::test::runCli({QStringLiteral("--help")});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    const qsizetype from = run.out.indexOf(QStringLiteral("\nCommands:\n"));
    EXPECT_GE(from, 0) << run.out.toStdString();
    // Only lines indented by exactly two spaces match, since a third space is not a name
    // character; deeper indented text of an entry is therefore left out.
    static const QRegularExpression entry(QStringLiteral(R"(^  ([a-z-]+)(?: |$))"),
                                          QRegularExpression::MultilineOption);
    QStringList names;
    for (auto m = entry.globalMatch(run.out.mid(from)); m.hasNext();)
        names << m.next().captured(1);
    return names;
}

QStringList listNames()
{
    QStringList names;
    for (const CliCommand &c : commands())
        names << QString::fromLatin1(c.name);
    return names;
}

TEST(CliCommandList, NamesAreUniqueAndUsagesStartWithThem)
{
    QSet<QString> seen;
    for (const CliCommand &c : commands()) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_FALSE(seen.contains(name)) << c.name << " is listed twice";
        seen.insert(name);
        // Each usage must open with its own command's name, so a usage copied from another command
        // fails here.
        EXPECT_TRUE(QString::fromUtf8(c.usage).section(u' ', 0, 0) == name) << c.usage;
        EXPECT_TRUE(c.run != nullptr) << c.name;
        EXPECT_FALSE(QString::fromUtf8(c.summary).isEmpty()) << c.name;
    }
}

// Each place that documents the commands names every command of the list and
// none besides.
TEST(CliCommandList, HelpManPageAndReadmeNameEveryCommand)
{
    const QStringList expected = listNames();
    const struct
    {
        const char *where;
        QStringList names;
    } places[] = {
        {"--help", helpCommands()},
        {"packaging/ruvo-smeta-cli.1", manPageCommands()},
        {"README.md", readmeCommands()},
    };
    // Both directions are checked, so a listing that lacks a command and a listing that names a
    // command that does not exist fail with different messages.
    for (const auto &place : places) {
        for (const QString &name : expected)
            EXPECT_TRUE(place.names.contains(name))
                << place.where << " lacks the command " << name.toStdString();
        for (const QString &name : place.names)
            EXPECT_TRUE(expected.contains(name))
                << place.where << " names " << name.toStdString() << ", which is no command";
    }
}

// The man page is generated from --help; a change to a usage or a summary
// must reach it too.
TEST(CliCommandList, ManPageCarriesEachSummary)
{
    const QString page = readSourceFile(QStringLiteral("packaging/ruvo-smeta-cli.1"));
    // Backslashes become \e before hyphens become \-. In the opposite order, the backslash of each
    // \- would itself turn into \e. With this order, cash-report becomes cash\-report.
    const auto roff = [](QString text) {
        return text.replace(u'\\', QStringLiteral("\\e")).replace(u'-', QStringLiteral("\\-"));
    };
    for (const CliCommand &c : commands()) {
        // The usage must stand as a whole .B line, while the summary may appear anywhere in the
        // page.
        EXPECT_TRUE(page.contains(QStringLiteral(".B ") + roff(QString::fromUtf8(c.usage)) + u'\n'))
            << "man page: usage of " << c.name;
        EXPECT_TRUE(page.contains(roff(QString::fromUtf8(c.summary))))
            << "man page: summary of " << c.name;
    }
}

} // namespace
