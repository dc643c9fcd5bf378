#include "core/online/OnlineTestSupport.h"
#include "ui/UiTestSupport.h"

#include "Version.h"
#include "core/online/UpdatePackages.h"
#include "core/online/UpdateService.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsKeys.h"
#include "ui/online/UpdateWindow.h"

#include <QAction>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>

using namespace ruvo;
using namespace ruvo::test;

namespace {

TEST(UpdateWindow, OnlyAVerifiedDownloadCanBeInstalled)
{
    // The installer bytes are arbitrary, and both cases sign the same bytes, so the only
    // difference between the cases is which key made the signature.
    const QByteArray installer(50000, 'x');
    const TestSigningKey key;
    const TestSigningKey otherKey;
    const struct
    {
        const char *name;
        QByteArray signature;
        bool installable;
    } cases[] = {{"signed", key.sign(installer), true},
                 {"signed by another", otherKey.sign(installer), false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh site, work folder and server, so the file count checked below
        // sees only this case's download.
        TestSite site;
        TempFolder work;
        TestWebServer web;
        site.put(QStringLiteral("update_ruvo_7"), installer);
        // The signature is served next to the installer, under the installer's name plus ".sig".
        site.put(QStringLiteral("update_ruvo_7.sig"), c.signature);
        RUVO_START_WEB_SERVER(web, site.root());
        RecordingPrompts prompts;
        QNetworkAccessManager network;
        UpdateService updates(network, OnlineServer {web.baseUrl(), work.path(), 3000});
        // Only the first key is trusted, so the signature made with otherKey must be rejected.
        updates.setPublicKey(key.publicKey());
        UpdateWindow window(updates);
        window.setVersion(QStringLiteral("7.1.0.0"));
        QStringList toInstall;
        // Paths are collected here instead of any installer being run.
        QObject::connect(&window, &UpdateWindow::installRequested,
                         [&](const QString &p) { toInstall << p; });
        window.show();
        auto *download = window.findChild<QPushButton *>(QStringLiteral("ButtonOK"));
        auto *install = window.findChild<QPushButton *>(QStringLiteral("ButtonInstall"));
        ASSERT_TRUE(download && install);
        download->click();
        EXPECT_FALSE(download->isEnabled());
        // Any prompt marks the end of the download, whether it succeeded or failed, and the wait
        // gives up after 15000 ms.
        ASSERT_TRUE(waitUntil([&] { return !prompts.messages().isEmpty(); }, 15000));
        EXPECT_EQ(install->isEnabled(), c.installable);
        // After a failure the download button is enabled again for another try, and install stays
        // off.
        EXPECT_EQ(download->isEnabled(), !c.installable);
        const QString package = work.file(QStringLiteral("ruvo-smeta_7.1.0.0_amd64.deb"));
        EXPECT_EQ(QFile::exists(package), c.installable);
        // A rejected download leaves no file at all in the work folder, not even a partial one.
        EXPECT_EQ(QDir(work.path()).entryList(QDir::Files).size(), c.installable ? 1 : 0);
        if (c.installable) {
            install->click();
            EXPECT_EQ(toInstall, QStringList {package});
            EXPECT_EQ(prompts.texts(RecordingPrompts::Kind::Inform),
                      QStringList {QStringLiteral("Обновление загружено")});
            EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("LabelStatus"))->text(),
                      QStringLiteral("Загружено. Нажмите кнопку \"Установить\""));
        } else {
            const QStringList errors = prompts.texts(RecordingPrompts::Kind::Error);
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors.first().startsWith(QStringLiteral("Ошибка ")));
            EXPECT_TRUE(errors.first().endsWith(QStringLiteral(". Обновление не загружено")));
        }
    }
}

// «Восстановить предыдущую версию» through the window's menu: the package of
// the version that ran before, kept in the working folder, goes to the
// system's installer, and the program closes for it. Nothing is installed:
// the launcher only records.
TEST(RestorePreviousVersion, ThePreviousPackageIsInstalledThroughTheMenu)
{
    // At the end of a successful restore, the ini's oldVersion must read back as this build's
    // version.
    const QString running = QStringLiteral(RUVO_VERSION);
    const QString previousName = QStringLiteral("ruvo-smeta_6.9.0.0_amd64.deb");
    const struct
    {
        const char *name;
        bool packageKept;
        QString warning;
    } cases[] = {
        {"previous package kept", true, QString()},
        {"no previous package", false, QStringLiteral("Старая версия не найдена")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QList<PackageInstaller::Command> started;
        // The replacement launcher records each command and reports success, so nothing is
        // actually installed.
        PackageInstaller::setLauncher([&](const PackageInstaller::Command &command) {
            started << command;
            return true;
        });
        // The destructor puts the default launcher back on every way out of the iteration:
        // continue, skip or a failed ASSERT.
        struct Reset
        {
            ~Reset() { PackageInstaller::resetLauncher(); }
        } reset;
        MainWindowFixture f(QSize(1300, 900), [&](const WorkPaths &paths) {
            IniFile ini(paths.iniFile());
            settings::oldVersion.write(ini, QStringLiteral("6.9.0.0"));
            settings::checkForUpdates.write(ini, false);
            settings::showInfo.write(ini, false);
            if (c.packageKept) {
                QFile deb(paths.file(previousName));
                ASSERT_TRUE(deb.open(QIODevice::WriteOnly));
                // Only the ar archive header that .deb files begin with is written; the file is
                // not a real package.
                deb.write("!<arch>\n");
            }
        });
        // The test is skipped only when a package is kept and this machine has no installer
        // command for it.
        if (PackageInstaller::commandFor(f.paths.file(previousName)).program.isEmpty()
            && c.packageKept)
            GTEST_SKIP() << "neither pkexec with apt-get nor xdg-open is installed";
        QAction *restore = f.window->findChild<QAction *>(QStringLiteral("MReturnOld"));
        ASSERT_TRUE(restore);
        // The confirmation is answered yes before the menu item is triggered.
        f.prompts.answerConfirm(true);

        restore->trigger();
        QApplication::processEvents();

        if (!c.packageKept) {
            EXPECT_EQ(f.prompts.texts(RecordingPrompts::Kind::Warn), QStringList {c.warning});
            EXPECT_TRUE(started.isEmpty());
            EXPECT_TRUE(f.window->isVisible());
            continue;
        }
        // The package stayed through the start, and is what goes to the installer.
        EXPECT_EQ(f.prompts.texts(RecordingPrompts::Kind::Confirm),
                  QStringList {QStringLiteral("Восстановить предыдущую версию?")});
        EXPECT_TRUE(f.prompts.texts(RecordingPrompts::Kind::Warn).isEmpty())
            << f.prompts.messages().join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(started.size(), 1);
        EXPECT_EQ(started.first().arguments.last(),
                  QFileInfo(f.paths.file(previousName)).absoluteFilePath());
        EXPECT_TRUE(QFile::exists(f.paths.file(previousName)));
        // A hidden window means the program has closed to make way for the installer.
        EXPECT_FALSE(f.window->isVisible());
        IniFile ini(f.paths.iniFile());
        EXPECT_EQ(settings::oldVersion.read(ini), running);
    }
}

} // namespace
