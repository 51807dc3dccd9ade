#include "foundation/windows/ReflowGrid.h"

#include "support/GuiTestMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

// The grid of captioned rows that gives way to lines: a grid where the width allows, lines below
// their captions where it does not, and at every width it can take nothing beyond its right edge,
// nothing over another cell and nothing below the height it asks for.
class TestReflowGrid : public QObject
{
    Q_OBJECT

    // A page as the options dialog has them: captioned rows of check boxes and a file edit, a
    // long text that wraps, a row of buttons, and two groups side by side.
    struct Page
    {
        std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
        ReflowGrid* grid = new ReflowGrid(host.get());
        QList<QLabel*> captions;
        QList<QCheckBox*> reports;
        QList<QLineEdit*> files;
        QLabel* text = nullptr;
        QGroupBox *left = nullptr, *right = nullptr;

        Page()
        {
            int row = 0;
            for (const QString& caption :
                 {QStringLiteral("No differences found:"), QStringLiteral("Not enough storage space:")}) {
                captions << new QLabel(caption, host.get());
                reports << new QCheckBox(QStringLiteral("Report"), host.get());
                files << new QLineEdit(host.get());
                grid->addWidget(captions.last(), row, 0);
                grid->addWidget(reports.last(), row, 1);
                grid->addWidget(new QCheckBox(QStringLiteral("Sound:"), host.get()), row, 2);
                grid->addWidget(files.last(), row, 3);
                ++row;
            }
            grid->setColumnStretch(3, 1);
            text = new QLabel(QStringLiteral("If you do not enter a user name and/or password here, you will be "
                                             "prompted at login."),
                              host.get());
            text->setWordWrap(true);
            grid->addWidget(text, row++, 0, 1, 4);
            // A row of buttons that runs on to further lines.
            auto* buttons = new ReflowGrid;
            buttons->setCaptions(false);
            for (int column = 0; column < 5; ++column)
                buttons->addWidget(new QPushButton(QStringLiteral("Button %1").arg(column), host.get()), 0, column);
            grid->addLayout(buttons, row++, 0, 1, 4);
            auto* halves = new ReflowGrid;
            halves->setIndent(0);
            left = new QGroupBox(QStringLiteral("Error diagnosis"), host.get());
            right = new QGroupBox(QStringLiteral("Error prevention and handling"), host.get());
            for (QGroupBox* box : {left, right}) {
                auto* inner = new ReflowGrid(box);
                inner->addWidget(new QCheckBox(QStringLiteral("Show extra information"), box), 0, 0);
                inner->addWidget(new QPushButton(QStringLiteral("Log ..."), box), 0, 1);
            }
            halves->addWidget(left, 0, 0);
            halves->addWidget(right, 0, 1);
            halves->setColumnStretch(0, 1);
            halves->setColumnStretch(1, 1);
            grid->addLayout(halves, row, 0, 1, 4);
            host->show();
        }

        // Lays the page out at `width`, as high as it asks to be there.
        void layOut(int width)
        {
            host->setFixedSize(width, grid->heightForWidth(width));
            grid->activate();
            grid->setGeometry(host->rect());
        }

        QList<QWidget*> cells() const
        {
            QList<QWidget*> all;
            for (QWidget* w : host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                all << w;
            return all;
        }
    };

private slots:
    void initTestCase()
    {
        QFont font = QApplication::font();
        font.setPointSize(12);
        QApplication::setFont(font);
    }

    // From wide to as narrow as the page can be.
    void fitsEveryWidth_data()
    {
        QTest::addColumn<int>("share"); // of the way from the least width to a wide one, in %
        for (int share : {100, 80, 60, 40, 20, 0})
            QTest::newRow(qPrintable(QStringLiteral("%1%").arg(share))) << share;
    }
    void fitsEveryWidth()
    {
        QFETCH(int, share);
        Page page;
        const int least = page.grid->minimumSize().width();
        const int wide = page.grid->sizeHint().width() + 200;
        QVERIFY(least < page.grid->sizeHint().width());
        const int width = least + (wide - least) * share / 100;
        page.layOut(width);
        const QList<QWidget*> cells = page.cells();
        for (QWidget* c : cells) {
            QVERIFY2(page.host->rect().contains(c->geometry()),
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 in %6x%7")
                                    .arg(QString::fromLatin1(c->metaObject()->className()))
                                    .arg(c->x())
                                    .arg(c->y())
                                    .arg(c->width())
                                    .arg(c->height())
                                    .arg(page.host->width())
                                    .arg(page.host->height())));
            QVERIFY(c->width() >= c->minimumSizeHint().width());
            if (auto* label = qobject_cast<QLabel*>(c); label && label->wordWrap())
                QVERIFY(label->height() >= label->heightForWidth(label->width()));
            for (QWidget* other : cells) {
                if (other != c)
                    QVERIFY2(!c->geometry().intersects(other->geometry()),
                             qPrintable(c->metaObject()->className() + QStringLiteral(" covers ") +
                                        other->metaObject()->className()));
            }
        }
    }

    // Wide, the columns line up; narrow, each caption has a line of its own with its row's cells
    // indented below it, and the halves stack, each as wide as the page.
    void givesWayToLines()
    {
        Page page;
        page.layOut(page.grid->sizeHint().width() + 100);
        QVERIFY(!page.grid->isReflowed());
        QCOMPARE(page.reports[0]->x(), page.reports[1]->x());
        QCOMPARE(page.files[0]->x(), page.files[1]->x());
        QVERIFY(page.reports[0]->x() > page.captions[1]->geometry().right());
        QCOMPARE(page.captions[0]->y() + page.captions[0]->height() / 2,
                 page.reports[0]->y() + page.reports[0]->height() / 2);
        QCOMPARE(page.files[0]->geometry().right(), page.grid->contentsRect().right());
        QCOMPARE(page.left->y(), page.right->y());

        page.layOut(page.grid->minimumSize().width());
        QVERIFY(page.grid->isReflowed());
        for (int k = 0; k < 2; ++k) {
            QVERIFY(page.reports[k]->y() > page.captions[k]->geometry().bottom());
            QVERIFY(page.reports[k]->x() > page.captions[k]->x());
        }
        QCOMPARE(page.reports[0]->x(), page.reports[1]->x());
        QVERIFY(page.right->y() > page.left->geometry().bottom());
        QCOMPARE(page.left->x(), page.right->x());
        QCOMPARE(page.left->width(), page.right->width());
    }
};

DORVAN_GUI_TEST_MAIN(TestReflowGrid)
#include "tst_reflowgrid.moc"
