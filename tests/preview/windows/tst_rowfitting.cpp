#include "engine/Candidates.h"
#include "foundation/Parameters.h"
#include "preview/windows/ListDrawing.h"
#include "preview/windows/PrintedPage.h"

#include "support/GuiTestMain.h"
#include "support/PreviewRun.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QTest>

#include <memory>

// How the preview list's rows and the printed page's rows fit a side's directory and name into
// its column: the middle ellipsis, a shortened directory, " ... " alone, the forced path of a
// missing side; and the row heights for other font sizes. The screen and the paper share the
// rules, so every case runs on both.

namespace {

// A text the painter drew, with the clip rectangle in force (null without clipping).
struct DrawnText
{
    QString text;
    QRect clip;
};

// Records the texts drawn on it; everything else is dropped.
class RecordingEngine final : public QPaintEngine
{
public:
    RecordingEngine() : QPaintEngine(AllFeatures) {}

    QList<DrawnText> texts;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }
    void updateState(const QPaintEngineState& s) override
    {
        if (s.state() & DirtyClipRegion)
            m_clip = s.clipRegion().boundingRect();
        if (s.state() & DirtyClipPath)
            m_clip = s.clipPath().boundingRect().toAlignedRect();
        if (s.state() & DirtyClipEnabled)
            m_clipOn = s.isClipEnabled();
        if (s.state() & (DirtyClipRegion | DirtyClipPath))
            m_clipOn = s.clipOperation() != Qt::NoClip;
    }
    void drawTextItem(const QPointF&, const QTextItem& item) override
    {
        texts.append({item.text(), m_clipOn ? m_clip : QRect()});
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawEllipse(const QRectF&) override {}

private:
    QRect m_clip;
    bool m_clipOn = false;
};

class RecordingDevice final : public QPaintDevice
{
public:
    mutable RecordingEngine engine;

    QPaintEngine* paintEngine() const override { return &engine; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
        case PdmHeight:
            return 8000;
        case PdmWidthMM:
        case PdmHeightMM:
            return 2117;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        default:
            return 0;
        }
    }
};

// One way of drawing a pair row: the list on screen or the printed page. Gives the source
// side's name column and its fonts, and draws a pair's row onto a painter.
class RowKind
{
public:
    virtual ~RowKind() = default;
    virtual const cRowDrawing& drawing() const = 0;
    virtual void setForcePaths(bool force) = 0;
    virtual QFont regular() const = 0;
    virtual QFont bold() const = 0;
    // The left edge and width of the source side's name column in the two-line layout.
    virtual std::pair<int, int> nameColumn() const = 0;
    virtual void draw(QPainter& p, const cCandidate& pc) const = 0;
};

class ScreenRow final : public RowKind
{
public:
    ScreenRow()
    {
        Parameters.Preview.pFontName = QStringLiteral("DejaVu Sans");
        Parameters.Preview.pFontSize = 8;
        m_list.Setup(QPalette(), 96);
    }
    const cRowDrawing& drawing() const override { return m_list; }
    void setForcePaths(bool force) override { Parameters.Preview.pForcePaths = force; }
    QFont regular() const override { return m_list.Font; }
    QFont bold() const override { return m_list.BoldFont; }
    std::pair<int, int> nameColumn() const override
    {
        const cRowDrawing::cPairColumns c = m_list.PairColumns(m_list.szMargin, Width - m_list.szMargin, false);
        return {c.srcX, c.nameWidth};
    }
    void draw(QPainter& p, const cCandidate& pc) const override
    {
        m_list.DrawPairRow(p, QRect(0, 0, Width, m_list.szBigItem), 0, &pc, false, false);
    }

private:
    static constexpr int Width = 900;
    mutable cListDrawing m_list;
};

class PaperRow final : public RowKind
{
public:
    PaperRow()
    {
        m_page.Page.SizeX = 794;
        m_page.Page.SizeY = 1123;
        m_page.Layout.Real = {40, 40, 754, 1083};
        m_page.DataFont = m_page.HeaderFont = QFont(QStringLiteral("DejaVu Sans"), 8);
        m_page.GetDisplaySizes();
    }
    const cRowDrawing& drawing() const override { return m_page; }
    void setForcePaths(bool force) override { m_page.ForcePaths = force; }
    QFont regular() const override { return m_page.DataPixelFont(false); }
    QFont bold() const override { return m_page.DataPixelFont(true); }
    std::pair<int, int> nameColumn() const override
    {
        const cEdges& r = m_page.Layout.Real;
        const cRowDrawing::cPairColumns c =
            m_page.PairColumns(r.Left + m_page.szMargin, r.Right - m_page.szMargin, false);
        return {c.srcX, c.nameWidth};
    }
    void draw(QPainter& p, const cCandidate& pc) const override
    {
        m_page.PrintCandidate(p, &pc, false, 100, 100 + m_page.szBigItem, false);
    }

private:
    cPrintedPage m_page;
};

std::unique_ptr<RowKind> rowKind(const QString& name)
{
    if (name == QLatin1String("screen"))
        return std::make_unique<ScreenRow>();
    return std::make_unique<PaperRow>();
}

// `seed` grown by `piece` in front of it until its width in `font` passes `width`.
QString wider(const QString& seed, const QString& piece, const QFont& font, int width)
{
    QString s = seed;
    while (QFontMetrics(font).horizontalAdvance(s) <= width)
        s.prepend(piece);
    return s;
}

} // namespace

