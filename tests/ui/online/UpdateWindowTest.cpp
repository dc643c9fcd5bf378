#include "core/online/OnlineTestSupport.h"
#include "ui/UiTestSupport.h"

#include "core/online/UpdateService.h"
#include "ui/online/UpdateWindow.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>

using namespace ruvo;
using namespace ruvo::test;

namespace {

TEST(UpdateWindow, OnlyAVerifiedDownloadCanBeInstalled)
{
    const QByteArray installer(50000, 'x');
    const TestSigningKey key;
    const TestSigningKey otherKey;
    const struct
    {
        const char *name;
        QByteArray signature;
        bool installable;
    } cases[] = {{"signed", key.sign(installer), true}, {"signed by another", otherKey.sign(installer), false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestSite site;
        TempFolder work;
        TestWebServer web;
        site.put(QStringLiteral("update_ruvo_7"), installer);
        site.put(QStringLiteral("update_ruvo_7.sig"), c.signature);
        RUVO_START_WEB_SERVER(web, site.root());
        RecordingPrompts prompts;
        QNetworkAccessManager network;
        UpdateService updates(network, OnlineServer {web.baseUrl(), work.path(), 3000});
        updates.setPublicKey(key.publicKey());
        UpdateWindow window(updates);
        window.show();
        auto *download = window.findChild<QPushButton *>(QStringLiteral("ButtonOK"));
        auto *install = window.findChild<QPushButton *>(QStringLiteral("ButtonInstall"));
        ASSERT_TRUE(download && install);
        download->click();
        EXPECT_FALSE(download->isEnabled());
        ASSERT_TRUE(waitUntil([&] { return !prompts.messages().isEmpty(); }, 15000));
        EXPECT_EQ(install->isEnabled(), c.installable);
        EXPECT_EQ(download->isEnabled(), !c.installable);
        EXPECT_EQ(QFile::exists(work.file(QStringLiteral("update_ruvo_7"))), c.installable);
        if (c.installable) {
            EXPECT_EQ(prompts.texts(RecordingPrompts::Kind::Inform), QStringList {QStringLiteral("Обновление загружено")});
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

} // namespace
