#include "ui/common/Application.h"
#include "office/Error.h"
#include "ui/UiTestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using namespace ruvo;

namespace {

// Qt's own frames between the handler and Application::notify have no
// unwinding clean-ups: an exception thrown through them leaves the event
// copy and guarded-pointer counts they held behind. That is Qt's, and the
// leak checker cannot tell it apart by stack (Qt has no frame pointers), so
// it is kept out of the count only around the clicks that throw.
struct QtUnwindingLeaks
{
#if defined(__SANITIZE_ADDRESS__)
    QtUnwindingLeaks()
    {
        __lsan_disable();
    }
    ~QtUnwindingLeaks()
    {
        __lsan_enable();
    }
#endif
};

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
        [[maybe_unused]] const QtUnwindingLeaks qtLeaks;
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
