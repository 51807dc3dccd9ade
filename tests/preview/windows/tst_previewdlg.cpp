#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/windows/ReadableColour.h"
#include "preview/windows/PreviewDlg.h"

#include "support/GuiTestMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

QColor ref(quint32 colorRef)
{
    return QColor(int(colorRef & 0xFF), int(colorRef >> 8 & 0xFF), int(colorRef >> 16 & 0xFF));
}

// Whether a band of the sample shows a pixel of exactly `c` (a glyph's inner pixels).
bool bandShows(const QImage& sample, int top, int bottom, const QColor& c)
{
    for (int y = top; y < bottom; ++y)
        for (int x = 1; x < sample.width() - 1; ++x)
            if (sample.pixelColor(x, y) == c)
                return true;
    return false;
}

} // namespace

// The preview settings dialog: a new profile's values, the live sample, what OK writes and
// Cancel keeps, the font.
class TestPreviewDlg : public QObject
{
    Q_OBJECT

    static void newProfile()
    {
        Parameters.InitProfile();
        Parameters.FillDefaultProfile();
        Parameters.FileType = ftProfile;
        Parameters.IsDirty = false;
    }
    static QImage sample(const TPreviewDlg& dlg) { return TestEnvironment::paintedImage(dlg.PaintBox); }

private slots:
    // No real colour or font dialog ever opens: unless a test says otherwise, both are cancelled.
    void init()
    {
        TPreviewDlg::ChooseColor = [](QWidget*, const QColor&) { return QColor(); };
        TPreviewDlg::ChooseFont = [](QWidget*, QFont&) { return false; };
    }

    void newProfileShowsItsDefaults()
    {
        newProfile();
        // The caption follows the application's title, which the main window keeps as its own.
        SetApplicationTitle(QStringLiteral("profile.dvp - Dorvan 7"));
        TPreviewDlg dlg;
        QVERIFY(dlg.OpenRdo->isChecked());
        QVERIFY(dlg.TwoLineRdo->isChecked());
        for (QCheckBox* c : {dlg.DoubleModificationsChk, dlg.SizeDifferencesChk, dlg.DifferentPropertiesChk,
                             dlg.PathTooLongChk, dlg.ForwardChk, dlg.SkipChk, dlg.DeleteChk, dlg.BackwardChk})
            QVERIFY2(!c->isChecked(), qPrintable(c->objectName()));
        const quint32 colors[] = {0xFFFFFF, 0xE8D4D4, 0x008000, 0x008080, 0x0000FF, 0x800000};
        for (int r = 0; r < TPreviewDlg::ColorRowCount; ++r) {
            QVERIFY(dlg.Rows[r].CustomRdo->isChecked());
            QCOMPARE(dlg.PanelColor(TPreviewDlg::ColorRow(r)), ref(colors[r]));
            QCOMPARE(dlg.Rows[r].CustomPnl->palette().color(QPalette::Window), ref(colors[r]));
        }
        QVERIFY(dlg.ForcePathsChk->isChecked());
        QCOMPARE(dlg.FontBtn->font().family(), QStringLiteral("Microsoft Sans Serif"));
        QCOMPARE(dlg.FontBtn->font().pointSize(), 8);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Preview - profile.dvp - Dorvan 7"));
    }

    // The sample follows the System/custom choice at once; a colour picked while "System" is
    // selected waits in the panel.
    void sampleFollowsTheColours()
    {
        newProfile();
        TPreviewDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const int u = dlg.PaintBox->height() / 10;
        QCOMPARE(u, 19);
        QImage img = sample(dlg);
        QCOMPARE(img.pixelColor(5, u / 2), ref(0xFFFFFF));         // Block 1 band
        QCOMPARE(img.pixelColor(5, u + u / 2), ref(0xE8D4D4));     // Block 2 band
        QCOMPARE(img.pixelColor(5, 7 * u + u / 2), ref(0xE8D4D4)); // lower group on Block 2
        QCOMPARE(img.pixelColor(0, 0), QColor(Qt::black));         // the frame
        QVERIFY(bandShows(img, 2 * u + 2, 3 * u, ref(0x008000)));  // "Forward" in green
        QVERIFY(!bandShows(img, 2 * u + 2, 3 * u, ref(0x0000FF)));
        // "Delete" as the list draws it: its red reads too weakly on Block 2 and is darkened.
        const QColor readableRed = QColor(ReadableOn(ref(0x0000FF), ref(0xE8D4D4)).rgb());
        QVERIFY(readableRed != ref(0x0000FF));
        QVERIFY(bandShows(img, 8 * u + 2, 9 * u, readableRed));
        QVERIFY(!bandShows(img, 8 * u + 2, 9 * u, ref(0x0000FF)));

        QTest::mouseClick(dlg.Rows[TPreviewDlg::Block2Row].SystemRdo, Qt::LeftButton, {}, QPoint(6, 6));
        QVERIFY(dlg.Rows[TPreviewDlg::Block2Row].SystemRdo->isChecked());
        const QColor system = dlg.palette().color(QPalette::Active, QPalette::AlternateBase);
        QCOMPARE(sample(dlg).pixelColor(5, u + u / 2), system);
        QCOMPARE(dlg.PanelColor(TPreviewDlg::Block2Row), ref(0xE8D4D4));

        TPreviewDlg::ChooseColor = [](QWidget*, const QColor& initial) {
            return initial == ref(0xE8D4D4) ? QColor(10, 20, 30) : QColor();
        };
        QTest::mouseClick(dlg.Rows[TPreviewDlg::Block2Row].Btn, Qt::LeftButton);
        QCOMPARE(dlg.PanelColor(TPreviewDlg::Block2Row), QColor(10, 20, 30));
        QCOMPARE(sample(dlg).pixelColor(5, u + u / 2), system);
        QTest::mouseClick(dlg.Rows[TPreviewDlg::Block2Row].CustomRdo, Qt::LeftButton, {}, QPoint(6, 6));
        QCOMPARE(sample(dlg).pixelColor(5, u + u / 2), QColor(10, 20, 30));

        // A cancelled colour dialog changes nothing.
        QTest::mouseClick(dlg.Rows[TPreviewDlg::ForwardRow].Btn, Qt::LeftButton);
        QCOMPARE(dlg.PanelColor(TPreviewDlg::ForwardRow), ref(0x008000));
    }

