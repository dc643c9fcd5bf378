#include "core/online/OnlineTestSupport.h"

#include "Version.h"
#include "core/data/IniFile.h"
#include "core/data/SettingsKeys.h"
#include "core/online/InfoService.h"
#include "core/online/UpdateService.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>

using namespace ruvo;
using namespace ruvo::test;

namespace {

using TextAnswer = Expected<QString>;

class OnlineTest : public ::testing::Test
{
protected:
    OnlineServer server(int timeoutMs = 5000) const
    {
        return OnlineServer {m_web.baseUrl(), m_work.path(), timeoutMs};
    }
    QStringList workFiles() const
    {
        return QDir(m_work.path()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    }

    QNetworkAccessManager m_network;
    TestSite m_site;
    TempFolder m_work;
    TestWebServer m_web;
};

TEST(UpdateOffer, AnyOtherPublishedVersionIsOfferedAfterTrimming)
{
    const QString running = QStringLiteral(RUVO_VERSION);
    EXPECT_FALSE(UpdateService::offers(QStringLiteral(" ") + running + QStringLiteral("\r\n"), running));
    EXPECT_FALSE(UpdateService::offers(QStringLiteral("  \n"), running));
    EXPECT_TRUE(UpdateService::offers(QStringLiteral("7.1.0.0\n"), running));
    EXPECT_TRUE(UpdateService::offers(QStringLiteral("6.9.0.0"), running));
}

TEST_F(OnlineTest, VersionCheckGivesThePublishedVersionTrimmed)
{
    m_site.put(QStringLiteral("version_info.php.answer"), "  7.1.0.0\r\n");
    RUVO_START_WEB_SERVER(m_web, m_site.root());
    UpdateService updates(m_network, server());
    const auto answer = waitFor<TextAnswer>([&](auto done) { updates.checkVersion(done); });
    ASSERT_TRUE(answer && answer->hasValue()) << answer->outcome().message().toStdString();
    EXPECT_EQ(answer->value(), QStringLiteral("7.1.0.0"));
}

TEST_F(OnlineTest, VersionCheckErrorPagesAreFailuresNotVersions)
{
    m_site.put(QStringLiteral("version_info.php.answer"), "7.1.0.0");
    for (const char *fault : {"404", "500"}) {
        SCOPED_TRACE(fault);
        RUVO_START_WEB_SERVER(m_web, m_site.root(), {QStringLiteral("version_info.php=") + QLatin1String(fault)});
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
        OnlineServer s = server(2000);
        s.textDeadlineMs = 3000;
        UpdateService updates(m_network, s);
        QElapsedTimer clock;
        clock.start();
        const auto answer
            = waitFor<TextAnswer>([&](auto done) { updates.checkVersion(done); }, 30000);
        ASSERT_TRUE(answer) << "no answer in 30 s";
        ASSERT_FALSE(answer->hasValue()) << answer->value().left(80).toStdString();
        EXPECT_TRUE(answer->outcome().message().contains(QString::fromUtf8(c.reason)))
            << answer->outcome().message().toStdString();
        EXPECT_LT(clock.elapsed(), 10000);
    }
}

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
        EXPECT_LT(clock.elapsed(), 4000);
    }
    // Down: nothing listens on the port any more.
    m_web.stop();
    UpdateService updates(m_network, server(1000));
    QElapsedTimer clock;
    clock.start();
    const auto answer = waitFor<TextAnswer>([&](auto done) { updates.checkVersion(done); });
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->outcome().isFailed());
    EXPECT_FALSE(answer->outcome().message().isEmpty());
    EXPECT_LT(clock.elapsed(), 4000);
}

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
    QByteArray installer(200000, '\0');
    for (int i = 0; i < installer.size(); ++i)
        installer[i] = char(i * 7 + i / 251);
    const TestSigningKey key;
    const TestSigningKey otherKey;
    struct Case
    {
        const char *name;
        QStringList faults;
        QByteArray signature;
        bool saved;
    };
    const QList<Case> cases {
        {"whole and signed", {}, key.sign(installer), true},
        {"cut short", {QStringLiteral("update_ruvo_7=truncate")}, key.sign(installer), false},
        {"wrong length", {QStringLiteral("update_ruvo_7=wrong-length")}, key.sign(installer), false},
        {"missing", {QStringLiteral("update_ruvo_7=404")}, key.sign(installer), false},
        {"error page", {QStringLiteral("update_ruvo_7=500")}, key.sign(installer), false},
        {"no signature", {QStringLiteral("update_ruvo_7.sig=404")}, key.sign(installer), false},
        {"signed by another key", {}, otherKey.sign(installer), false},
        {"signature of other data", {}, key.sign(installer.left(1000)), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(m_work.file(QStringLiteral("update_ruvo_7")));
        m_site.put(QStringLiteral("update_ruvo_7"), installer);
        m_site.put(QStringLiteral("update_ruvo_7.sig"), c.signature);
        RUVO_START_WEB_SERVER(m_web, m_site.root(), c.faults);
        UpdateService updates(m_network, server(2000));
        updates.setPublicKey(key.publicKey());
        const QStringList before = workFiles();
        const auto answer = waitFor<TextAnswer>([&](auto done) { updates.downloadInstaller(done); });
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->hasValue(), c.saved) << answer->outcome().message().toStdString();
        if (!c.saved) {
            EXPECT_FALSE(answer->outcome().message().isEmpty());
            EXPECT_EQ(workFiles(), before);
            continue;
        }
        EXPECT_EQ(answer->value(), m_work.file(QStringLiteral("update_ruvo_7")));
        EXPECT_TRUE(QFileInfo(answer->value()).isAbsolute());
        QFile saved(answer->value());
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), installer);
        // The closing starts an executable installer; a download never is one.
        EXPECT_FALSE(QFileInfo(answer->value()).isExecutable());
    }
}

