/*
 * Runs the name comparison dialog offscreen, one check per test slot. `shown` sets both names, the
 * alignment box and ShowDiff, then shows the dialog, and each test reads what that showing
 * produced. Because nothing else triggers a layout, all inputs are set before `show()`. `black`
 * turns each pair of overlay labels into one comparable string, so a data row only needs the
 * expected black text.
 */
#include "foundation/Parameters.h"
#include "preview/windows/CompareNamesDlg.h"

#include "support/GuiTestMain.h"

#include <QCheckBox>
#include <QLabel>

// The name comparison dialog offscreen: which part of each name shows black (the common
// beginning or end) and which stays red, the counts, and the arrows of names that do not fit.

namespace {

// What shows black over each name: the visible overlay's text.
QString black(const QLabel* a, const QLabel* b)
{
    return a->isVisible() ? a->text() : b->isVisible() ? b->text() : QStringLiteral("<none>");
}

} // namespace

class TestCompareNamesDlg : public QObject
{
    Q_OBJECT

    std::unique_ptr<TCompareNamesDlg> shown(const QString& n1, const QString& n2, bool right, bool showDiff = true)
    {
        auto dlg = std::make_unique<TCompareNamesDlg>();
        dlg->Name1Lbl->setText(n1);
        dlg->Name2Lbl->setText(n2);
        dlg->RightChk->setChecked(right);
        dlg->ShowDiff = showDiff;
        dlg->show();
        return dlg;
    }

private slots:
    // The expected window title in `commonParts` takes the file name "Job.dvp" from this path.
    void initTestCase() { Parameters.ProfileName = QStringLiteral("C:\\p\\Job.dvp"); }

    void commonParts_data()
    {
        QTest::addColumn<QString>("n1");
        QTest::addColumn<QString>("n2");
        QTest::addColumn<bool>("right");
        QTest::addColumn<QString>("black1");
        QTest::addColumn<QString>("black2");
        const QString a = QStringLiteral("\\Projects\\2023\\Report\\");
        const QString b = QStringLiteral("\\Projects\\2024\\Report\\");
        // These names differ only at the digit after "202". The common start is "\Projects\202"
        // (13 characters), and the common end is "\Report\".
        QTest::newRow("left-aligned: the common beginning") << a << b << false << "\\Projects\\202"
                                                            << "\\Projects\\202";
        QTest::newRow("right-aligned: the common end") << a << b << true << "\\Report\\"
                                                       << "\\Report\\";
        QTest::newRow("identical, left") << a << a << false << a << a;
        QTest::newRow("identical, right") << a << a << true << a << a;
        // The shorter name is wholly the common start, so all of "abc" is black over both names.
        QTest::newRow("one begins the other") << "abc"
                                              << "abc & def" << false << "abc"
                                              << "abc";
    }

    void commonParts()
    {
        QFETCH(QString, n1);
        QFETCH(QString, n2);
        QFETCH(bool, right);
        QFETCH(QString, black1);
        QFETCH(QString, black2);
        auto dlg = shown(n1, n2, right);
        QCOMPARE(black(dlg->Name1aLbl, dlg->Name1bLbl), black1);
        QCOMPARE(black(dlg->Name2aLbl, dlg->Name2bLbl), black2);
        // For `a` this is "Characters: 22".
        QCOMPARE(dlg->Count1Lbl->text(), QStringLiteral("Characters: %1").arg(n1.size()));
        QCOMPARE(dlg->Count2Lbl->text(), QStringLiteral("Characters: %1").arg(n2.size()));
        // With ShowDiff on, the source and destination lengths are left blank.
        QVERIFY(dlg->Count3Lbl->text().isEmpty());
        // The overlays lie exactly on their red label.
        QCOMPARE(dlg->Name1aLbl->geometry(), dlg->Name1Lbl->geometry());
        QCOMPARE(dlg->Name2bLbl->geometry(), dlg->Name2Lbl->geometry());
        QCOMPARE(dlg->Name1Lbl->textFormat(), Qt::PlainText); // "&" is a character
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Show/Compare Names - Job.dvp - Dorvan 7"));
    }

    void plainNamesShowPathLengths()
    {
        auto dlg = std::make_unique<TCompareNamesDlg>();
        dlg->Name1Lbl->setText(QStringLiteral("\\a\\"));
        dlg->Name2Lbl->setText(QStringLiteral("x.txt"));
        dlg->ShowDiff = false;
        // `n3` and `n4` are only shown when ShowDiff is off. Like the names, they must be set
        // before `show()`.
        dlg->n3 = 10;
        dlg->n4 = 11;
        dlg->show();
        QCOMPARE(black(dlg->Name1aLbl, dlg->Name1bLbl), QStringLiteral("\\a\\")); // nothing red
        QCOMPARE(black(dlg->Name2aLbl, dlg->Name2bLbl), QStringLiteral("x.txt"));
        QCOMPARE(dlg->Count3Lbl->text(), QStringLiteral("Characters in the source: 10"));
        QCOMPARE(dlg->Count4Lbl->text(), QStringLiteral("Characters in the destination: 11"));
        QCOMPARE(dlg->Count1Lbl->text(), QStringLiteral("Characters: 3"));
    }

    // A name wider than its label shows "<" when right-aligned and ">" when left-aligned; widening
    // the window and switching the font update the arrows; the height never changes.
    void arrowsAndResizing()
    {
        // The name is 26 × 8 = 208 characters, too wide for the label at the dialog's first width,
        // so an arrow must appear.
        const QString longName = QStringLiteral("\\very long directory name\\").repeated(8);
        auto dlg = shown(longName, QStringLiteral("\\short\\"), false);
        QVERIFY(dlg->Arrow1bLbl->isVisible());
        QVERIFY(!dlg->Arrow1aLbl->isVisible());
        QVERIFY(!dlg->Arrow2aLbl->isVisible() && !dlg->Arrow2bLbl->isVisible());
        // Toggling the box after showing must move the arrow without another `show()`.
        dlg->RightChk->setChecked(true);
        QVERIFY(dlg->Arrow1aLbl->isVisible());
        QVERIFY(!dlg->Arrow1bLbl->isVisible());
        const int height = dlg->height();
        // Only the width may change: the extra 100 pixels of height are refused, while 2400 pixels
        // of width let the long name fit.
        dlg->resize(2400, height + 100);
        QCOMPARE(dlg->height(), height);
        // The label keeps 16 pixels on each side; the check at the end confirms the right margin.
        QCOMPARE(dlg->Name1Lbl->width(), dlg->width() - 32);
        QVERIFY(!dlg->Arrow1aLbl->isVisible());
        dlg->resize(800, height);
        QVERIFY(dlg->Arrow1aLbl->isVisible());
        // Unchecking Courier switches the overlays to BaseFontName and must keep the label width.
        dlg->CourierChk->setChecked(false);
        QCOMPARE(dlg->Name2aLbl->font().family(), dlg->BaseFontName);
        QCOMPARE(dlg->Name1Lbl->x() + dlg->Name1Lbl->width() + 16, dlg->width());
    }
};

// The test class is declared in this .cpp file, so its moc output is included here.
DORVAN_GUI_TEST_MAIN(TestCompareNamesDlg)
#include "tst_comparenamesdlg.moc"
