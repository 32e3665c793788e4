// Entry of the widget suites: one QApplication on the offscreen platform for all tests.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/application.h"

// Qt and its libraries keep caches alive until exit; leak checks would report them all.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    hexlife::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
