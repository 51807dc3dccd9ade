/*
 * Checks that DpiScaled converts a size laid out at 96 dots per inch to the resolution of a
 * widget's screen. It starts the offscreen platform with three screens of 96, 72 and 144 logical
 * dpi and puts a widget on each. main writes the screen list to a temporary file and sets the
 * environment before QApplication is built, because the platform reads both while the application
 * is constructed.
 */
#include "foundation/windows/DpiScaled.h"

#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTest>
#include <QWidget>

// Pixel sizes laid out at 96 dots per inch, on screens of lower and higher logical resolution
// where the desktop enlarges its fonts without scaling the windows (an X server's font
// resolution, Xft.dpi).
class TestDpiScaled : public QObject
{
    Q_OBJECT

private slots:
    void followsTheWidgetsScreen_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<int>("scaled");
        QTest::newRow("96 dpi") << 0 << 100 << 100;
        // Screen B's 72 dpi would give 75 pixels, but the expected 100 shows that a lower
        // resolution does not shrink the designed size.
        QTest::newRow("below 96 dpi keeps the designed size") << 1 << 100 << 100;
        QTest::newRow("144 dpi") << 2 << 100 << 150;
        // 7 × 144 / 96 = 10.5, and the expected result is 10.
        QTest::newRow("144 dpi, odd size") << 2 << 7 << 10;
    }
    void followsTheWidgetsScreen()
    {
        QFETCH(int, screen);
        QFETCH(int, pixels);
        QFETCH(int, scaled);
        const QList<QScreen*> screens = QGuiApplication::screens();
        // Three screens prove that the configuration file was read; otherwise the index into
        // screens would be out of range.
        QCOMPARE(screens.size(), 3);
        QWidget w;
        w.setScreen(screens[screen]);
        QCOMPARE(DpiScaled(pixels, &w), scaled);
    }

    // Without a widget, the primary screen's resolution counts.
    void withoutAWidget() { QCOMPARE(DpiScaled(100), 100); }
};

int main(int argc, char** argv)
{
    TestEnvironment::setUp();
    const QString config = QDir::temp().filePath(QStringLiteral("dorvan-dpiscaled-screens.json"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    f.write(R"({"screens": [
        {"name": "A", "x": 0, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "B", "x": 800, "y": 0, "width": 800, "height": 600, "logicalDpi": 72, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "C", "x": 1600, "y": 0, "width": 800, "height": 600, "logicalDpi": 144, "logicalBaseDpi": 96, "dpr": 1}
    ]})");
    f.close();
    // With Qt's high-DPI scaling off, windows are not scaled, and the screens keep the logical dpi
    // given in the file.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.toUtf8());
    QApplication app(argc, argv);
    TestDpiScaled tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_dpiscaled.moc"
