/*
 * Checks the interface helpers: cutting a text down to a count with dots in the middle, the
 * continue-mode texts, min and max, fitting a rectangle into an area and clamping to a 16-bit
 * window position. Data-driven slots pair each input with its expected result.
 * abridgeWithLogSetting changes the global Parameters and leaves it changed.
 */
#include "foundation/InterfaceHelpers.h"
#include "foundation/Parameters.h"
#include "support/TestEnvironment.h"

#include <cmath>

class TestInterfaceHelpers : public QObject
{
    Q_OBJECT
private slots:
    void abridge_data();
    void abridge();
    void abridgeWithLogSetting();
    void continueTexts();
    void minMax();
    void fitIntoArea_data();
    void fitIntoArea();
    void clampToWindowPos();
};

void TestInterfaceHelpers::abridge_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Ten units are three from the head, three dots and four from the tail; with 11 the tail takes
    // the extra unit.
    QTest::newRow("20 to 10 keeps 3 and 4") << 10 << "abcdefghijklmnopqrst"
                                            << "abc...qrst";
    QTest::newRow("fits") << 10 << "abcdefghij"
                          << "abcdefghij";
    QTest::newRow("one too long") << 10 << "abcdefghijk"
                                  << "abc...hijk";
    QTest::newRow("odd count") << 11 << "abcdefghijklmnopqrst"
                               << "abc...pqrst";
    // Four is the least that holds the dots: no head and a one-unit tail. Below that, and at zero,
    // the text stays as it is.
    QTest::newRow("smallest that holds the dots") << 4 << "abcdefgh"
                                                  << "...h";
    QTest::newRow("too small for the dots") << 3 << "abcdefgh"
                                            << "abcdefgh";
    QTest::newRow("zero: not abridged") << 0 << "abcdefgh"
                                        << "abcdefgh";
    // U+1F600 is two UTF-16 units; a cut never keeps half of one.
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");
    // A three-unit head would end inside the pair, so the head drops to "ab" and the result has
    // nine units.
    QTest::newRow("pair at the end of the head")
        << 10 << QString(QStringLiteral("ab") + face + QString(17, u'x')) << QString(QStringLiteral("ab...xxxx"));
    QTest::newRow("pair at the start of the tail")
        << 10 << QString(QString(16, u'x') + face + QStringLiteral("abc")) << QString(QStringLiteral("xxx...abc"));
    // Eleven units give a head of one pair (half of the second dropped) and a tail of two pairs,
    // nine units in all.
    QTest::newRow("astral characters only")
        << 11 << QString(face.repeated(20)) << QString(face + QStringLiteral("...") + face + face);
}

void TestInterfaceHelpers::abridge()
{
    QFETCH(int, count);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    Abridge(count, text);
    QCOMPARE(text, expected);
    // Only checked when the expected text fits; rows too small for the dots stay longer than
    // count.
    if (expected.size() <= count)
        QVERIFY(text.size() <= count);
}

void TestInterfaceHelpers::abridgeWithLogSetting()
{
    // The count comes from the global log setting, which is not restored afterwards.
    Parameters.Log.lAbridge = 10;
    QString s = QStringLiteral("abcdefghijklmnopqrst");
    Abridge(s);
    QCOMPARE(s, QStringLiteral("abc...qrst"));
}

void TestInterfaceHelpers::continueTexts()
{
    QCOMPARE(GetContinueText(cmAlways), QStringLiteral("Always continue"));
    QCOMPARE(GetContinueText(cmSuccess), QStringLiteral("Continue on success"));
    QCOMPARE(GetContinueText(cmFailure), QStringLiteral("Continue on failure"));
    // Values outside the three modes give an empty string.
    QCOMPARE(GetContinueText(3), QString());
    QCOMPARE(GetContinueText(-1), QString());
}

void TestInterfaceHelpers::minMax()
{
    QCOMPARE(imin(-3, 2), -3);
    QCOMPARE(imax(-3, 2), 2);
    QCOMPARE(dmax(1.5, -2.0), 1.5);
    // On equality the second: visible with signed zeros.
    QVERIFY(std::signbit(dmax(0.0, -0.0)));
}

void TestInterfaceHelpers::fitIntoArea_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("inside stays") << QRect(10, 10, 100, 100) << QRect(10, 10, 100, 100);
    // The right edge at 1100 exceeds 1024, so x moves to 924; the bottom at 800 exceeds 768, so y
    // moves to 668; the size is kept.
    QTest::newRow("off the right and bottom") << QRect(1000, 700, 100, 100) << QRect(924, 668, 100, 100);
    QTest::newRow("off the left and top") << QRect(-50, -20, 100, 100) << QRect(0, 0, 100, 100);
    // A window larger than the area is cut to the area's size and placed at its origin.
    QTest::newRow("larger than the area") << QRect(-5, 3, 2000, 900) << QRect(0, 0, 1024, 768);
}

void TestInterfaceHelpers::fitIntoArea()
{
    QFETCH(QRect, window);
    QFETCH(QRect, expected);
    QCOMPARE(FitRectIntoArea(window, QRect(0, 0, 1024, 768)), expected);
}

void TestInterfaceHelpers::clampToWindowPos()
{
    QCOMPARE(ClampToWindowPos(100), qint16(100));
    // Out-of-range values saturate at the 16-bit limits instead of wrapping.
    QCOMPARE(ClampToWindowPos(40000), qint16(32767));
    QCOMPARE(ClampToWindowPos(-40000), qint16(-32768));
}

DORVAN_TEST_MAIN(TestInterfaceHelpers)
#include "tst_interfacehelpers.moc"
