/*
 * Runs the UI tests under Google Test inside a ruvo::Application with core resources loaded, on
 * the offscreen Qt platform unless one is already set.
 */
#include "core/common/CoreResources.h"

#include "ui/common/Application.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    ruvo::Application app(argc, argv); // as the program: failures in handlers become messages
    ruvo::initCoreResources();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
