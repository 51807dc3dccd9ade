#include "foundation/InterfaceHelpers.h"
#include "foundation/windows/FolderBrowser.h"
#include "foundation/windows/Heartbeat.h"
#include "foundation/windows/RowScrollArea.h"
#include "foundation/windows/SimpleImageButton.h"
#include "foundation/windows/TextFitting.h"
#include "foundation/windows/TypingLimit.h"
#include "foundation/windows/WindowPlacement.h"
#include "support/GuiTestMain.h"
#include "support/ScriptedUi.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QToolTip>

#include <cmath>

namespace {

// Rows 30 and 10 high in turn (like a list of folders and pairs), in a view 100 high.
class Rows : public TRowScrollArea
{
public:
    int count = 20;
    int RowCount() const override { return count; }
    int RowHeight(int row) const override { return row % 2 ? 10 : 30; }
    using TRowScrollArea::updateRowRange;
};

} // namespace

// The image button, the heartbeat, window placement, fitting texts, the row scroll area and
// the folder picker, driven offscreen.
class TestSmallComponents : public QObject
{
    Q_OBJECT

    static QPixmap filled(Qt::GlobalColor color)
    {
        QPixmap p(8, 8);
        p.fill(color);
        return p;
    }

private slots:
    void imageButtonSwapsPictures();
    void heartbeatBlinksWhileEventsRun();
    void placeAndUnplaceWithSize();
    void placeKeepsWindowOnScreen();
    void placeAndStoreGiveBackTheSamePlace_data();
    void placeAndStoreGiveBackTheSamePlace();
    void windowWithoutPlaceOpensCentredOverItsOwner();
    void stackRowsStacksOnlyWhatDoesNotFit();
    void fitLabelCaption();
    void fittedCaptionFollowsTheWidth();
    void horizontalScrollBar();
    void rowScrollArea();
    void browseForFolder();
    void typingLimit_data();
    void typingLimit();
    void typingLimitRefusalIsSignalled_data();
    void typingLimitRefusalIsSignalled();
};

void TestSmallComponents::imageButtonSwapsPictures()
{
    TSimpleImageButton button;
    button.resize(20, 20);
    button.SetPictureUnpressed(filled(Qt::blue));
    button.SetPicturePressed(filled(Qt::red));
    button.setPixmap(button.PictureUnpressed());
    button.show();
    QSignalSpy clicks(&button, &TSimpleImageButton::clicked);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(button.pixmap().toImage(), filled(Qt::red).toImage());
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(button.pixmap().toImage(), filled(Qt::blue).toImage());
    QCOMPARE(clicks.count(), 1);

    // Without a pressed picture the shown one stays.
    TSimpleImageButton plain;
    plain.setPixmap(filled(Qt::green));
    QTest::mousePress(&plain, Qt::LeftButton, {}, QPoint(1, 1));
    QCOMPARE(plain.pixmap().toImage(), filled(Qt::green).toImage());
}

void TestSmallComponents::heartbeatBlinksWhileEventsRun()
{
    QWidget window;
    QLabel* label = new QLabel("*", &window);
    window.show();
    cHeartbeatThread heartbeat(label);
    QVERIFY(heartbeat.IsRunning());
    QTRY_VERIFY_WITH_TIMEOUT(label->isHidden(), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(!label->isHidden(), 3000);
    heartbeat.Terminate();
    QVERIFY(!heartbeat.IsRunning());
    heartbeat.UpdateLabel();
    QVERIFY(label->isHidden()); // one step by hand, then no more blinking
    QTest::qWait(cHeartbeatThread::IntervalMs * 2);
    QVERIFY(label->isHidden());
}

void TestSmallComponents::placeAndUnplaceWithSize()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect normal(area.left() + 40, area.top() + 30, 300, 200);
    cWindowPos pos{qint16(normal.left()), qint16(normal.top()), qint16(normal.left() + normal.width()),
                   qint16(normal.top() + normal.height()), true};
    // Windows that store their size open while the main window is shown, whose frame tells the
    // frame of a window that is still to be shown.
    QWidget mainWindow;
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    QWidget window;
    PlaceWindow(&window, pos, true);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(window.isMaximized());

    // A maximised window stores its normal rectangle, not the maximised one.
    cWindowPos stored;
    UnplaceWindow(&window, stored, true);
    QCOMPARE(stored, pos);

    window.showNormal();
    QTRY_COMPARE(window.frameGeometry(), normal);
    UnplaceWindow(&window, stored, true);
    QVERIFY(!stored.Maximized);
    QCOMPARE(stored.Right - stored.Left, 300);

    // Without the size only the position counts.
    cWindowPos corner{qint16(area.left() + 10), qint16(area.top() + 12), 0, 0, false};
    PlaceWindow(&window, corner, false);
    QCOMPARE(window.pos(), QPoint(area.left() + 10, area.top() + 12));
    cWindowPos back;
    UnplaceWindow(&window, back, false);
    QCOMPARE(back.Left, corner.Left);
    QCOMPARE(back.Top, corner.Top);
    QCOMPARE(back.Right, qint16(0));
}

