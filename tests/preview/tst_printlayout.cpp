#include "platform/IniFile.h"
#include "preview/PageLayout.h"
#include "preview/PrintFormat.h"

#include "support/TestEnvironment.h"

// The print settings in the settings file, the printer's page geometry with the margin ranges
// and the usable area, and the vertical page layout with its page breaking.

namespace {

// A4 at 600 pixels per inch with unprintable borders of 100 (left), 120 (top), 80 (right) and
// 150 (bottom) pixels.
cPrinterPage a4()
{
    return cPrinterPage::From(4961, 7016, 100, 120, 4961 - 180, 7016 - 270, 600, 600);
}

} // namespace

class TestPrintLayout : public QObject
{
    Q_OBJECT

private slots:
    // Every key reads back as written; absent keys give the defaults (margins in the unit of
    // the measuring system); the pen width is always written as 5.
    void settingsRoundTrip()
    {
        const QString path = TestEnvironment::home() + QStringLiteral("/print.ini");
        QFile::remove(path);
        IniFile ini(TestEnvironment::win(path));

        cPrintFormat f;
        f.Read(&ini, true);
        QCOMPARE(f.TopMargin, 25);
        QCOMPARE(f.HeaderFont, (cFontSpec{QStringLiteral("Arial"), 12, true, false}));
        QCOMPARE(f.DataFont, (cFontSpec{QStringLiteral("Arial"), 10, false, false}));
        QVERIFY(f.DividingLine && f.InColor && !f.Selection);
        QCOMPARE(f.BlockShade2, 90);
        QCOMPARE(f.PenWidth, 3);
        f.Read(&ini, false);
        QCOMPARE(f.BottomMargin, 100);
        f.Read(nullptr, true);
        QCOMPARE(f.LeftMargin, 25);

        cPrintFormat w(true);
        w.PrinterName = QStringLiteral("Office Laser");
        w.Orientation = 1;
        w.HeaderFont = {QStringLiteral("DejaVu Serif"), 14, false, true};
        w.DataFont = {QStringLiteral("DejaVu Sans"), 8, true, true};
        w.Selection = true;
        w.DividingLine = false;
        w.InColor = false;
        w.Copies = 3;
        w.BlockShade1 = 48;
        w.BlockShade2 = 50;
        w.TopMargin = 11;
        w.LeftMargin = 12;
        w.RightMargin = 13;
        w.BottomMargin = 14;
        w.Spacing = 2;
        w.Remark = QStringLiteral("Quarterly = backup; [check]");
        QCOMPARE(w.Write(&ini), 0u);
        QCOMPARE(ini.readSection(QStringLiteral("Print Format")).first(), QStringLiteral("PrinterName"));
        QCOMPARE(ini.readSection(QStringLiteral("Print Format")).last(), QStringLiteral("PenWidth"));

        cPrintFormat r;
        r.Read(&ini, true);
        QCOMPARE(r.PrinterName, w.PrinterName);
        QCOMPARE(r.Orientation, 1);
        QCOMPARE(r.HeaderFont, w.HeaderFont);
        QCOMPARE(r.DataFont, w.DataFont);
        QVERIFY(r.Selection && !r.DividingLine && !r.InColor);
        QCOMPARE(r.Copies, 3);
        QCOMPARE(r.BlockShade1, 48);
        QCOMPARE(r.BlockShade2, 50);
        QCOMPARE((QList<qint32>{r.TopMargin, r.LeftMargin, r.RightMargin, r.BottomMargin, r.Spacing}),
                 (QList<qint32>{11, 12, 13, 14, 2}));
        QCOMPARE(r.Remark, w.Remark);
        QCOMPARE(r.PenWidth, 5);
    }

    // The borders and the printable area from the printer's figures; the margin ranges in both
    // units; margins outside them are clamped, the spacing is not.
    void rangesAndClamping()
    {
        const cPrinterPage p = a4();
        QCOMPARE(p.MarginsRel, (cEdges{100, 120, 80, 150}));
        QCOMPARE(p.MarginsAbs, (cEdges{100, 120, 4881, 6866}));

        const cMarginRanges mm = MarginRanges(p, true);
        QCOMPARE(mm.Top.Min, 5);    // 120 px = 5.08 mm
        QCOMPARE(mm.Bottom.Min, 6); // 150 px = 6.35 mm
        QCOMPARE(mm.Left.Min, 4);   // 100 px = 4.23 mm
        QCOMPARE(mm.Right.Min, 3);  // 80 px = 3.39 mm
        QCOMPARE(mm.Top.Max, 286);  // 6746 px = 285.6 mm
        QCOMPARE(mm.Left.Max, 202); // 4781 px = 202.4 mm
        QCOMPARE(mm.Spacing.Max, 50);
        const cMarginRanges in = MarginRanges(p, false);
        QCOMPARE(in.Top.Min, 20);
        QCOMPARE(in.Right.Min, 13);
        QCOMPARE(in.Bottom.Max, 1124);
        QCOMPARE(in.Spacing.Max, 200);

        const cUserMargins c = ClampMargins({1, 300, 25, 0, 77}, mm);
        QCOMPARE((QList<qint32>{c.Top, c.Left, c.Right, c.Bottom, c.Spacing}), (QList<qint32>{5, 202, 25, 6, 77}));
        // A printer whose borders leave no room: the minimum wins.
        const cMarginRanges none = MarginRanges(cPrinterPage::From(600, 600, 400, 400, 0, 0, 600, 600), true);
        QCOMPARE(none.Top.Clamp(50), 17);
    }