    // In a dark palette the sample shows the bands as the list draws them: the palette's where
    // the profile keeps a new profile's white and lavender, a colour of the user's own as it is.
    void sampleBandsInADarkPalette()
    {
        newProfile();
        const QPalette saved = QApplication::palette();
        QPalette dark = saved;
        dark.setColor(QPalette::Base, QColor(30, 30, 30));
        dark.setColor(QPalette::AlternateBase, QColor(45, 45, 45));
        dark.setColor(QPalette::Text, QColor(230, 230, 230));
        QApplication::setPalette(dark);
        {
            TPreviewDlg dlg;
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            const int u = dlg.PaintBox->height() / 10;
            QVERIFY(dlg.Rows[TPreviewDlg::Block1Row].CustomRdo->isChecked());
            QCOMPARE(sample(dlg).pixelColor(5, u / 2), QColor(30, 30, 30));
            QCOMPARE(sample(dlg).pixelColor(5, u + u / 2), QColor(45, 45, 45));
            TPreviewDlg::ChooseColor = [](QWidget*, const QColor&) { return QColor(200, 220, 255); };
            QTest::mouseClick(dlg.Rows[TPreviewDlg::Block2Row].Btn, Qt::LeftButton);
            QCOMPARE(sample(dlg).pixelColor(5, u + u / 2), QColor(200, 220, 255));
        }
        QApplication::setPalette(saved);
    }

    // OK writes every control into its field; Cancel after changes writes nothing.
    void okWritesCancelKeeps_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void okWritesCancelKeeps()
    {
        QFETCH(bool, ok);
        newProfile();
        const cPreviewParameters before = Parameters.Preview;
        TPreviewDlg::ChooseColor = [](QWidget*, const QColor&) { return QColor(0x12, 0x34, 0x56); };
        TPreviewDlg::ChooseFont = [](QWidget*, QFont& font) {
            font = QFont(QStringLiteral("DejaVu Serif"), 12);
            font.setBold(true);
            return true;
        };
        {
            TPreviewDlg dlg;
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            dlg.ClosedRdo->click();
            dlg.OneLineRdo->click();
            dlg.SizeDifferencesChk->click();
            dlg.BackwardChk->click();
            dlg.Rows[TPreviewDlg::SkipRow].SystemRdo->click();
            QTest::mouseClick(dlg.Rows[TPreviewDlg::DeleteRow].Btn, Qt::LeftButton);
            dlg.ForcePathsChk->click();
            QTest::mouseClick(dlg.FontBtn, Qt::LeftButton);
            QCOMPARE(dlg.FontBtn->font().family(), QStringLiteral("DejaVu Serif"));
            QVERIFY(dlg.FontBtn->font().bold());
            QTest::mouseClick(ok ? dlg.OKBtn : dlg.CancelBtn, Qt::LeftButton);
        }
        if (!ok) {
            QVERIFY(Parameters.Preview == before);
            QVERIFY(!Parameters.IsDirty);
            return;
        }
        cPreviewParameters want = before;
        want.pOpenFolders = false;
        want.pOneLineFiles = true;
        want.pSizeDifferencesFilter = true;
        want.pBackwardFilter = true;
        want.pSkipDefault = true;
        want.pDeleteColor = 0x563412;
        want.pForcePaths = false;
        want.pFontName = QStringLiteral("DejaVu Serif");
        want.pFontSize = 12;
        QVERIFY(Parameters.Preview == want);
        QVERIFY(Parameters.IsDirty);
    }

    // OK without a change keeps every field (a font the host lacks keeps its stored name) and
    // still marks the file changed.
    void okWithoutChange()
    {
        newProfile();
        Parameters.Preview.pBlock1Default = true;
        Parameters.Preview.pBackwardColor = 0x0A0B0C;
        const cPreviewParameters before = Parameters.Preview;
        {
            TPreviewDlg dlg;
            dlg.show();
            QTest::keyClick(&dlg, Qt::Key_Return);
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
        QVERIFY(Parameters.Preview == before);
        QVERIFY(Parameters.IsDirty);
    }
};

DORVAN_GUI_TEST_MAIN(TestPreviewDlg)
#include "tst_previewdlg.moc"
