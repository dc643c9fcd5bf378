/*
 * Runs the update-check command against a local test web server. The work folder's ini file is
 * pointed at the server's base URL. For each case the server's version answer is replaced, and the
 * command's JSON must give the program's own version, the server's version with blanks trimmed,
 * and whether that one is newer. With the server stopped, the command must exit with 1 and report
 * an error without a server field.
 */
#include "core/CliSupport.h"
#include "core/online/OnlineTestSupport.h"

#include "Version.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsKeys.h"

using namespace ruvo;
using namespace ruvo::test;

namespace {

TEST(UpdateCheckCli, ReportsTheServersVersionOrTheError)
{
    TestSite site;
    TempFolder work;
    TestWebServer web;
    RUVO_START_WEB_SERVER(web, site.root());
    {
        IniFile ini(work.file(QStringLiteral("IniFile.db")));
        settings::webServer.write(ini, web.baseUrl());
    }
    const struct
    {
        const char *published;
        bool newer;
    } cases[] = {{"7.1.0.0\n", true}, {RUVO_VERSION, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.published);
        // Each case replaces the file the server sends as its version answer, so the next run
        // reads the new text.
        site.put(QStringLiteral("version_info.php.answer"), c.published);
        const CliRun run
            = runCli({QStringLiteral("--workdir"), work.path(), QStringLiteral("update-check")});
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        const QJsonObject o = run.json();
        EXPECT_EQ(o.value(QStringLiteral("current")).toString(), QStringLiteral(RUVO_VERSION));
        EXPECT_EQ(o.value(QStringLiteral("server")).toString(),
                  QString::fromLatin1(c.published).trimmed());
        EXPECT_EQ(o.value(QStringLiteral("newer")).toBool(), c.newer);
    }

    // From here on every request fails, which exercises the command's error path.
    web.stop();
    const CliRun down
        = runCli({QStringLiteral("--workdir"), work.path(), QStringLiteral("update-check")}, 20000);
    EXPECT_EQ(down.code, 1);
    EXPECT_FALSE(down.json().value(QStringLiteral("error")).toString().isEmpty())
        << down.out.toStdString();
    // On failure the command gives only the error, not a stale or empty server version.
    EXPECT_FALSE(down.json().contains(QStringLiteral("server")));
}

} // namespace
