/*
 * Tests the online services against a local TestWebServer that serves files placed in a TestSite,
 * with faults given as "name=fault" strings per request. They cover the UpdateService version
 * check and version text, and the signed installer download with its limits and cancelling. They
 * also cover InfoService dated news, UpdatePackages naming, finding and tidying, and
 * PackageInstaller commands. waitFor drives each asynchronous call until its done callback fires
 * and returns the answer, which every test first asserts is present. Each download must leave the
 * working folder unchanged unless it ends in a verified, whole file.
 */
#include "core/online/OnlineTestSupport.h"

#include "Version.h"
#include "core/online/InfoService.h"
#include "core/online/UpdatePackages.h"
#include "core/online/UpdateService.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsKeys.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>

using namespace ruvo;
using namespace ruvo::test;

namespace {

using TextAnswer = Expected<QString>;

// kPublished is the version asked for in downloads, and kPackage is the package name
// UpdatePackages::fileName gives for that version.
const QString kPublished = QStringLiteral("7.1.0.0");
const QString kPackage = QStringLiteral("ruvo-smeta_7.1.0.0_amd64.deb");

// m_site holds the files served, m_work is the working folder where answers are saved, and m_web
// is the server. m_web is declared last, so it is destroyed first, before the folders it serves
// from.
class OnlineTest : public ::testing::Test
{
protected:
    // Builds the server description from the running web server's base URL, the working folder and
    // a per-request timeout that defaults to 5000 ms.
    OnlineServer server(int timeoutMs = 5000) const
    {
        return OnlineServer {m_web.baseUrl(), m_work.path(), timeoutMs};
    }
    // Lists only plain files, sorted by name, so two listings taken before and after a download
    // compare equal when nothing was added.
    QStringList workFiles() const
    {
        return QDir(m_work.path()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    }

    QNetworkAccessManager m_network;
    TestSite m_site;
    TempFolder m_work;
    TestWebServer m_web;
};

// The published text is trimmed before comparing. Blank text, or text equal to the running
// version, is not offered. Any other version is offered, including an older one such as 6.9.0.0.
TEST(UpdateOffer, AnyOtherPublishedVersionIsOfferedAfterTrimming)
{
    const QString running = QStringLiteral(RUVO_VERSION);
    EXPECT_FALSE(
        UpdateService::offers(QStringLiteral(" ") + running + QStringLiteral("\r\n"), running));
    EXPECT_FALSE(UpdateService::offers(QStringLiteral("  \n"), running));
    EXPECT_TRUE(UpdateService::offers(QStringLiteral("7.1.0.0\n"), running));
    EXPECT_TRUE(UpdateService::offers(QStringLiteral("6.9.0.0"), running));
}

// The ".answer" file holds what the named script returns. Surrounding spaces and the CRLF must be
// stripped from the value.
TEST_F(OnlineTest, VersionCheckGivesThePublishedVersionTrimmed)
{
    m_site.put(QStringLiteral("version_info.php.answer"), "  7.1.0.0\r\n");
    RUVO_START_WEB_SERVER(m_web, m_site.root());
    UpdateService updates(m_network, server());
    const auto answer = waitFor<TextAnswer>([&](auto done) { updates.checkVersion(done); });
    ASSERT_TRUE(answer && answer->hasValue()) << answer->outcome().message().toStdString();
    EXPECT_EQ(answer->value(), QStringLiteral("7.1.0.0"));
}

// The answer file still holds a valid version, so only the 404 or 500 status can make these fail.
// The message must quote that status code.
TEST_F(OnlineTest, VersionCheckErrorPagesAreFailuresNotVersions)
{
    m_site.put(QStringLiteral("version_info.php.answer"), "7.1.0.0");
    // The server is restarted for each fault because the fault list is fixed when it starts.
    for (const char *fault : {"404", "500"}) {
        SCOPED_TRACE(fault);
        RUVO_START_WEB_SERVER(m_web, m_site.root(),
                              {QStringLiteral("version_info.php=") + QLatin1String(fault)});
        UpdateService updates(m_network, server());
        const auto answer = waitFor<TextAnswer>([&](auto done) { updates.checkVersion(done); });
        ASSERT_TRUE(answer);
        ASSERT_FALSE(answer->hasValue());
        EXPECT_TRUE(answer->outcome().message().contains(QLatin1String(fault)))
            << answer->outcome().message().toStdString();
    }
}

// Hostile answers: huge, trickled, or a page in place of a version. Each ends
// soon with its reason, in bounded memory, and offers nothing.
TEST_F(OnlineTest, VersionCheckStopsHugeTrickledAndForeignAnswers)
{
    m_site.put(QStringLiteral("version_info.php.answer"), "7.1.0.0");
    // Each fault is paired with a fragment its failure message must contain. The fragments mean
    // "more than allowed", "did not answer fully within 3 s" and "not as expected".
    const struct
    {
        const char *fault;
        const char *reason;
    } cases[] = {
        {"huge", "больше допустимых"},
        {"huge-unannounced", "больше допустимых"},
        {"drip", "не ответил полностью за 3 с"},
        {"html", "не так, как ожидалось"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault);
        RUVO_START_WEB_SERVER(m_web, m_site.root(),
                              {QStringLiteral("version_info.php=") + QLatin1String(c.fault)});
        // The connection timeout is 2000 ms but the whole-text deadline is 3000 ms. The "drip"
        // message must name 3 s, so it comes from textDeadlineMs, not from the timeout.
        OnlineServer s = server(2000);
        s.textDeadlineMs = 3000;
        UpdateService updates(m_network, s);
        QElapsedTimer clock;
        clock.start();
        // The 30 s wait only catches a hang. Each case must really end within 10 s.
        const auto answer
            = waitFor<TextAnswer>([&](auto done) { updates.checkVersion(done); }, 30000);
        ASSERT_TRUE(answer) << "no answer in 30 s";
        // If a value came back anyway, its first 80 characters are shown to tell what slipped
        // through.
        ASSERT_FALSE(answer->hasValue()) << answer->value().left(80).toStdString();
        EXPECT_TRUE(answer->outcome().message().contains(QString::fromUtf8(c.reason)))
            << answer->outcome().message().toStdString();
        EXPECT_LT(clock.elapsed(), 10000);
    }
}

// Every path answers only after 60 s, long past the 1000 ms timeout, so the timeout alone must end
// the request.
TEST_F(OnlineTest, AServerThatIsDownOrSilentFailsWithinSeconds)
{
    m_site.put(QStringLiteral("version_info.php.answer"), "7.1.0.0");
    // Silent: the answer would come long after the timeout.
    RUVO_START_WEB_SERVER(m_web, m_site.root(), {QStringLiteral("*=slow")}, 60000);
    {
        UpdateService updates(m_network, server(1000));
        QElapsedTimer clock;
        clock.start();
        const auto answer = waitFor<TextAnswer>([&](auto done) { updates.checkVersion(done); });
        ASSERT_TRUE(answer);
        EXPECT_FALSE(answer->hasValue());
        EXPECT_TRUE(answer->outcome().isFailed());
        EXPECT_TRUE(answer->outcome().message().contains(QStringLiteral("не ответил")))
            << answer->outcome().message().toStdString();
        // 4000 ms allows for the 1000 ms timeout plus scheduling slack.
        EXPECT_LT(clock.elapsed(), 4000);
    }
    // Down: nothing listens on the port any more.
    m_web.stop();
    // With the server stopped the connection is refused. It must fail with a message within the
    // same 4 s bound.
    UpdateService updates(m_network, server(1000));
    QElapsedTimer clock;
    clock.start();
    const auto answer = waitFor<TextAnswer>([&](auto done) { updates.checkVersion(done); });
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->outcome().isFailed());
    EXPECT_FALSE(answer->outcome().message().isEmpty());
    EXPECT_LT(clock.elapsed(), 4000);
}

// fetchVersionText both returns the text and writes a byte-identical copy named version64.txt into
// the working folder.
TEST_F(OnlineTest, VersionTextIsSavedInTheWorkingFolder)
{
    m_site.put(QStringLiteral("version64.txt"), "Что нового");
    RUVO_START_WEB_SERVER(m_web, m_site.root());
    UpdateService updates(m_network, server());
    const auto answer = waitFor<TextAnswer>([&](auto done) { updates.fetchVersionText(done); });
    ASSERT_TRUE(answer && answer->hasValue());
    EXPECT_EQ(answer->value(), QStringLiteral("Что нового"));
    QFile saved(m_work.file(QStringLiteral("version64.txt")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("Что нового"));
}

TEST_F(OnlineTest, OnlyAWholeInstallerWithItsSignatureIsSaved)
{
    // Byte i is i*7 + i/251 cut to a char, so bytes vary with position. Any truncated or shifted
    // copy differs from the original.
    QByteArray installer(200000, '\0');
    for (int i = 0; i < installer.size(); ++i)
        installer[i] = char(i * 7 + i / 251);
    // Two independent keys are made, and only key's public half is installed at setPublicKey. A
    // signature from otherKey must be refused.
    const TestSigningKey key;
    const TestSigningKey otherKey;
    struct Case
    {
        const char *name;
        QStringList faults;
        QByteArray signature;
        bool saved;
    };
    // Only the first case saves. The others cut the body, announce a wrong length, make the
    // installer or its .sig missing or an error page, or sign with the other key or over only the
    // first 1000 bytes.
    const QList<Case> cases {
        {"whole and signed", {}, key.sign(installer), true},
        {"cut short", {QStringLiteral("update_ruvo_7=truncate")}, key.sign(installer), false},
        {"wrong length",
         {QStringLiteral("update_ruvo_7=wrong-length")},
         key.sign(installer),
         false},
        {"missing", {QStringLiteral("update_ruvo_7=404")}, key.sign(installer), false},
        {"error page", {QStringLiteral("update_ruvo_7=500")}, key.sign(installer), false},
        {"no signature", {QStringLiteral("update_ruvo_7.sig=404")}, key.sign(installer), false},
        {"signed by another key", {}, otherKey.sign(installer), false},
        {"signature of other data", {}, key.sign(installer.left(1000)), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The package left by an earlier case is removed. The site files are put again because
        // each case has its own signature.
        QFile::remove(m_work.file(kPackage));
        m_site.put(QStringLiteral("update_ruvo_7"), installer);
        m_site.put(QStringLiteral("update_ruvo_7.sig"), c.signature);
        RUVO_START_WEB_SERVER(m_web, m_site.root(), c.faults);
        UpdateService updates(m_network, server(2000));
        updates.setPublicKey(key.publicKey());
        // The folder is listed before the download so a refused one can be shown to leave it
        // exactly as it was, with no .part file or partial package.
        const QStringList before = workFiles();
        const auto answer
            = waitFor<TextAnswer>([&](auto done) { updates.downloadInstaller(kPublished, done); });
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->hasValue(), c.saved) << answer->outcome().message().toStdString();
        if (!c.saved) {
            EXPECT_FALSE(answer->outcome().message().isEmpty());
            EXPECT_EQ(workFiles(), before);
            continue;
        }
        // A saved installer lands in the working folder under kPackage, by an absolute path, with
        // content identical to what was served.
        EXPECT_EQ(answer->value(), m_work.file(kPackage));
        EXPECT_TRUE(QFileInfo(answer->value()).isAbsolute());
        QFile saved(answer->value());
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), installer);
        // The closing starts an executable installer; a download never is one.
        EXPECT_FALSE(QFileInfo(answer->value()).isExecutable());
    }
}

