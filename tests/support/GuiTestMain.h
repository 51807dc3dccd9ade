#pragma once

#include "support/TestEnvironment.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

namespace TestEnvironment {
// The widget as it paints itself, one pixel per device-independent pixel at any scale factor, so
// that a test reads its pixels where it places them.
inline QImage paintedImage(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    widget->render(&image);
    return image;
}
} // namespace TestEnvironment

// The main of a test program that drives real windows (offscreen).
#define DORVAN_GUI_TEST_MAIN(TestClass)                                                                                \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        TestEnvironment::setUp();                                                                                      \
        TestEnvironment::useOffscreenPlatform();                                                                       \
        QApplication app(argc, argv);                                                                                  \
        TestClass tc;                                                                                                  \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
