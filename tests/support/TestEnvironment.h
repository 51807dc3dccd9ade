#pragma once

#include <QCoreApplication>
#include <QString>
#include <QTest>

#include <functional>

// Points HOME, the XDG folders and TMPDIR into a fresh temporary folder for the life of one
// test program, so that no test touches the real home, desktop or settings.
namespace TestEnvironment {
void setUp();
// The temporary folder that stands in for the user's home.
QString home();
// The Windows form of a host path, through the drive table ("C:" is "/").
QString win(const QString& hostPath);
// A file's bytes, or "<missing>" when it cannot be read.
QByteArray readFile(const QString& hostPath);
// Writes a file, with its folders; a failure fails the calling test.
void writeFile(const QString& hostPath, const QByteArray& bytes);
// Points the program's settings at an empty "Dorvan7.ini" in the home and opens it.
void openEmptySettings();
// Chooses Qt's offscreen platform for a test that drives windows. Its screen is 800 x 800 device
// pixels; under a scale factor (QT_SCALE_FACTOR) it gets that many device-independent pixels
// instead, so that the windows have the same room at every scale. A platform given on the
// command line still wins.
void useOffscreenPlatform();
// What `action` writes on standard error.
QString capturedStandardError(const std::function<void()>& action);
} // namespace TestEnvironment

#define DORVAN_TEST_MAIN(TestClass)                                                                                    \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        TestEnvironment::setUp();                                                                                      \
        QCoreApplication app(argc, argv);                                                                              \
        TestClass tc;                                                                                                  \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