// No setPublicKey call is made here, so the service's own release key checks the signature. An
// installer signed by a test key must be refused and nothing written.
TEST_F(OnlineTest, TheReleaseKeyRefusesAnInstallerSignedByAnyOther)
{
    const QByteArray installer("#!/bin/sh\necho hello\n");
    const TestSigningKey key;
    m_site.put(QStringLiteral("update_ruvo_7"), installer);
    m_site.put(QStringLiteral("update_ruvo_7.sig"), key.sign(installer));
    RUVO_START_WEB_SERVER(m_web, m_site.root());
    UpdateService updates(m_network, server());
    const auto answer
        = waitFor<TextAnswer>([&](auto done) { updates.downloadInstaller(kPublished, done); });
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->hasValue());
    EXPECT_TRUE(workFiles().isEmpty());
}

// Only digits and dots of the answer are read as dd.MM.yyyy, so "Дата: 01.02.2025" and
// "<b>31.12.2017</b>" both give dates. No digits, or day 32, give no date, which value_or turns
// into a null QDate.
TEST(InfoDate, OnlyDotsAndDigitsOfTheAnswerCount)
{
    const struct
    {
        const char *answer;
        QDate date;
    } cases[] = {
        {"Дата: 01.02.2025", QDate(2025, 2, 1)},
        {"01.02.2025\r\n", QDate(2025, 2, 1)},
        {"<b>31.12.2017</b>", QDate(2017, 12, 31)},
        {"нет", QDate()},
        {"32.01.2025", QDate()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        const auto date = InfoService::dateFromAnswer(QString::fromUtf8(c.answer));
        EXPECT_EQ(date.value_or(QDate()), c.date);
    }
}

// An answer holding an empty optional means the news was not newer and nothing was fetched. An
// error Expected means a failed request.
class InfoTest : public OnlineTest
{
protected:
    using InfoAnswer = Expected<std::optional<InfoText>>;

    // SetUp only fills the site. Each test starts the server itself so it can choose its faults.
    void SetUp() override
    {
        m_site.put(QStringLiteral("read_info.php.answer"), "Дата: 01.02.2025");
        m_site.put(QStringLiteral("info.txt"), "Новости");
    }
    // The settings file in the working folder keeps lastInfoDate between checks.
    QString iniPath() const { return m_work.file(QStringLiteral("IniFile.db")); }
    void setLastInfo(const QString &date)
    {
        IniFile ini(iniPath());
        settings::lastInfoDate.write(ini, date);
    }
    QString lastInfo()
    {
        IniFile ini(iniPath());
        return settings::lastInfoDate.read(ini);
    }
    // A fresh InfoService with a 2000 ms timeout is made for each check.
    std::optional<InfoAnswer> check()
    {
        InfoService info(m_network, server(2000));
        return waitFor<InfoAnswer>([&](auto done) { info.check(iniPath(), done); });
    }
};

// The stored date 31.12.2017 is older than the served 01.02.2025. The text is therefore fetched,
// saved as info.txt and the new date stored.
TEST_F(InfoTest, ANewerTextIsSavedAndThenRemembered)
{
    setLastInfo(QStringLiteral("31.12.2017"));
    RUVO_START_WEB_SERVER(m_web, m_site.root());
    const auto answer = check();
    ASSERT_TRUE(answer && answer->hasValue()) << answer->outcome().message().toStdString();
    ASSERT_TRUE(answer->value().has_value());
    EXPECT_EQ(answer->value()->date, QDate(2025, 2, 1));
    EXPECT_EQ(answer->value()->text, QStringLiteral("Новости"));
    QFile saved(m_work.file(QStringLiteral("info.txt")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("Новости"));
    EXPECT_EQ(lastInfo(), QStringLiteral("01.02.2025"));
}

// Equal dates must give an empty optional and no info.txt, and the 500 fault on info.txt proves no
// fetch was tried.
TEST_F(InfoTest, TheSameDateFetchesNothing)
{
    setLastInfo(QStringLiteral("01.02.2025"));
    // info.txt would fail: a second request would show as an error.
    RUVO_START_WEB_SERVER(m_web, m_site.root(), {QStringLiteral("info.txt=500")});
    const auto answer = check();
    ASSERT_TRUE(answer && answer->hasValue());
    EXPECT_FALSE(answer->value().has_value());
    EXPECT_FALSE(QFile::exists(m_work.file(QStringLiteral("info.txt"))));
}

TEST_F(InfoTest, AFailedFetchWritesNeitherTheTextNorTheDate)
{
    // The stored date is reset in each pass. A failure of the date script or of any text fetch
    // must leave both the date and info.txt untouched.
    for (const char *fault :
         {"info.txt=500", "info.txt=404", "info.txt=truncate", "read_info.php=500"}) {
        SCOPED_TRACE(fault);
        setLastInfo(QStringLiteral("31.12.2017"));
        RUVO_START_WEB_SERVER(m_web, m_site.root(), {QString::fromLatin1(fault)});
        const auto answer = check();
        ASSERT_TRUE(answer);
        EXPECT_FALSE(answer->hasValue());
        EXPECT_FALSE(QFile::exists(m_work.file(QStringLiteral("info.txt"))));
        EXPECT_EQ(lastInfo(), QStringLiteral("31.12.2017"));
    }
}

} // namespace

// Each pass makes one of the two files slow and cancels 500 ms after starting. The 30 s timeout
// means only the cancel can end it within 5 s.
TEST_F(OnlineTest, ACancelledDownloadEndsAtOnceAndLeavesNothing)
{
    const QByteArray installer(100000, 'x');
    const TestSigningKey key;
    m_site.put(QStringLiteral("update_ruvo_7"), installer);
    m_site.put(QStringLiteral("update_ruvo_7.sig"), key.sign(installer));
    // Cancelled while the signature is awaited, and while the installer is.
    for (const QString &slow :
         {QStringLiteral("update_ruvo_7.sig"), QStringLiteral("update_ruvo_7")}) {
        SCOPED_TRACE(slow.toStdString());
        RUVO_START_WEB_SERVER(m_web, m_site.root(), {slow + QStringLiteral("=slow")}, 60000);
        UpdateService updates(m_network, server(30000));
        updates.setPublicKey(key.publicKey());
        QElapsedTimer clock;
        clock.start();
        const auto answer = waitFor<TextAnswer>([&](auto done) {
            updates.downloadInstaller(kPublished, done);
            // Using &updates as the context object means Qt drops this callback if the service is
            // destroyed first.
            QTimer::singleShot(500, &updates, [&updates] { updates.cancelDownload(); });
        });
        ASSERT_TRUE(answer);
        // A cancel must be reported as cancelled, not as a failure, and leave the folder empty.
        EXPECT_TRUE(answer->outcome().isCancelled()) << answer->outcome().message().toStdString();
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_TRUE(workFiles().isEmpty());
    }
}

// The installer goes to disk as it arrives, within its announced size (at
// most the ceiling) and the deadline; a cancel, a limit or the deadline
// leaves nothing of it behind.
TEST_F(OnlineTest, TheInstallerIsStreamedToDiskWithinItsLimits)
{
    const TestSigningKey key;
    m_site.put(QStringLiteral("update_ruvo_7"), QByteArray(1000, 'x'));
    m_site.put(QStringLiteral("update_ruvo_7.sig"), key.sign(QByteArray(1000, 'x')));
    // The download streams into kPackage with ".part" appended, and this path is what is watched
    // for growth.
    const QString part = m_work.file(kPackage + QStringLiteral(".part"));
    const struct
    {
        const char *fault;
        qint64 ceiling;
        int deadlineMs;
        const char *reason; // empty: cancelled by the user while it trickles
    } cases[] = {
        {"huge", 10 * 1024 * 1024, 60000, "больше допустимых 10 МБ"},
        {"huge-unannounced", 10 * 1024 * 1024, 60000, "больше допустимых 10 МБ"},
        {"drip", 10 * 1024 * 1024, 4000, "не ответил полностью за 4 с"},
        {"drip", 10 * 1024 * 1024, 60000, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.fault) + " " + c.reason);
        RUVO_START_WEB_SERVER(m_web, m_site.root(),
                              {QStringLiteral("update_ruvo_7=") + QLatin1String(c.fault)});
        UpdateService updates(m_network, server(30000));
        updates.setPublicKey(key.publicKey());
        // These limits replace the service's own installer ceiling and deadline for this download.
        updates.setInstallerLimits(c.ceiling, c.deadlineMs);
        qint64 largestPart = 0;
        // Every 100 ms the .part size is sampled and the largest kept, which proves bytes reached
        // disk before the body ended.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout,
                         [&] { largestPart = qMax(largestPart, QFileInfo(part).size()); });
        watch.start(100);
        const bool cancel = QByteArray(c.reason).isEmpty();
        QElapsedTimer clock;
        clock.start();
        const auto answer = waitFor<TextAnswer>(
            [&](auto done) {
                updates.downloadInstaller(kPublished, done);
                if (cancel) {
                    // Stopped once the first bytes are on disk.
                    auto *poll = new QTimer(&updates);
                    QObject::connect(poll, &QTimer::timeout, &updates,
                                     [&updates, &largestPart, poll] {
                                         if (largestPart > 0) {
                                             poll->stop();
                                             updates.cancelDownload();
                                         }
                                     });
                    poll->start(100);
                }
            },
            40000);
        ASSERT_TRUE(answer);
        ASSERT_FALSE(answer->hasValue());
        if (cancel) {
            EXPECT_TRUE(answer->outcome().isCancelled())
                << answer->outcome().message().toStdString();
            EXPECT_GT(largestPart, 0) << "nothing reached the disk while the body came";
        } else {
            EXPECT_TRUE(answer->outcome().message().contains(QString::fromUtf8(c.reason)))
                << answer->outcome().message().toStdString();
        }
        // Every case must end well before the 40 s wait. Afterwards no file, the .part included,
        // may remain.
        EXPECT_LT(clock.elapsed(), 30000);
        EXPECT_TRUE(workFiles().isEmpty()) << workFiles().join(QLatin1Char(' ')).toStdString();
    }
}

