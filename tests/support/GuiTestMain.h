#pragma once

#include "support/TestEnvironment.h"

#include <QApplication>

// The main of a test program that drives real windows (offscreen).
#define DORVAN_GUI_TEST_MAIN(TestClass)                                                                                \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        TestEnvironment::setUp();                                                                                      \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                                       \
        QApplication app(argc, argv);                                                                                  \
        TestClass tc;                                                                                                  \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