void TestSmallComponents::placeKeepsWindowOnScreen()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    cWindowPos far{30000, 30000, 30300, 30200, false};
    PlaceWindow(&window, far, true);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(area.contains(window.frameGeometry()));
    QCOMPARE(window.frameGeometry().size(), QSize(300, 200));
}

// Stored positions are device-independent and outer: a window placed from a position and stored
// again gives back the same position, start after start, at any scale (this test also runs at
// scale 2); a position off every screen comes back on one, and a window larger than the screen
// is made to fit where its size is stored. The offscreen platform frames its windows too.
void TestSmallComponents::placeAndStoreGiveBackTheSamePlace_data()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::addColumn<bool>("useSize");
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QPoint>("expected"); // the frame's top left; its size is the stored one
    const QRect inside(area.left() + 23, area.top() + 17, 150, 100);
    QTest::newRow("position and size") << true << inside << inside.topLeft();
    QTest::newRow("position only") << false << inside << inside.topLeft();
    const QRect beyond(area.right() + 500, area.bottom() + 400, 150, 100);
    // Moved back to the bottom right corner, by the frame's size.
    QTest::newRow("off every screen, with size") << true << beyond << QPoint(-1, -1);
    QTest::newRow("off every screen, position only") << false << beyond << QPoint(-1, -1);
    const QRect above(area.left() - 300, area.top() - 200, 150, 100);
    QTest::newRow("above and left of the screen") << false << above << area.topLeft();
    const QRect tall(area.left() + 10, area.top() + 10, 150, area.height() * 2);
    QTest::newRow("taller than the screen") << true << tall << QPoint(area.left() + 10, area.top());
}

void TestSmallComponents::placeAndStoreGiveBackTheSamePlace()
{
    QFETCH(bool, useSize);
    QFETCH(QRect, stored);
    QFETCH(QPoint, expected);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize outer = useSize ? stored.size().boundedTo(area.size()) : QSize();
    cWindowPos pos{ClampToWindowPos(stored.left()), ClampToWindowPos(stored.top()),
                   ClampToWindowPos(stored.left() + stored.width()), ClampToWindowPos(stored.top() + stored.height()),
                   false};
    for (int start = 0; start < 3; ++start) {
        QWidget window;
        window.resize(150, 100);
        PlaceWindow(&window, pos, useSize);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect frame = window.frameGeometry();
        if (useSize)
            QTRY_COMPARE(window.frameGeometry().size(), outer);
        if (expected == QPoint(-1, -1))
            QCOMPARE(frame.bottomRight(), area.bottomRight());
        else
            QCOMPARE(frame.topLeft(), expected);
        cWindowPos back;
        UnplaceWindow(&window, back, useSize);
        QCOMPARE(QPoint(back.Left, back.Top), window.frameGeometry().topLeft());
        if (useSize)
            QCOMPARE(QSize(back.Right - back.Left, back.Bottom - back.Top), outer);
        if (start > 0) // the next start gives back exactly what the first stored
            QCOMPARE(back, pos);
        pos = back;
    }
}