// fileName trims the version and allows "~". It refuses empty text, path pieces, words that are
// not versions and inner spaces by returning an empty name. versionOf accepts only an exact
// package name, not a .part file or another prefix.
TEST(UpdatePackages, NamesFollowTheVersion)
{
    EXPECT_EQ(UpdatePackages::fileName(QStringLiteral(" 7.1.0.0\n")),
              QStringLiteral("ruvo-smeta_7.1.0.0_amd64.deb"));
    EXPECT_EQ(UpdatePackages::fileName(QStringLiteral("7.2~rc1")),
              QStringLiteral("ruvo-smeta_7.2~rc1_amd64.deb"));
    for (const char *bad : {"", "../7.1", "7.1/../../x", "latest", "7.1 x"})
        EXPECT_TRUE(UpdatePackages::fileName(QString::fromLatin1(bad)).isEmpty()) << bad;
    EXPECT_EQ(UpdatePackages::versionOf(QStringLiteral("ruvo-smeta_7.1.0.0_amd64.deb")),
              QStringLiteral("7.1.0.0"));
    EXPECT_TRUE(
        UpdatePackages::versionOf(QStringLiteral("ruvo-smeta_7.1.0.0_amd64.deb.part")).isEmpty());
    EXPECT_TRUE(UpdatePackages::versionOf(QStringLiteral("other_7.1_amd64.deb")).isEmpty());
}

