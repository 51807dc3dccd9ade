#include "engine/Candidates.h"
#include "foundation/Parameters.h"
#include "foundation/ProgramSettings.h"
#include "foundation/RunState.h"
#include "platform/IniFile.h"
#include "preview/PreviewModel.h"
#include "preview/windows/HardcopyDlg.h"
#include "preview/windows/InfoWnd.h"
#include "preview/windows/ListDlg.h"

#include "support/GuiTestMain.h"
#include "support/PreviewRun.h"
#include "support/ScriptedUi.h"
#include "support/TextsFit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintEngine>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

// The print dialog driven offscreen, printing a known run's preview into PDF files that
// poppler's tools read back: pages as the page breaking counts them, headers, drive lines and
// rows where the layout puts them, the selection, a cancelled print, black and white against
// colour, the on-screen page against the printed one, and the settings in "Print Format".

namespace {

constexpr int Dirs = 4, PairsPerDir = 18;

using PreviewRun::side;

QString pairName(int dir, int k)
{
    return QStringLiteral("f%1n%2").arg(dir).arg(k, 2, 10, QLatin1Char('0'));
}

// Four directories of 18 pairs each, all folders open: 76 rows. The pairs cycle through the
// four categories; some lack a side, some carry problem markers.
void setUpRun()
{
    cParameters& p = PreviewRun::reset(QStringLiteral("C:\\profiles\\Quarterly.dvp"));
    p.SrcFree = 50 * 1048576LL;
    p.DestFree = 1048576;
    p.ThisOneLineFiles = false;
    p.Preview.pOpenFolders = true;
    p.MetricSystem = true;
    Candidates.Clear();
    Folders.Clear();
    static const quint16 categories[4] = {cfForward, cfSkip, cfDelete, cfBackward};
    for (int d = 0; d < Dirs; ++d) {
        const QString dir = QStringLiteral("\\dirA%1\\").arg(d);
        p.SrcDirectories.add(dir);
        p.DestDirectories.add(dir);
        for (int k = 0; k < PairsPerDir; ++k) {
            const quint16 category = categories[k % 4];
            quint16 flags = category | cfContents;
            if (k % 5 == 1)
                flags |= cfSizeDifference;
            if (k % 7 == 2)
                flags |= cfDoubleModification;
            const qint64 src = category == cfBackward ? -1 : 1000 + k;
            const qint64 dest = category == cfForward && k % 8 == 0 ? -1 : 2000 + k;
            Candidates.Emplace(d, pairName(d, k), QStringLiteral(".txt"), side(src), side(dest), flags);
        }
    }
    SortCandidates();
    MakeFolders();
    CalculateFolders();
}

QByteArray run(const QString& program, const QStringList& args)
{
    QProcess proc;
    proc.start(program, args);
    if (!proc.waitForFinished(60000) || proc.exitCode() != 0) {
        qWarning() << program << args << proc.readAllStandardError();
        return {};
    }
    return proc.readAllStandardOutput();
}

int pdfPages(const QString& pdf)
{
    const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {pdf}));
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The text of each page, as pdftotext lays it out.
QStringList pdfText(const QString& pdf)
{
    QStringList pages =
        QString::fromUtf8(run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}))
            .normalized(QString::NormalizationForm_KC)
            .split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// A print system that takes every page and refuses the job when the document ends. It draws
// nothing; it keeps the page layout, the resolution and the other properties a printer has.
class RefusingEngine final : public QPaintEngine, public QPrintEngine
{
public:
    static constexpr int Resolution = 600;

    RefusingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override
    {
        m_state = QPrinter::Active;
        return true;
    }
    bool end() override
    {
        m_state = QPrinter::Error;
        return false;
    }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF&, const QTextItem&) override {}
    Type type() const override { return QPaintEngine::User; }

    void setProperty(PrintEnginePropertyKey key, const QVariant& value) override
    {
        switch (key) {
        case PPK_QPageLayout:
            m_layout = value.value<QPageLayout>();
            break;
        case PPK_QPageSize:
            m_layout.setPageSize(value.value<QPageSize>());
            break;
        case PPK_QPageMargins: {
            const auto margins = value.value<QPair<QMarginsF, QPageLayout::Unit>>();
            m_layout.setUnits(margins.second);
            m_layout.setMargins(margins.first);
            break;
        }
        case PPK_Orientation:
            m_layout.setOrientation(QPageLayout::Orientation(value.toInt()));
            break;
        default:
            m_properties.insert(key, value);
        }
    }
    QVariant property(PrintEnginePropertyKey key) const override
    {
        switch (key) {
        case PPK_QPageLayout:
            return QVariant::fromValue(m_layout);
        case PPK_QPageSize:
            return QVariant::fromValue(m_layout.pageSize());
        case PPK_Orientation:
            return int(m_layout.orientation());
        case PPK_Resolution:
            return Resolution;
        case PPK_PaperRect:
            return m_layout.fullRectPixels(Resolution);
        case PPK_PageRect:
            return m_layout.paintRectPixels(Resolution);
        default:
            return m_properties.value(key);
        }
    }
    bool newPage() override { return true; }
    bool abort() override { return false; }
    QPrinter::PrinterState printerState() const override { return m_state; }
    int metric(QPaintDevice::PaintDeviceMetric id) const override
    {
        const QRect paint = m_layout.paintRectPixels(Resolution);
        const QRectF mm = m_layout.paintRect(QPageLayout::Millimeter);
        switch (id) {
        case QPaintDevice::PdmWidth:
            return paint.width();
        case QPaintDevice::PdmHeight:
            return paint.height();
        case QPaintDevice::PdmWidthMM:
            return qRound(mm.width());
        case QPaintDevice::PdmHeightMM:
            return qRound(mm.height());
        case QPaintDevice::PdmDpiX:
        case QPaintDevice::PdmDpiY:
        case QPaintDevice::PdmPhysicalDpiX:
        case QPaintDevice::PdmPhysicalDpiY:
            return Resolution;
        case QPaintDevice::PdmDepth:
            return 32;
        case QPaintDevice::PdmNumColors:
            return INT_MAX;
        case QPaintDevice::PdmDevicePixelRatio:
            return 1;
        case QPaintDevice::PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    QPageLayout m_layout{QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()};
    QHash<int, QVariant> m_properties;
    QPrinter::PrinterState m_state = QPrinter::Idle;
};

// The engine lives longer than the printer that uses it.
struct RefusingEngineHolder
{
    RefusingEngine engine;
};
class RefusingPrinter final : private RefusingEngineHolder, public QPrinter
{
public:
    RefusingPrinter() : QPrinter(QPrinter::HighResolution) { setEngines(&engine, &engine); }
};

// Every word of every page with its top and bottom in points.
struct Word
{
    QString text;
    double yMin, yMax;
};
QList<QList<Word>> pdfWords(const QString& pdf)
{
    const QString html =
        QString::fromUtf8(run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}))
            .normalized(QString::NormalizationForm_KC);
    QList<QList<Word>> pages;
    static const QRegularExpression tag(QStringLiteral(
        "<page |<word xMin=\"[^\"]+\" yMin=\"([^\"]+)\" xMax=\"[^\"]+\" yMax=\"([^\"]+)\">([^<]*)</word>"));
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QStringLiteral("<page"))) {
            pages.emplace_back();
            continue;
        }
        pages.last().append({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return pages;
}

QImage rasterise(const QString& pdf, int page, const QStringList& size)
{
    const QString prefix = pdf + QStringLiteral(".page");
    run(QStringLiteral("pdftoppm"),
        QStringList{QStringLiteral("-png"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                    QString::number(page), QStringLiteral("-singlefile")} +
            size + QStringList{pdf, prefix});
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// Catches the print's progress window when it is shown.
class InfoWatcher : public QObject
{
public:
    std::function<void(TInfoWnd*)> shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* info = qobject_cast<TInfoWnd*>(watched); info && shown)
                shown(info);
        }
        return false;
    }
};

} // namespace