// A window whose size is stored but not its place opens at that size centred over its owner;
// along a side where the screen leaves no room for that, centred on the screen. Once stored,
// its place is its own.
void TestSmallComponents::windowWithoutPlaceOpensCentredOverItsOwner()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    owner.setGeometry(area.left() + area.width() / 2 - 100, area.top() + 40, 300, 200);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    const QRect over = owner.frameGeometry();
    const int tall = area.height() - 20; // no room above or below the owner
    cWindowPos pos{0, 0, 200, qint16(tall), false, false};
    QWidget window(&owner, Qt::Window);
    PlaceWindow(&window, pos, true);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(window.frameGeometry().size(), QSize(200, tall));
    QCOMPARE(window.frameGeometry().left(), over.left() + (over.width() - 200) / 2);
    QCOMPARE(window.frameGeometry().top(), area.top() + 10);
    cWindowPos back = pos;
    UnplaceWindow(&window, back, true);
    QVERIFY(back.Placed);
    QCOMPARE(back.Right - back.Left, 200);
    QCOMPARE(back.Bottom - back.Top, tall);

    // A window whose least size passes the stored size opens centred at the size it grows to.
    QWidget grown(&owner, Qt::Window);
    grown.setMinimumSize(260, 150);
    PlaceWindow(&grown, cWindowPos{0, 0, 120, 80, false, false}, true);
    grown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grown));
    QTRY_COMPARE(grown.size(), QSize(260, 150));
    const QRect frame = grown.frameGeometry();
    QCOMPARE(frame.topLeft(),
             over.topLeft() + QPoint((over.width() - frame.width()) / 2, (over.height() - frame.height()) / 2));
}

// Rows are stacked in the order given until the window's least width fits the screen, that least
// width counted anew after each row: also where the row lies in a nested layout or in a panel.
void TestSmallComponents::stackRowsStacksOnlyWhatDoesNotFit()
{
    QWidget form;
    const int room = WindowRoom(&form).width();
    const auto row = [](std::initializer_list<int> widths) {
        auto* r = new QBoxLayout(QBoxLayout::LeftToRight);
        r->setContentsMargins(0, 0, 0, 0);
        r->setSpacing(0);
        for (int w : widths) {
            auto* part = new QWidget;
            part->setMinimumWidth(w);
            r->addWidget(part);
        }
        return r;
    };
    // A panel whose row asks for 1.2 times the room, a row that holds a row of 0.8 and asks for
    // 1.2, and a row of 0.9.
    auto* panel = new QWidget(&form);
    QBoxLayout* inPanel = row({room * 6 / 10, room * 6 / 10});
    panel->setLayout(inPanel);
    QBoxLayout* inner = row({room * 4 / 10, room * 4 / 10});
    QBoxLayout* outer = row({room * 4 / 10});
    outer->insertLayout(0, inner);
    QBoxLayout* last = row({room * 45 / 100, room * 45 / 100});
    auto* formLayout = new QVBoxLayout(&form);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->addWidget(panel);
    formLayout->addLayout(outer);
    formLayout->addLayout(last);

    StackRowsToFit(&form, {inPanel, outer, last, inner});
    QCOMPARE(inPanel->direction(), QBoxLayout::TopToBottom);
    QCOMPARE(outer->direction(), QBoxLayout::TopToBottom);
    // The window fits now: the rest stay side by side.
    QCOMPARE(last->direction(), QBoxLayout::LeftToRight);
    QCOMPARE(inner->direction(), QBoxLayout::LeftToRight);
    QCOMPARE(form.layout()->totalMinimumSize().width(), 2 * (room * 45 / 100));
}

void TestSmallComponents::fitLabelCaption()
{
    QLabel label;
    label.resize(120, 20);
    QCOMPARE(FitLabelCaption(&label, "short"), QStringLiteral("short"));
    const QString longText = QStringLiteral("C:\\a rather long folder name\\with another long part\\file.txt");
    const QString fitted = FitLabelCaption(&label, longText);
    QVERIFY(fitted.contains(" ... "));
    QVERIFY(fitted.startsWith("C:\\"));
    QVERIFY(fitted.endsWith("file.txt"));
    QVERIFY(CanvasTextWidth(&label, fitted) <= label.width());
    QCOMPARE(DCTextExtent(label.font(), QString()), QSize(0, 0));
    QVERIFY(CanvasTextExtent(&label, "x").height() > 0);

    // The text is the one that taking out the middle character, one at a time, until the rest
    // and " ... " fit would give; it is found without measuring once per character.
    const auto oneAtATime = [](const QLabel& l, const QString& caption) {
        const QFontMetricsF metrics(l.font());
        const qreal w0 = metrics.horizontalAdvance(QStringLiteral(" ... "));
        qreal w = metrics.horizontalAdvance(caption);
        QString text = caption;
        qsizetype removedAt = -1;
        while (l.width() < std::ceil(w) && !text.isEmpty()) {
            removedAt = std::max<qsizetype>(text.size() / 2 - 1, 0);
            text.remove(removedAt, 1);
            w = metrics.horizontalAdvance(text) + w0;
        }
        if (removedAt >= 0)
            text.insert(removedAt, QStringLiteral(" ... "));
        return text;
    };
    for (const int width : {0, 1, 30, 57, 120, 121, 300}) {
        label.resize(width, 20);
        for (const QString& caption : {QStringLiteral("x"), QStringLiteral("ab"), longText, longText + "z",
                                       QStringLiteral("in S:\\a\\b\\c and D:\\backup\\a\\b\\c")})
            QCOMPARE(FitLabelCaption(&label, caption), oneAtATime(label, caption));
    }

    // A path of a deeply nested folder: fitting it stays quick.
    label.resize(400, 20);
    const QString deep = QStringLiteral("C:") + QStringLiteral("\\a folder with a long name").repeated(4000);
    const QString fittedDeep = FitLabelCaption(&label, deep);
    QVERIFY(fittedDeep.startsWith("C:\\a folder"));
    QVERIFY(fittedDeep.contains(" ... "));
    QVERIFY(CanvasTextWidth(&label, fittedDeep) <= label.width());
}