class TestRowFitting : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        PreviewRun::reset();
        Parameters.ThisOneLineFiles = false;
    }

    void sideFitsItsColumn_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("fitting");   // how the name and directory are made to fit
        QTest::addColumn<QStringList>("drawn"); // D the directory, F the name, ... the ellipsis
        const std::pair<const char*, QStringList> cases[] = {
            {"both fit", {"D", "F"}},
            {"name too wide", {"F", "...", "F"}},
            {"directory shortened", {"D", "...", "D", "F"}},
            {"no room for the directory", {"...", "F"}},
            {"missing side", {}},
            {"missing side, path forced", {"D"}},
            {"missing side, long path forced", {"D", "...", "D"}},
        };
        for (const char* kind : {"screen", "paper"}) {
            for (const auto& [fitting, drawn] : cases)
                QTest::addRow("%s: %s", kind, fitting)
                    << QString::fromLatin1(kind) << QString::fromLatin1(fitting) << drawn;
        }
    }
    void sideFitsItsColumn()
    {
        QFETCH(QString, kind);
        QFETCH(QString, fitting);
        QFETCH(QStringList, drawn);
        const std::unique_ptr<RowKind> row = rowKind(kind);
        const cRowDrawing& d = row->drawing();
        const auto [x, N] = row->nameColumn();
        const QFontMetrics regular(row->regular()), bold(row->bold());

        QString D = QStringLiteral("\\data\\");
        QString filen = QStringLiteral("a");
        if (fitting == QLatin1String("name too wide"))
            filen = wider(filen, QStringLiteral("W"), row->bold(), N);
        if (fitting.contains(QLatin1String("long")) || fitting == QLatin1String("directory shortened"))
            D = wider(D, QStringLiteral("\\folder"), row->regular(), N);
        if (fitting == QLatin1String("no room for the directory")) {
            // A name that leaves fewer pixels than " ... " needs.
            filen = wider(filen, QStringLiteral("i"), row->bold(), N - d.szEllipsis - bold.horizontalAdvance(".txt"));
            const int room = N - bold.horizontalAdvance(filen + ".txt");
            QVERIFY(room > 0 && room < d.szEllipsis);
        }
        const bool missing = fitting.startsWith(QLatin1String("missing"));
        row->setForcePaths(fitting.contains(QLatin1String("forced")));
        Parameters.SrcDirectories.add(D);
        Parameters.DestDirectories.add(QStringLiteral("\\elsewhere\\"));
        const cCandidate pc(0, filen, QStringLiteral(".txt"), PreviewRun::side(missing ? -1 : 1234),
                            PreviewRun::side(-1), cfForward);

        RecordingDevice device;
        {
            QPainter p(&device);
            row->draw(p, pc);
        }
        // What stands in the source side's name column.
        QStringList shown;
        QList<QRect> clips;
        for (const DrawnText& t : std::as_const(device.engine.texts)) {
            if (t.clip.isNull() || t.clip.left() < x || t.clip.right() >= x + N)
                continue;
            const QString word = t.text == D                        ? QStringLiteral("D")
                                 : t.text == filen + ".txt"         ? QStringLiteral("F")
                                 : t.text == QLatin1String(" ... ") ? QStringLiteral("...")
                                                                    : QString();
            if (word.isEmpty())
                continue;
            shown << word;
            clips << t.clip;
        }
        QCOMPARE(shown, drawn);
        if (drawn.isEmpty())
            return;
        // The texts fill the column from its left edge to its right one.
        QCOMPARE(clips.first().left(), x);
        QCOMPARE(clips.last().right() + 1, x + N);
        const int dots = int(drawn.indexOf(QStringLiteral("...")));
        if (dots > 0)
            QCOMPARE(clips[dots].width(), d.szEllipsis);
        else if (dots == 0)
            QVERIFY(clips[0].width() < d.szEllipsis);
    }

    // On screen a row is the text height plus 4 pixels (two lines: twice it plus 8), at least as
    // high as the arrow; on paper exactly one or two data lines, however small.
    void rowHeights_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("little");
        QTest::addColumn<int>("big");
        QTest::newRow("8 points") << 8 << 16 << 30;
        QTest::newRow("20 points") << 20 << 31 << 62;
        QTest::newRow("4 points, raised to the arrow") << 4 << 16 << 18;
    }
    void rowHeights()
    {
        QFETCH(int, points);
        QFETCH(int, little);
        QFETCH(int, big);
        Parameters.Preview.pFontSize = points;
        cListDrawing list;
        list.Setup(QPalette(), 96);
        QCOMPARE(list.FolderHeight(), little);
        QCOMPARE(list.PairHeight(true), little);
        QCOMPARE(list.PairHeight(false), big);

        cPrintedPage page;
        page.DataFont = page.HeaderFont = QFont(QStringLiteral("DejaVu Sans"), points);
        page.GetDisplaySizes();
        const int line = QFontMetrics(page.DataPixelFont(false)).height();
        QCOMPARE(page.Layout.lhData, line);
        QCOMPARE(page.szLittleItem, line);
        QCOMPARE(page.szBigItem, 2 * line);
    }
};

DORVAN_GUI_TEST_MAIN(TestRowFitting)
#include "tst_rowfitting.moc"