    // The usable area in page coordinates and in the printer's own coordinates; rounding
    // halves to the even neighbour.
    void usableArea()
    {
        const cPrinterPage p = a4();
        qint32 spacing = 0;
        const cEdges page = UsableArea(p, {25, 20, 10, 30, 2}, true, true, spacing);
        QCOMPARE(page, (cEdges{472, 591, 4961 - 236, 7016 - 709}));
        QCOMPARE(spacing, 47);
        const cEdges printer = UsableArea(p, {25, 20, 10, 30, 2}, true, false, spacing);
        QCOMPARE(printer, (cEdges{372, 471, 4961 - 236 - 100, 7016 - 709 - 120}));
        // 1.00 inch at 600 pixels per inch; 0.01 inch at 50 pixels per inch is 0.5 pixel: 0.
        QCOMPARE(UsableArea(p, {100, 100, 100, 100, 0}, false, true, spacing).Top, 600);
        const cPrinterPage coarse = cPrinterPage::From(425, 550, 0, 0, 425, 550, 50, 50);
        UsableArea(coarse, {0, 0, 0, 0, 1}, false, true, spacing);
        QCOMPARE(spacing, 0);
        UsableArea(coarse, {0, 0, 0, 0, 3}, false, true, spacing);
        QCOMPARE(spacing, 2); // 1.5 rounds to 2
    }

    // Header, drive line and first row positions; page breaking with hand-counted pages.
    void pageBreaking_data()
    {
        QTest::addColumn<int>("spacing");
        QTest::addColumn<bool>("remark");
        QTest::addColumn<QList<int>>("heightsOfRows"); // 0: a row that is not printed
        QTest::addColumn<QList<int>>("breaks");
        // Usable area 100 .. 400, header lines 20, data lines 10: page 1's rows start at
        // 100 + 4 * 20 + 10 = 190 (210 with a remark), later pages' at 100 + 40 + 10 = 150.
        QTest::newRow("one page: the last row ends just above the page end")
            << 0 << false << QList<int>(20, 10) << QList<int>{0};
        QTest::newRow("a row reaching the page end starts page 2")
            << 0 << false << QList<int>(22, 10) << QList<int>{0, 20};
        QTest::newRow("a remark moves page 1's rows down one line")
            << 0 << true << QList<int>(20, 10) << QList<int>{0, 18};
        QTest::newRow("rows not printed take no space")
            << 0 << false << QList<int>{10, 0, 0} + QList<int>(19, 10) << QList<int>{0};
        // Spacing 4: page end 398; page 1 rows from 198, each 10 + 4.
        QTest::newRow("spacing") << 4 << false << QList<int>(16, 10) << QList<int>{0, 14};
        QTest::newRow("first row too high for page 1: page 1 has no row")
            << 0 << false << QList<int>{220, 10} << QList<int>{0, 0};
        QTest::newRow("a row higher than a page stands alone")
            << 0 << false << QList<int>{10, 400, 10} << QList<int>{0, 1, 2};
        QTest::newRow("later pages hold more rows") << 0 << false << QList<int>(44, 10) << QList<int>{0, 20};
        QTest::newRow("later pages hold more rows, one more page")
            << 0 << false << QList<int>(45, 10) << QList<int>{0, 20, 44};
    }
    void pageBreaking()
    {
        QFETCH(int, spacing);
        QFETCH(bool, remark);
        QFETCH(QList<int>, heightsOfRows);
        QFETCH(QList<int>, breaks);
        cPageLayout l;
        l.Real = {50, 100, 500, 400};
        l.Spacing = spacing;
        l.lhHeader = 20;
        l.lhData = 10;
        l.HasRemark = remark;
        QCOMPARE(l.GetPageHeaderPos(), 100);
        QCOMPARE(l.GetDriveInfoPos(1), 100 + (remark ? 5 : 4) * 20 + spacing);
        QCOMPARE(l.GetDriveInfoPos(2), 140 + spacing);
        QCOMPARE(l.GetFirstDataPos(3), 140 + spacing + 10 + spacing);
        QCOMPARE(l.GetPageEndPos(), 400 - spacing / 2);
        const std::vector<qint32> got = l.BreakPages(
            qint32(heightsOfRows.size()), [&](qint32 i) { return heightsOfRows[i] > 0; },
            [&](qint32 i) { return heightsOfRows[i]; });
        QCOMPARE(QList<int>(got.begin(), got.end()), breaks);
    }

    void rowHeights()
    {
        cPageLayout l;
        l.lhData = 13;
        QCOMPARE(l.RowHeight(true, false), 13);
        QCOMPARE(l.RowHeight(false, true), 13);
        QCOMPARE(l.RowHeight(false, false), 26);
    }
};

DORVAN_TEST_MAIN(TestPrintLayout)
#include "tst_printlayout.moc"