// A caption set while the label is shown is fitted again when the label's width changes (its
// window laid out anew once shown), to that width; widened again, it shows whole.
void TestSmallComponents::fittedCaptionFollowsTheWidth()
{
    QWidget window;
    auto* label = new QLabel(&window);
    label->setGeometry(0, 0, 600, 20);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString caption = QStringLiteral("Balance sheet with notes for the auditors of the year.xlsx");
    SetFittedCaption(label, caption);
    QCOMPARE(label->text(), caption);
    label->resize(120, 20);
    QVERIFY(label->text().contains(QStringLiteral(" ... ")));
    QVERIFY(CanvasTextWidth(label, label->text()) <= label->width());
    label->resize(600, 20);
    QCOMPARE(label->text(), caption);
}

void TestSmallComponents::horizontalScrollBar()
{
    QListWidget list;
    list.resize(80, 100);
    list.addItem(QStringLiteral("a very long entry that does not fit into the narrow list box at all"));
    list.show();
    const int extent = SetHorizontalScrollBar(&list);
    QCOMPARE(extent, CanvasTextWidth(&list, list.item(0)->text()) + 5);
    QTRY_VERIFY(list.horizontalScrollBar()->maximum() > 0);
}

// The scroll bar counts rows; scrolling to a row moves the view as little as needed, whatever
// the heights of the rows between.
void TestSmallComponents::rowScrollArea()
{
    Rows rows;
    rows.setFrameShape(QFrame::NoFrame);
    rows.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rows.resize(200, 100);
    rows.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rows));
    QCOMPARE(rows.viewport()->height(), 100);
    // The last top shows rows 15 to 19 (10 + 30 + 10 + 30 + 10); row 14 would not fit.
    QCOMPARE(rows.verticalScrollBar()->maximum(), 15);
    QCOMPARE(rows.VisibleRows(), 4); // 30 + 10 + 30 + 10; the fifth ends at 110
    QCOMPARE(rows.ItemAtPos(QPoint(5, 35)), 1);
    QCOMPARE(rows.ItemAtPos(QPoint(-1, 35)), -1);

    rows.MakeVisible(12); // rows 9 to 12 fill 80; row 8 would make 110
    QCOMPARE(rows.TopIndex(), 9);
    QCOMPARE(rows.ItemRect(12), QRect(0, 50, rows.viewport()->width(), 30));
    QCOMPARE(rows.ItemRect(8), QRect());
    rows.MakeVisible(10); // in view already
    QCOMPARE(rows.TopIndex(), 9);
    rows.MakeVisible(3);
    QCOMPARE(rows.TopIndex(), 3);

    // A row higher than the view is shown from its top.
    rows.resize(200, 20);
    QCOMPARE(rows.viewport()->height(), 20);
    rows.MakeVisible(6);
    QCOMPARE(rows.TopIndex(), 6);
    QCOMPARE(rows.VisibleRows(), 0);
    QCOMPARE(rows.verticalScrollBar()->maximum(), 19);

    // Fewer rows than the view holds: nothing to scroll; below the last row is no row.
    rows.resize(200, 100);
    rows.count = 2;
    rows.updateRowRange();
    QCOMPARE(rows.verticalScrollBar()->maximum(), 0);
    QCOMPARE(rows.ItemAtPos(QPoint(5, 45)), -1);
}