TEST_F(OnlineTest, TheReleaseKeyRefusesAnInstallerSignedByAnyOther)
{
    const QByteArray installer("#!/bin/sh\necho hello\n");
    const TestSigningKey key;
    m_site.put(QStringLiteral("update_ruvo_7"), installer);
    m_site.put(QStringLiteral("update_ruvo_7.sig"), key.sign(installer));
    RUVO_START_WEB_SERVER(m_web, m_site.root());
    UpdateService updates(m_network, server());
    const auto answer = waitFor<TextAnswer>([&](auto done) { updates.downloadInstaller(done); });
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->hasValue());
    EXPECT_TRUE(workFiles().isEmpty());
}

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

class InfoTest : public OnlineTest
{
protected:
    using InfoAnswer = Expected<std::optional<InfoText>>;

    void SetUp() override
    {
        m_site.put(QStringLiteral("read_info.php.answer"), "Дата: 01.02.2025");
        m_site.put(QStringLiteral("info.txt"), "Новости");
    }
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
    std::optional<InfoAnswer> check()
    {
        InfoService info(m_network, server(2000));
        return waitFor<InfoAnswer>([&](auto done) { info.check(iniPath(), done); });
    }
};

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
    for (const char *fault : {"info.txt=500", "info.txt=404", "info.txt=truncate", "read_info.php=500"}) {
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

TEST_F(OnlineTest, ACancelledDownloadEndsAtOnceAndLeavesNothing)
{
    const QByteArray installer(100000, 'x');
    const TestSigningKey key;
    m_site.put(QStringLiteral("update_ruvo_7"), installer);
    m_site.put(QStringLiteral("update_ruvo_7.sig"), key.sign(installer));
    // Cancelled while the signature is awaited, and while the installer is.
    for (const QString &slow : {QStringLiteral("update_ruvo_7.sig"), QStringLiteral("update_ruvo_7")}) {
        SCOPED_TRACE(slow.toStdString());
        RUVO_START_WEB_SERVER(m_web, m_site.root(), {slow + QStringLiteral("=slow")}, 60000);
        UpdateService updates(m_network, server(30000));
        updates.setPublicKey(key.publicKey());
        QElapsedTimer clock;
        clock.start();
        const auto answer = waitFor<TextAnswer>([&](auto done) {
            updates.downloadInstaller(done);
            QTimer::singleShot(500, &updates, [&updates] { updates.cancelDownload(); });
        });
        ASSERT_TRUE(answer);
        EXPECT_TRUE(answer->outcome().isCancelled()) << answer->outcome().message().toStdString();
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_TRUE(workFiles().isEmpty());
    }
}