// The previous version is the kept package of "OldVer"; it stays through the
// tidying at start, with the running version's and a download not yet
// installed, while leftovers and older packages go.
TEST(UpdatePackages, ThePreviousPackageIsKeptAndFound)
{
    TempFolder work;
    // put writes a small file and backdates its modification time by ageSeconds, giving the
    // packages a known age order.
    const auto put = [&](const QString &name, int ageSeconds) {
        QFile f(work.file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("deb");
        f.flush();
        f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                      QFileDevice::FileModificationTime);
    };
    put(QStringLiteral("ruvo-smeta_7.0.0.0_amd64.deb"), 3000); // older than the previous one
    put(QStringLiteral("ruvo-smeta_7.1.0.0_amd64.deb"), 2000); // the previous version
    put(QStringLiteral("ruvo-smeta_7.2.0.0_amd64.deb"), 1000); // running
    put(QStringLiteral("ruvo-smeta_7.3.0.0_amd64.deb"), 10); // downloaded, not installed
    put(QStringLiteral("ruvo-smeta_7.4.0.0_amd64.deb.part"), 5);
    put(QStringLiteral("update_ruvo_7"), 5);
    put(QStringLiteral("notes.txt"), 5);

    EXPECT_FALSE(UpdatePackages::previous(work.path(), QString(), QStringLiteral("7.2.0.0")));
    EXPECT_FALSE(UpdatePackages::previous(work.path(), QStringLiteral("7.2.0.0"),
                                          QStringLiteral("7.2.0.0")));
    EXPECT_FALSE(UpdatePackages::previous(work.path(), QStringLiteral("6.9.0.0"),
                                          QStringLiteral("7.2.0.0")));
    EXPECT_EQ(
        UpdatePackages::previous(work.path(), QStringLiteral("7.1.0.0"), QStringLiteral("7.2.0.0"))
            .value_or(QString()),
        QFileInfo(work.file(QStringLiteral("ruvo-smeta_7.1.0.0_amd64.deb"))).absoluteFilePath());

    EXPECT_TRUE(
        UpdatePackages::tidy(work.path(), QStringLiteral("7.2.0.0"), QStringLiteral("7.1.0.0"))
            .isEmpty());
    EXPECT_EQ(
        QDir(work.path()).entryList(QDir::Files, QDir::Name),
        (QStringList {QStringLiteral("notes.txt"), QStringLiteral("ruvo-smeta_7.1.0.0_amd64.deb"),
                      QStringLiteral("ruvo-smeta_7.2.0.0_amd64.deb"),
                      QStringLiteral("ruvo-smeta_7.3.0.0_amd64.deb")}));
}