void TestSmallComponents::browseForFolder()
{
    const QString folder = TestEnvironment::home() + QStringLiteral("/picked");
    QVERIFY(QDir().mkpath(folder));
    bool newFolderShown = true;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Please select a directory:"));
        if (QWidget* button = dialog->findChild<QWidget*>(QStringLiteral("newFolderButton")))
            newFolderShown = button->isVisibleTo(dialog);
        dialog->setDirectory(folder);
        dialog->selectFile(folder);
        static_cast<QDialog*>(dialog)->accept(); // the file dialog checks the choice
    });
    const QString chosen = BrowseForFolder(nullptr, TestEnvironment::win(TestEnvironment::home()),
                                           QStringLiteral("Please select a directory:"), false);
    QCOMPARE(chosen, TestEnvironment::win(folder) + QLatin1Char('\\'));
    QVERIFY(!newFolderShown);

    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    QVERIFY(BrowseForFolder(nullptr, QString(), QStringLiteral("x"), true).isEmpty());
}

void TestSmallComponents::typingLimit_data()
{
    QTest::addColumn<int>("echo");
    QTest::newRow("plain") << int(QLineEdit::Normal);
    QTest::newRow("password") << int(QLineEdit::Password);
}

// The limit holds typing back but never cuts a text the program sets: a long loaded value stays
// whole, may be shortened, and does not grow again.
void TestSmallComponents::typingLimit()
{
    QFETCH(int, echo);
    QLineEdit edit;
    edit.setEchoMode(QLineEdit::EchoMode(echo));
    SetTypingLimit(&edit, 4, new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*"))));
    edit.show();
    edit.setFocus();
    QTest::keyClicks(&edit, QStringLiteral("12a345"));
    QCOMPARE(edit.text(), QStringLiteral("1234"));

    edit.setText(QStringLiteral("1234567"));
    QCOMPARE(edit.text(), QStringLiteral("1234567"));
    edit.end(false);
    QTest::keyClicks(&edit, QStringLiteral("8"));
    QCOMPARE(edit.text(), QStringLiteral("1234567"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(edit.text(), QStringLiteral("123456"));
    QTest::keyClicks(&edit, QStringLiteral("7"));
    QCOMPARE(edit.text(), QStringLiteral("123456"));
    edit.selectAll();
    QTest::keyClicks(&edit, QStringLiteral("98"));
    QCOMPARE(edit.text(), QStringLiteral("98"));
}

// Typing or a paste that the limit refuses is met with the desktop's sign, once: a beep and a
// tool tip that gives the limit. A character the field does not take is refused without it.
void TestSmallComponents::typingLimitRefusalIsSignalled_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("signalled");
    QTest::newRow("paste into an empty field") << ""
                                               << "123456"
                                               << "" << true;
    QTest::newRow("paste at the end") << "12"
                                      << "345"
                                      << "" << true;
    QTest::newRow("typed past the limit") << "1234"
                                          << ""
                                          << "5" << true;
    QTest::newRow("paste that fits") << "1"
                                     << "234"
                                     << "" << false;
    QTest::newRow("letter in a number") << "1"
                                        << ""
                                        << "a" << false;
}

void TestSmallComponents::typingLimitRefusalIsSignalled()
{
    QFETCH(QString, start);
    QFETCH(QString, pasted);
    QFETCH(QString, typed);
    QFETCH(bool, signalled);
    ScriptedUi ui;
    QWidget window;
    auto* edit = new QLineEdit(&window);
    SetTypingLimit(edit, 4, new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*"))));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    edit->setFocus();
    edit->setText(start);
    edit->end(false);
    if (!pasted.isEmpty()) {
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    }
    QTest::keyClicks(edit, typed);
    QCoreApplication::processEvents();
    const QString expected = signalled ? start : (start + pasted).left(4);
    QCOMPARE(edit->text(), expected);
    QCOMPARE(ui.events().count("beep"), signalled ? 1 : 0);
    QCOMPARE(QToolTip::isVisible(), signalled);
    if (signalled)
        QCOMPARE(QToolTip::text(), QStringLiteral("This field holds at most 4 characters."));
    QToolTip::hideText();
}

DORVAN_GUI_TEST_MAIN(TestSmallComponents)
#include "tst_smallcomponents.moc"