class TestHardcopyDlg : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedUi> m_ui;
    QTemporaryDir m_dir;
    cPreviewModel m_model;
    std::unique_ptr<QPrinter> m_printer;
    QString m_pdf;
    int m_pdfCount = 0;

    // A PDF printer (or `printer`) on A4 whose unprintable borders are 5, 6, 7 and 8 millimetres.
    std::unique_ptr<THardcopyDlg> dialog(std::unique_ptr<QPrinter> printer = {})
    {
        m_pdf = m_dir.filePath(QStringLiteral("out%1.pdf").arg(++m_pdfCount));
        if (printer) {
            m_printer = std::move(printer);
        } else {
            m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            m_printer->setOutputFormat(QPrinter::PdfFormat);
            m_printer->setOutputFileName(m_pdf);
        }
        m_printer->setPageSize(QPageSize(QPageSize::A4));
        m_printer->setPageMargins(QMarginsF(5, 6, 7, 8), QPageLayout::Millimeter);
        auto dlg = std::make_unique<THardcopyDlg>(m_model, nullptr, m_printer.get());
        dlg->resize(900, 760);
        dlg->PaintTimerTimer();
        return dlg;
    }

    static void setFont(THardcopyDlg& dlg, QPushButton* button, const QFont& font)
    {
        dlg.ChooseFont = [font](QFont& f) {
            f = font;
            return true;
        };
        QTest::mouseClick(button, Qt::LeftButton);
        dlg.PaintTimerTimer();
    }

    // The rows of each page as the dialog's own page breaking placed them: index and top.
    static QList<QList<std::pair<int, qint32>>> rowsByPage(THardcopyDlg& dlg, const cPreviewModel& model)
    {
        QList<QList<std::pair<int, qint32>>> pages;
        const cPageLayout& l = dlg.Drawing.Layout;
        for (int page = 1; page <= dlg.PagesTotal; ++page) {
            pages.emplace_back();
            const int end = page < dlg.PagesTotal ? dlg.PageBreaks[size_t(page)] : model.Count();
            qint32 top = l.GetFirstDataPos(page);
            for (int i = dlg.PageBreaks[size_t(page - 1)]; i < end; ++i) {
                if (!dlg.AllRdo->isChecked() && !model.Selected(i))
                    continue;
                pages.last().append({i, top});
                top += l.RowHeight(model.IsFolder(i), Parameters.ThisOneLineFiles) + l.Spacing;
            }
        }
        return pages;
    }

    // Page 2 of a print as the dialog shows it and as poppler rasterises the printed PDF at
    // the on-screen page's size in device pixels, and page 3 printed; in those pixels the
    // printable area and the width the rows span, each less a border of 2. Also where the
    // dividing lines of page 2 belong by the layout, in page pixels (the printer's), their width,
    // and how they stand on paper: page 2 at the printer's resolution in the strip left of the
    // rows' inner edge, from the drive line down, where only bands and lines are drawn.
    struct SheetPair
    {
        QSize screenSize;
        QImage screen, printed, other;
        QRect inside, rows;
        double screenPerPagePixel = 0;
        QList<double> dividingLines;
        qint32 penWidth = 0;
        QRect strip;
        QImage paperStrip;
        bool complete() const
        {
            return screen.size() == screenSize && screen.width() > 300 && printed.size() == screenSize &&
                   other.size() == screenSize && paperStrip.size() == strip.size();
        }
    };
    SheetPair screenAndPrinted(bool dividingLine)
    {
        SheetPair sheets;
        auto dlg = dialog();
        dlg->RemarkEdt->setText(QStringLiteral("Same drawing"));
        dlg->DividingLineChk->setChecked(dividingLine);
        dlg->PageUpd->setValue(2);
        dlg->PaintTimerTimer();
        sheets.screen = dlg->WhitePnl->Canvas.convertToFormat(QImage::Format_RGB32);
        sheets.screenSize = dlg->scrSize * dlg->WhitePnl->Canvas.devicePixelRatio();
        const cPageLayout& l = dlg->Drawing.Layout;
        const double sx = double(sheets.screen.width()) / dlg->pri.SizeX;
        const double sy = double(sheets.screen.height()) / dlg->pri.SizeY;
        sheets.screenPerPagePixel = sy;
        if (dividingLine) {
            sheets.dividingLines.append(l.GetDriveInfoPos(2) + l.lhData + l.Spacing / 2);
            const auto pages = rowsByPage(*dlg, m_model);
            for (const auto& [row, top] : pages[1])
                sheets.dividingLines.append(top + l.RowHeight(m_model.IsFolder(row), Parameters.ThisOneLineFiles) +
                                            l.Spacing / 2);
        }
        sheets.penWidth = dlg->PenWidth;
        sheets.strip = QRect(QPoint(l.Real.Left + 2, l.GetDriveInfoPos(2)),
                             QPoint(l.Real.Left + dlg->Drawing.szMargin - 3, l.Real.Bottom + dlg->PenWidth));
        const cEdges& a = dlg->pri.MarginsAbs;
        sheets.inside = QRect(int(a.Left * sx) + 2, int(a.Top * sy) + 2, int((a.Right - a.Left) * sx) - 4,
                              int((a.Bottom - a.Top) * sy) - 4);
        sheets.rows = QRect(int(l.Real.Left * sx) + 2, sheets.inside.top(), int((l.Real.Right - l.Real.Left) * sx) - 4,
                            sheets.inside.height());
        QTest::mouseClick(dlg->OkBtn, Qt::LeftButton);
        const QStringList size = {QStringLiteral("-scale-to-x"), QString::number(sheets.screen.width()),
                                  QStringLiteral("-scale-to-y"), QString::number(sheets.screen.height())};
        sheets.printed = rasterise(m_pdf, 2, size);
        sheets.other = rasterise(m_pdf, 3, size);
        const QRect& st = sheets.strip;
        sheets.paperStrip =
            rasterise(m_pdf, 2,
                      {QStringLiteral("-r"), QString::number(dlg->pri.ResolutionY), QStringLiteral("-x"),
                       QString::number(st.x()), QStringLiteral("-y"), QString::number(st.y()), QStringLiteral("-W"),
                       QString::number(st.width()), QStringLiteral("-H"), QString::number(st.height())});
        return sheets;
    }

    // The largest difference of the mean colour channels of each 6 x 6 block inside `inside`,
    // block by block, rows of blocks from the top.
    static QList<int> blockDifferences(const QImage& x, const QImage& y, const QRect& inside)
    {
        QList<int> differences;
        for (int by = inside.top(); by + 6 <= inside.bottom(); by += 6) {
            for (int bx = inside.left(); bx + 6 <= inside.right(); bx += 6) {
                int d = 0;
                for (const int shift : {16, 8, 0}) {
                    int sumX = 0, sumY = 0;
                    for (int yy = by; yy < by + 6; ++yy)
                        for (int xx = bx; xx < bx + 6; ++xx) {
                            sumX += int((x.pixel(xx, yy) >> shift) & 0xFF);
                            sumY += int((y.pixel(xx, yy) >> shift) & 0xFF);
                        }
                    d = std::max(d, std::abs(sumX - sumY) / 36);
                }
                differences.append(d);
            }
        }
        return differences;
    }

    // The middles of the horizontal lines in `area`, top first: runs of pixel rows that are dark
    // across nine tenths of its width. Neither text nor bands nor glyphs are that.
    static QList<double> horizontalLines(const QImage& img, const QRect& area)
    {
        QList<double> lines;
        int runStart = -1;
        for (int y = area.top(); y <= area.bottom() + 1; ++y) {
            int dark = 0;
            if (y <= area.bottom()) {
                for (int x = area.left(); x <= area.right(); ++x)
                    dark += qGray(img.pixel(x, y)) < 128 ? 1 : 0;
            }
            const bool line = dark >= 0.9 * area.width();
            if (line && runStart < 0)
                runStart = y;
            if (!line && runStart >= 0) {
                lines.append((runStart + y) / 2.0);
                runStart = -1;
            }
        }
        return lines;
    }

    QString rowKey(int row) const
    {
        if (const cFolder* pf = m_model.Folder(row))
            return pf->Title.section(QLatin1Char('\\'), -2, -2);
        const cCandidate* pc = m_model.Pair(row);
        return pc->Filen;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        IniFileName = TestEnvironment::win(m_dir.filePath(QStringLiteral("Dorvan7.ini")));
        OpenIniFile();
    }
    void init()
    {
        m_ui = std::make_unique<ScriptedUi>();
        QVERIFY(TheIniFile()->eraseSection(QStringLiteral("Print Format")) == 0);
        // The program's own default, "Arial", is whatever the machine's fonts make of it: the
        // pages here are laid out in a family that the install script installs.
        for (const QString& key : {QStringLiteral("HeaderFontName"), QStringLiteral("DataFontName")})
            QVERIFY(TheIniFile()->writeString(QStringLiteral("Print Format"), key, QStringLiteral("DejaVu Sans")) == 0);
        setUpRun();
        m_model.Fill(false);
        m_model.Calculate();
        fStop = false;
    }
    void cleanup()
    {
        m_ui.reset();
        Folders.Clear();
        Candidates.Clear();
    }
    void cleanupTestCase() { CloseIniFile(); }

    // The printed pages are those the page breaking counted, for two fonts and two spacings;
    // each page carries its header, its drive line and its first and last rows where the
    // layout puts them, and no row of another page.
    void pagesAsCounted_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<bool>("oneLine");
        QTest::newRow("sans 10, no spacing") << "DejaVu Sans" << 10 << 0 << false;
        QTest::newRow("sans 10, spacing 3 mm") << "DejaVu Sans" << 10 << 3 << false;
        QTest::newRow("serif 8, no spacing, one line") << "DejaVu Serif" << 8 << 0 << true;
        QTest::newRow("serif 14, spacing 3 mm") << "DejaVu Serif" << 14 << 3 << false;
    }
    void pagesAsCounted()
    {
        QFETCH(QString, family);
        QFETCH(int, points);
        QFETCH(int, spacing);
        QFETCH(bool, oneLine);
        Parameters.ThisOneLineFiles = oneLine;
        Parameters.ShowExtra = true;
        auto dlg = dialog();
        setFont(*dlg, dlg->DataBtn, QFont(family, points));
        setFont(*dlg, dlg->HeaderBtn, QFont(family, points + 2, QFont::Bold));
        dlg->SpacingUpd->setValue(spacing);
        dlg->RemarkEdt->setText(QStringLiteral("Remark for the auditors"));
        dlg->PaintTimerTimer();
        const int pages = dlg->PagesTotal;
        QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));
        QCOMPARE(dlg->PagesLbl->text(), QStringLiteral("of %1").arg(pages));
        const auto layout = rowsByPage(*dlg, m_model);

        QTest::mouseClick(dlg->OkBtn, Qt::LeftButton);
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        QCOMPARE(pdfPages(m_pdf), pages);
        QVERIFY(run(QStringLiteral("pdfinfo"), {m_pdf}).contains("Dorvan 7 - Quarterly.dvp"));

        const QStringList text = pdfText(m_pdf);
        QCOMPARE(text.size(), pages);
        QVERIFY(text[0].contains(QStringLiteral("C:\\profiles\\Quarterly.dvp")));
        QVERIFY(text[0].contains(QStringLiteral("Forward %1, Skip %2, Delete %3, Backward %4; 0.050 MB")
                                     .arg(Parameters.ForwardCount)
                                     .arg(Parameters.SkipCount)
                                     .arg(Parameters.DeleteCount)
                                     .arg(Parameters.BackwardCount)));
        QVERIFY(text[0].contains(QStringLiteral("Remark for the auditors")));
        QVERIFY(!text[1].contains(QStringLiteral("Remark")));

        const double toPoints = 72.0 / dlg->pri.ResolutionY;
        const cPageLayout& l = dlg->Drawing.Layout;
        const QList<QList<Word>> words = pdfWords(m_pdf);
        QCOMPARE(words.size(), pages);
        // The word's middle lies in the band from `top` to `top + height` (printer pixels).
        const auto standsIn = [&](int page, const QString& what, qint32 top, qint32 height) {
            for (const Word& w : words[page - 1]) {
                const double mid = (w.yMin + w.yMax) / 2;
                if (w.text.contains(what) && mid > top * toPoints && mid < (top + height) * toPoints)
                    return true;
            }
            return false;
        };
        for (int page = 1; page <= pages; ++page) {
            const QString header = QStringLiteral("Page %1 of %2").arg(page).arg(pages);
            QVERIFY2(text[page - 1].contains(header), qPrintable(header));
            QVERIFY(standsIn(page, QStringLiteral("Quarterly.dvp"), l.GetPageHeaderPos(), l.lhHeader));
            QVERIFY(standsIn(page, QStringLiteral("of"), l.GetPageHeaderPos(), l.lhHeader));
            QVERIFY(standsIn(page, QStringLiteral("S:"), l.GetDriveInfoPos(page), l.lhData));
            QVERIFY(standsIn(page, QStringLiteral("D:"), l.GetDriveInfoPos(page), l.lhData));
            const auto& rows = layout[page - 1];
            QVERIFY(!rows.isEmpty());
            for (const auto& [row, top] : {rows.first(), rows.last()}) {
                const QString key = rowKey(row);
                QVERIFY2(standsIn(page, key, top, l.lhData),
                         qPrintable(QStringLiteral("page %1 row %2 %3").arg(page).arg(row).arg(key)));
                for (int other = 0; other < pages; ++other) {
                    if (other != page - 1 && !m_model.IsFolder(row))
                        QVERIFY2(!text[other].contains(key), qPrintable(key));
                }
            }
        }
        // The print hid the progress window's extra line only while it ran.
        QVERIFY(Parameters.ShowExtra);
    }

    // "Selection" prints the selected rows only, each once.
    void selectedRowsOnly()
    {
        const QList<int> chosen = {2, 5, 23, 40, 75};
        for (int row : chosen)
            m_model.SetSelected(row, true);
        auto dlg = dialog();
        QVERIFY(dlg->SelectionRdo->isEnabled());
        QCOMPARE(dlg->SelectionRdo->text(), QStringLiteral("Selection (5)"));
        QCOMPARE(dlg->AllRdo->text(), QStringLiteral("All (76)"));
        QTest::mouseClick(dlg->SelectionRdo, Qt::LeftButton);
        QVERIFY(dlg->SelectionRdo->isChecked());
        dlg->PaintTimerTimer();
        QCOMPARE(dlg->PagesTotal, 1);
        QTest::mouseClick(dlg->OkBtn, Qt::LeftButton);
        QCOMPARE(pdfPages(m_pdf), 1);
        const QString text = pdfText(m_pdf).join(QString());
        for (int row = 0; row < m_model.Count(); ++row) {
            if (m_model.IsFolder(row))
                continue;
            const QString key = rowKey(row);
            QCOMPARE(text.contains(key), chosen.contains(row));
        }
    }

    // Cancel in the progress window once the first page is done: the print passes over the
    // remaining rows and ends the document, a valid PDF of the two pages begun.
    void cancelAfterTheFirstPage()
    {
        auto dlg = dialog();
        dlg->show();
        QVERIFY(dlg->PagesTotal >= 3);
        InfoWatcher watcher;
        QString caption, label;
        bool extraShown = true;
        watcher.shown = [&](TInfoWnd* info) {
            caption = info->windowTitle();
            label = info->TextLbl->text();
            extraShown = info->ExtraLbl->isVisibleTo(info);
            QVERIFY(!dlg->OkBtn->isEnabled());
            connect(info->ProgressGge, &QProgressBar::valueChanged, info, [&, info](int value) {
                if (value != 1)
                    return;
                // Closing the dialog itself does not stop the print.
                dlg->close();
                QVERIFY(dlg->isVisible());
                QTest::mouseClick(info->CancelBtn, Qt::LeftButton);
            });
        };
        qApp->installEventFilter(&watcher);
        QTest::mouseClick(dlg->OkBtn, Qt::LeftButton);
        qApp->removeEventFilter(&watcher);
        QCOMPARE(caption, QStringLiteral("Quarterly.dvp - Dorvan 7"));
        QCOMPARE(label, QStringLiteral("Printing preview on ") + m_pdf);
        QVERIFY(!extraShown);
        QVERIFY(!fStop); // the cancel ended the print, not the run
        QCOMPARE(pdfPages(m_pdf), 2);
        const QStringList text = pdfText(m_pdf);
        QVERIFY(text[1].contains(QStringLiteral("Page 2 of %1").arg(dlg->PagesTotal)));
        QVERIFY(dlg->OkBtn->isEnabled());
    }

    // The progress window's close command cancels and leaves it open; so does Esc.
    void closingTheProgressWindowCancels()
    {
        Parameters.ShowExtra = false;
        TInfoWnd info;
        info.show();
        fStop = false;
        info.close();
        QVERIFY(fStop);
        QVERIFY(info.isVisible());
        QTest::keyClick(&info, Qt::Key_Escape);
        QVERIFY(info.isVisible());
        QVERIFY(!info.CancelBtn->isEnabled());
        QVERIFY(info.ExtraLbl->isHidden());
        // Without the extra line the window is lower by it.
        Parameters.ShowExtra = true;
        TInfoWnd extra;
        Parameters.ShowExtra = false;
        QVERIFY(!extra.ExtraLbl->isHidden());
        QCOMPARE(info.height(), extra.height() - extra.ExtraLbl->minimumHeight());
    }

    // Black and white has no coloured pixel; colour shows the category glyphs' colours.
    void blackAndWhiteAgainstColour()
    {
        const auto count = [](const QImage& img, const std::function<bool(QRgb)>& test) {
            int n = 0;
            for (int y = 0; y < img.height(); ++y) {
                const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
                for (int x = 0; x < img.width(); ++x)
                    n += test(line[x]) ? 1 : 0;
            }
            return n;
        };
        const auto coloured = [](QRgb c) {
            const int r = qRed(c), g = qGreen(c), b = qBlue(c);
            return std::max({r, g, b}) - std::min({r, g, b}) > 24;
        };
        const auto near = [](QColor want) {
            return [want](QRgb c) {
                return std::abs(qRed(c) - want.red()) + std::abs(qGreen(c) - want.green()) +
                           std::abs(qBlue(c) - want.blue()) <
                       40;
            };
        };
        for (const bool inColor : {false, true}) {
            auto dlg = dialog();
            dlg->InColorChk->setChecked(inColor);
            QCOMPARE(dlg->Block1Upd->isEnabled(), !inColor);
            dlg->Block2Upd->setValue(70);
            QTest::mouseClick(dlg->OkBtn, Qt::LeftButton);
            const QImage page = rasterise(m_pdf, 1, {QStringLiteral("-r"), QStringLiteral("100")});
            QVERIFY(!page.isNull());
            if (!inColor) {
                QCOMPARE(count(page, coloured), 0);
                QVERIFY(count(page, near(QColor(178, 178, 178))) > 1000); // the 70 % band
            } else {
                for (const QColor c : {QColor(0, 128, 0), QColor(128, 128, 0), QColor(128, 0, 0), QColor(0, 0, 128),
                                       QColor(255, 255, 0)})
                    QVERIFY2(count(page, near(c)) > 20, qPrintable(c.name()));
            }
        }
    }

    // The on-screen page and the printed page come from the same drawing. Without dividing
    // lines the printed page rasterised at the on-screen page's size matches it block by block;
    // wherever another printed page differs from it, the on-screen page sides with its own.
    void screenPageIsThePrintedPage()
    {
        const SheetPair sheets = screenAndPrinted(false);
        QVERIFY(sheets.complete());
        const QImage &screen = sheets.screen, &printed = sheets.printed, &other = sheets.other;
        const QList<int> screenToPrinted = blockDifferences(screen, printed, sheets.inside);
        const QList<int> screenToOther = blockDifferences(screen, other, sheets.inside);
        const QList<int> printedToOther = blockDifferences(printed, other, sheets.inside);
        const double sameAsPrinted =
            double(std::count_if(screenToPrinted.begin(), screenToPrinted.end(), [](int d) { return d <= 40; })) /
            screenToPrinted.size();
        QVERIFY2(sameAsPrinted > 0.99, qPrintable(QString::number(sameAsPrinted)));
        int differing = 0, sidesWithItsOwn = 0;
        for (qsizetype b = 0; b < printedToOther.size(); ++b) {
            if (printedToOther[b] <= 40)
                continue;
            ++differing;
            sidesWithItsOwn += screenToPrinted[b] < screenToOther[b] ? 1 : 0;
        }
        // At least the page number in the header differs.
        QVERIFY(differing > 0);
        QVERIFY2(sidesWithItsOwn >= 0.95 * differing,
                 qPrintable(QStringLiteral("%1 of %2").arg(sidesWithItsOwn).arg(differing)));
        // Outside the printable area the sheet stays light yellow.
        QCOMPARE(screen.pixelColor(1, 1), QColor(255, 255, 224));
    }

    // With "Dividing line" the on-screen page shows a line under the drive line and under every
    // row, at least one screen pixel wide, where the printed page has one; without it, none.
    void dividingLinesOnBothPages()
    {
        for (const bool dividingLine : {true, false}) {
            const SheetPair sheets = screenAndPrinted(dividingLine);
            QVERIFY(sheets.complete());
            const QList<double> onScreen = horizontalLines(sheets.screen, sheets.rows);
            QList<double> onPaper = horizontalLines(sheets.paperStrip, sheets.paperStrip.rect());
            for (double& y : onPaper)
                y += sheets.strip.top();
            QCOMPARE(onScreen.size(), sheets.dividingLines.size());
            QCOMPARE(onPaper.size(), sheets.dividingLines.size());
            for (qsizetype k = 0; k < sheets.dividingLines.size(); ++k) {
                const double want = sheets.dividingLines[k];
                QVERIFY2(std::abs(onScreen[k] - want * sheets.screenPerPagePixel) <= 1.5 &&
                             std::abs(onPaper[k] - want) <= sheets.penWidth,
                         qPrintable(QStringLiteral("line %1 at %2: screen %3, paper %4")
                                        .arg(k)
                                        .arg(want)
                                        .arg(onScreen[k])
                                        .arg(onPaper[k])));
            }
        }
    }

    // The settings round trip: every control is written and read back; a stored printer that
    // is not installed leaves the current one silently; margins outside the printer's range
    // are clamped; "Selection" without selected rows falls back to all rows; the pen width is
    // written as 5.
    void settingsRoundTrip()
    {
        IniFile& ini = *TheIniFile();
        const QString s = QStringLiteral("Print Format");
        QVERIFY(ini.writeString(s, QStringLiteral("PrinterName"), QStringLiteral("Ghost Printer")) == 0);
        QVERIFY(ini.writeInteger(s, QStringLiteral("Orientation"), 1) == 0);
        QVERIFY(ini.writeInteger(s, QStringLiteral("TopMargin"), 1) == 0);
        QVERIFY(ini.writeInteger(s, QStringLiteral("BottomMargin"), 999) == 0);
        QVERIFY(ini.writeInteger(s, QStringLiteral("LeftMargin"), 30) == 0);
        QVERIFY(ini.writeBool(s, QStringLiteral("Selection"), true) == 0);
        QVERIFY(ini.writeBool(s, QStringLiteral("InColor"), false) == 0);
        QVERIFY(ini.writeInteger(s, QStringLiteral("BlockShade1"), 48) == 0);
        QVERIFY(ini.writeString(s, QStringLiteral("DataFontName"), QStringLiteral("DejaVu Serif")) == 0);
        QVERIFY(ini.writeInteger(s, QStringLiteral("DataFontSize"), 9) == 0);
        auto dlg = dialog();
        QVERIFY(m_ui->requests().isEmpty());
        QCOMPARE(m_printer->outputFormat(), QPrinter::PdfFormat);
        QCOMPARE(m_printer->pageLayout().orientation(), QPageLayout::Landscape);
        QCOMPARE(dlg->PrinterName2Lbl->text(), m_pdf);
        QCOMPARE(dlg->MarginsGrp->title(), QStringLiteral(" Margins in millimeters "));
        // Landscape A4 with borders 5, 6, 7 and 8 mm (left, top, right, bottom as set in
        // portrait, turned with the paper).
        QCOMPARE(dlg->PaperFormat2Lbl->text(), QStringLiteral("297 mm x 210 mm"));
        QCOMPARE(dlg->TopUpd->value(), dlg->TopUpd->minimum());
        QCOMPARE(dlg->BottomUpd->value(), dlg->BottomUpd->maximum());
        QCOMPARE(dlg->LeftUpd->value(), 30);
        QVERIFY(dlg->BottomUpd->maximum() < 210);
        QVERIFY(dlg->AllRdo->isChecked());
        QVERIFY(!dlg->SelectionRdo->isEnabled());
        QVERIFY(dlg->Block1Upd->isEnabled());
        QCOMPARE(dlg->Block1Pnl->text(), QStringLiteral("48%"));
        QCOMPARE(dlg->Block1Pnl->palette().color(QPalette::WindowText), QColor(Qt::white));
        QCOMPARE(dlg->Block1Pnl->palette().color(QPalette::Window), QColor(122, 122, 122));
        QCOMPARE(dlg->Block2Pnl->palette().color(QPalette::Window), QColor(230, 230, 230));
        QCOMPARE(dlg->Block2Pnl->palette().color(QPalette::WindowText), QColor(Qt::black));
        QCOMPARE(dlg->DataFont.family(), QStringLiteral("DejaVu Serif"));
        QCOMPARE(dlg->DataBtn->font().pointSize(), 9);
        QCOMPARE(dlg->PenWidth, 3);

        dlg->RemarkEdt->setText(QStringLiteral("Second copy"));
        dlg->CopiesUpd->setValue(2);
        dlg->SpacingUpd->setValue(4);
        QTest::mouseClick(dlg->ApplyBtn, Qt::LeftButton);
        QCOMPARE(ini.readString(s, QStringLiteral("PrinterName"), QStringLiteral("?")), QString());
        QCOMPARE(ini.readInteger(s, QStringLiteral("TopMargin"), 0), dlg->TopUpd->minimum());
        QCOMPARE(ini.readInteger(s, QStringLiteral("PenWidth"), 0), 5);
        QCOMPARE(ini.readInteger(s, QStringLiteral("Copies"), 0), 2);
        QCOMPARE(ini.readBool(s, QStringLiteral("Selection"), true), false);
        QCOMPARE(ini.readString(s, QStringLiteral("Remark"), QString()), QStringLiteral("Second copy"));

        // Cancel writes nothing.
        dlg->RemarkEdt->setText(QStringLiteral("Not kept"));
        QTest::mouseClick(dlg->CancelBtn, Qt::LeftButton);
        QCOMPARE(ini.readString(s, QStringLiteral("Remark"), QString()), QStringLiteral("Second copy"));

        auto again = dialog();
        QCOMPARE(again->RemarkEdt->text(), QStringLiteral("Second copy"));
        QCOMPARE(again->SpacingUpd->value(), 4);
        QCOMPARE(again->CopiesUpd->value(), 2);
        QVERIFY(!again->InColorChk->isChecked());
        QCOMPARE(again->PenWidth, 5);
    }

    // Turning the paper in the setup recomputes the paper size, turns the page on screen and
    // clamps the margins to the new range.
    void setupTurnsThePaper()
    {
        auto dlg = dialog();
        dlg->BottomUpd->setValue(250);
        QVERIFY(dlg->WhitePnl->height() > dlg->WhitePnl->width());
        bool asked = false;
        dlg->PrinterSetup = [&] {
            asked = true;
            m_printer->setPageOrientation(QPageLayout::Landscape);
            return true;
        };
        QTest::mouseClick(dlg->SetupBtn, Qt::LeftButton);
        QVERIFY(asked);
        QCOMPARE(dlg->PaperFormat2Lbl->text(), QStringLiteral("297 mm x 210 mm"));
        QVERIFY(dlg->WhitePnl->width() > dlg->WhitePnl->height());
        QCOMPARE(dlg->GrayPnl->size(), dlg->WhitePnl->size());
        QCOMPARE(dlg->BottomUpd->value(), dlg->BottomUpd->maximum());
        QVERIFY(dlg->BottomUpd->maximum() < 200);
        QVERIFY(dlg->PaintCount > 0);
        // A setup left with Cancel changes nothing.
        dlg->PaintTimerTimer();
        dlg->PrinterSetup = [] { return false; };
        QTest::mouseClick(dlg->SetupBtn, Qt::LeftButton);
        QCOMPARE(dlg->PaintCount, 0);
    }

    // Every button has its own underlined letter, and the letter clicks it.
    void buttonsAnswerTheirLetters()
    {
        auto dlg = dialog();
        dlg->show();
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        int setups = 0, fonts = 0;
        dlg->PrinterSetup = [&] {
            ++setups;
            return false;
        };
        dlg->ChooseFont = [&](QFont&) {
            ++fonts;
            return false;
        };
        QList<QKeySequence> letters;
        for (QPushButton* b :
             {dlg->HeaderBtn, dlg->DataBtn, dlg->SetupBtn, dlg->ApplyBtn, dlg->OkBtn, dlg->CancelBtn, dlg->HelpBtn}) {
            const QKeySequence letter = QKeySequence::mnemonic(b->text());
            QVERIFY2(!letter.isEmpty(), qPrintable(b->objectName()));
            QVERIFY2(!letters.contains(letter), qPrintable(b->objectName()));
            letters << letter;
        }
        QTest::keySequence(dlg.get(), QKeySequence::mnemonic(dlg->SetupBtn->text()));
        QTRY_COMPARE(setups, 1);
        QTest::keySequence(dlg.get(), QKeySequence::mnemonic(dlg->HeaderBtn->text()));
        QTRY_COMPARE(fonts, 1);
        QTest::keySequence(dlg.get(), QKeySequence::mnemonic(dlg->DataBtn->text()));
        QTRY_COMPARE(fonts, 2);
        QTest::keySequence(dlg.get(), QKeySequence::mnemonic(dlg->CancelBtn->text()));
        QTRY_VERIFY(!dlg->isVisible());
        QCOMPARE(dlg->result(), int(QDialog::Rejected));
    }

    // A printer that cannot start the document is reported; the dialog is usable again.
    void printerFailureIsReported()
    {
        Parameters.ShowExtra = true;
        auto dlg = dialog();
        m_printer->setOutputFileName(m_dir.filePath(QStringLiteral("missing/folder/out.pdf")));
        QTest::mouseClick(dlg->OkBtn, Qt::LeftButton);
        QCOMPARE(m_ui->requests().size(), 1);
        QVERIFY(m_ui->requests().first().text.contains(QStringLiteral("could not start the document")));
        QVERIFY(dlg->OkBtn->isEnabled());
        QVERIFY(Parameters.ShowExtra);
    }

    // A print system that refuses the job when the document ends: reported, and the dialog is
    // usable again.
    void unfinishedPrintIsReported()
    {
        auto dlg = dialog(std::make_unique<RefusingPrinter>());
        QVERIFY(dlg->PagesTotal >= 1);
        QTest::mouseClick(dlg->OkBtn, Qt::LeftButton);
        QCOMPARE(m_ui->requests().size(), 1);
        QVERIFY2(m_ui->requests().first().text.contains(QStringLiteral("could not finish the document")),
                 qPrintable(m_ui->requests().first().text));
        QVERIFY(dlg->OkBtn->isEnabled());
    }

    // On a dark desktop the paper keeps dark text on light bands.
    void darkDesktopPrintsDarkText()
    {
        const QPalette saved = QApplication::palette();
        QPalette dark(Qt::white, QColor(30, 30, 30), QColor(60, 60, 60), Qt::black, QColor(40, 40, 40), Qt::white,
                      QColor(20, 20, 20));
        dark.setColor(QPalette::Base, QColor(20, 20, 20));
        dark.setColor(QPalette::AlternateBase, QColor(35, 35, 35));
        QApplication::setPalette(dark);
        Parameters.Preview.pForwardDefault = true;
        Parameters.Preview.pBlock1Default = true;
        auto dlg = dialog();
        QApplication::setPalette(saved);
        QCOMPARE(dlg->Drawing.WindowText, QColor(Qt::black));
        QCOMPARE(dlg->Drawing.ForwardClr, QColor(Qt::black));
        QCOMPARE(dlg->Drawing.Block1Clr, QColor(Qt::white));
    }

    // In inches the margins show two decimals; the arrows move a margin line the arrow's way.
    void inchesAndArrows()
    {
        Parameters.MetricSystem = false;
        auto dlg = dialog();
        QCOMPARE(dlg->MarginsGrp->title(), QStringLiteral(" Margins in inches "));
        QCOMPARE(dlg->TopUpd->text(), QStringLiteral("1.00"));
        QCOMPARE(dlg->SpacingUpd->maximum(), 200);
        dlg->TopUpd->setFocus();
        QTest::keyClick(dlg->TopUpd, Qt::Key_Up);
        QCOMPARE(dlg->TopUpd->value(), 99);
        QTest::keyClick(dlg->BottomUpd, Qt::Key_Up);
        QCOMPARE(dlg->BottomUpd->value(), 101);
        QTest::keyClick(dlg->RightUpd, Qt::Key_Up);
        QCOMPARE(dlg->RightUpd->value(), 99);
        QTest::keyClick(dlg->LeftUpd, Qt::Key_Up);
        QCOMPARE(dlg->LeftUpd->value(), 101);
    }

    // A remark adds a header line to page 1; typing on in a filled remark redraws only the
    // remark line; the page keys move through the pages.
    void remarkAndPageKeys()
    {
        auto dlg = dialog();
        const cPageLayout& l = dlg->Drawing.Layout;
        QCOMPARE(l.GetDriveInfoPos(1), l.GetPageHeaderPos() + 4 * l.lhHeader);
        QTest::keyClicks(dlg->RemarkEdt, QStringLiteral("A"));
        QCOMPARE(dlg->PaintCount, 1);
        dlg->PaintTimerTimer();
        QCOMPARE(l.GetDriveInfoPos(1), l.GetPageHeaderPos() + 5 * l.lhHeader);
        const QImage before = dlg->WhitePnl->Canvas;
        QTest::keyClicks(dlg->RemarkEdt, QStringLiteral("BCDEFGH"));
        QCOMPARE(dlg->PaintCount, 0);
        QVERIFY(dlg->WhitePnl->Canvas != before);

        const int last = dlg->PagesTotal;
        QVERIFY(last >= 3);
        dlg->CopiesUpd->setFocus();
        QTest::keyClick(dlg->CopiesUpd, Qt::Key_PageDown);
        QCOMPARE(dlg->PageUpd->value(), 2);
        QCOMPARE(dlg->CopiesUpd->value(), 1);
        QCOMPARE(dlg->PaintCount, 1);
        QTest::keyClick(dlg->CopiesUpd, Qt::Key_End);
        QCOMPARE(dlg->PageUpd->value(), last);
        QTest::keyClick(dlg->CopiesUpd, Qt::Key_PageDown);
        QCOMPARE(dlg->PageUpd->value(), last);
        QTest::keyClick(dlg->CopiesUpd, Qt::Key_Home);
        QCOMPARE(dlg->PageUpd->value(), 1);
        // A page key that the remark ignores reaches the dialog on its way up only once.
        QTest::keyClick(dlg->RemarkEdt, Qt::Key_PageDown);
        QCOMPARE(dlg->PageUpd->value(), 2);
        QTest::keyClick(dlg->RemarkEdt, Qt::Key_PageUp);
        QTest::keyClick(dlg->CopiesUpd, Qt::Key_PageUp);
        QCOMPARE(dlg->PageUpd->value(), 1);
        // A shown page beyond a shorter layout becomes its last page.
        QTest::keyClick(dlg->CopiesUpd, Qt::Key_End);
        setFont(*dlg, dlg->DataBtn, QFont(QStringLiteral("DejaVu Sans"), 6));
        QVERIFY(dlg->PagesTotal < last);
        QCOMPARE(dlg->PageUpd->value(), dlg->PagesTotal);
    }

    // The preview window's Print button opens the print dialog when a printer is installed.
    void previewWindowOpensTheDialog()
    {
        TListDlg list;
        list.HasPrinter = [] { return true; };
        QString title;
        QTimer::singleShot(0, &list, [&] {
            if (auto* dlg = qobject_cast<THardcopyDlg*>(QApplication::activeModalWidget())) {
                title = dlg->windowTitle();
                dlg->reject();
            }
        });
        QTest::mouseClick(list.PrintBtn, Qt::LeftButton);
        QCOMPARE(title, QStringLiteral("Print - Quarterly.dvp - Dorvan 7"));
        QVERIFY(m_ui->requests().isEmpty());
    }

    // Shown as the preview shows it, at its stored place and size, the window lies within the
    // screen and can be made no larger than the screen (run again at scale 2 on a 1280 x 1024
    // screen), in a desktop's 12 point font too, with its settings whole.
    void fitsTheScreen()
    {
        for (qreal factor : {1.0, 12.0 / 9.0}) {
            TextsFit::LargerFont font(factor);
            Parameters.HardcopyPos = cWindowPos();
            Parameters.HardcopyPos.Right = 900;
            Parameters.HardcopyPos.Bottom = 760;
            auto dlg = dialog();
            dlg->show();
            QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
            const QRect area = dlg->screen()->availableGeometry();
            QTRY_VERIFY2(area.contains(dlg->frameGeometry()),
                         qPrintable(QStringLiteral("%1x%2").arg(dlg->width()).arg(dlg->height())));
            QVERIFY(dlg->minimumWidth() <= area.width() && dlg->minimumHeight() <= area.height());
            QStringList cut = TextsFit::clipped(dlg.get());
            cut.removeIf([](const QString& c) { return c.startsWith("PrinterName2Lbl"); }); // a long file path
            QCOMPARE(cut, QStringList());
        }
    }

    // The settings and the printer's figures, the margins' text the longest, fit the window at
    // its least size, in a larger font too.
    void printerFiguresFit()
    {
        for (qreal factor : {1.0, 1.25}) {
            TextsFit::LargerFont font(factor);
            auto dlg = dialog();
            dlg->show();
            QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
            dlg->resize(dlg->minimumSize());
            QStringList cut = TextsFit::clipped(dlg.get());
            cut.removeIf([](const QString& c) { return c.startsWith("PrinterName2Lbl"); }); // a long file path
            QCOMPARE(cut, QStringList());
            const QLabel* margins = dlg->PrinterMargin2Lbl; // on one line where the screen has room
            QVERIFY(margins->width() >= margins->fontMetrics().horizontalAdvance(margins->text()));
            QVERIFY(dlg->WhitePnl->y() >= dlg->InfoPnl->geometry().bottom());
        }
    }
};

DORVAN_GUI_TEST_MAIN(TestHardcopyDlg)
#include "tst_hardcopydlg.moc"