TEST(PackageInstaller, APackageGoesToTheSystemsInstallerThroughTheLauncher)
{
    TempFolder work;
    const QString package = work.file(QStringLiteral("ruvo-smeta_7.1.0.0_amd64.deb"));
    QList<PackageInstaller::Command> started;
    bool starts = true;
    // The launcher is replaced so nothing is really started. Each command is recorded, and the
    // lambda returns starts to act as a start that succeeded or failed.
    PackageInstaller::setLauncher([&](const PackageInstaller::Command &c) {
        started << c;
        return starts;
    });
    // Reset restores the real launcher when the test leaves, including through an early ASSERT or
    // GTEST_SKIP.
    struct Reset
    {
        ~Reset() { PackageInstaller::resetLauncher(); }
    } reset;

    // Not downloaded: nothing is started.
    EXPECT_TRUE(PackageInstaller::install(package).isFailed());
    EXPECT_TRUE(started.isEmpty());

    {
        QFile f(package);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("deb");
    }
    // commandFor picks pkexec with apt-get or xdg-open, and gives an empty program when neither
    // exists, which skips the rest.
    const PackageInstaller::Command command = PackageInstaller::commandFor(package);
    if (command.program.isEmpty())
        GTEST_SKIP() << "neither pkexec with apt-get nor xdg-open is installed";
    // The file by its absolute path: apt takes a bare name for a package to
    // look up, not a file.
    EXPECT_EQ(command.arguments.last(), QFileInfo(package).absoluteFilePath());
    EXPECT_TRUE(command.arguments.last().startsWith(QLatin1Char('/')));
    // The apt form must pass --allow-downgrades so that an older package, such as the kept
    // previous one, can be installed.
    if (command.program.endsWith(QStringLiteral("pkexec"))) {
        EXPECT_TRUE(command.arguments.contains(QStringLiteral("--allow-downgrades")));
    }
    // install must start exactly the command commandFor built, once.
    EXPECT_TRUE(PackageInstaller::install(package).succeeded());
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started.first(), command);

    // A launcher that reports no start must make install fail with a message.
    starts = false;
    const Outcome failed = PackageInstaller::install(package);
    EXPECT_TRUE(failed.isFailed());
    EXPECT_FALSE(failed.message().isEmpty());
}
