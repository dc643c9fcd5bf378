#include "office/Error.h"
#include "ui/UiTestSupport.h"
#include "ui/common/Application.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <stdexcept>

using namespace ruvo;

namespace {

// A click as the window system delivers it: through the application's event
// dispatch, not a direct call of the handler.
void clickThroughEvents(QPushButton &button)
{
    const QPointF at(button.width() / 2.0, button.height() / 2.0);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, button.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&button, &event);
    }
}

TEST(Application, FailureInAHandlerIsShownAndTheProgramGoesOn)
{
    ASSERT_TRUE(qobject_cast<Application *>(QCoreApplication::instance()));
    const struct
    {
        std::function<void()> fail;
        QString shown;
    } cases[] = {
        {[] {
             throw Error(ErrorCode::Storage,
                         QStringLiteral("Не удалось записать файл IniFile.db: database is locked"));
         },
         QStringLiteral("Не удалось записать файл IniFile.db: database is locked")},
        {[] { throw std::runtime_error("vector::at"); },
         QStringLiteral("Внутренняя ошибка программы: vector::at")},
    };
    for (const auto &c : cases) {
        test::RecordingPrompts prompts;
        QPushButton button(QStringLiteral("Проверил"));
        button.resize(120, 30);
        button.show();
        int clicks = 0;
        QObject::connect(&button, &QPushButton::clicked, [&] {
            ++clicks;
            c.fail();
        });
        clickThroughEvents(button);
        EXPECT_EQ(clicks, 1);
        EXPECT_EQ(prompts.texts(test::RecordingPrompts::Kind::Error), QStringList {c.shown});
        // The window still works after the failure.
        clickThroughEvents(button);
        EXPECT_EQ(clicks, 2);
    }
}

} // namespace
