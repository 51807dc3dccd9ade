#include "foundation/windows/RadioTabStop.h"

#include "support/GuiTestMain.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

// The Tab stop of a group of radio buttons is its checked button, whichever way it came to be
// checked, for groups of a button group and of auto-exclusive buttons alike.
class TestRadioTabStop : public QObject
{
    Q_OBJECT

    static void press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }

private slots:
    void initTestCase() { KeepRadioTabStopsOnChecked(); }

    void tabLandsOnTheCheckedButton_data()
    {
        QTest::addColumn<bool>("buttonGroup");
        QTest::newRow("button group") << true;
        QTest::newRow("auto-exclusive") << false;
    }
    void tabLandsOnTheCheckedButton()
    {
        QFETCH(bool, buttonGroup);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* before = new QLineEdit(&window);
        layout->addWidget(before);
        QRadioButton* radios[3];
        auto* group = new QButtonGroup(&window);
        for (QRadioButton*& r : radios) {
            r = new QRadioButton(QStringLiteral("choice"), &window);
            layout->addWidget(r);
            if (buttonGroup)
                group->addButton(r);
        }
        auto* after = new QLineEdit(&window);
        layout->addWidget(after);
        radios[1]->setChecked(true);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // Into the group from either side: on the checked button, not the first or the last.
        before->setFocus();
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), radios[1]);
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), after);
        press(Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), radios[1]);

        // The user's choice by arrow is the stop when the focus comes back.
        press(Qt::Key_Down);
        QVERIFY(radios[2]->isChecked());
        press(Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), before);
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), radios[2]);

        // So is a choice the program makes while the focus is elsewhere.
        after->setFocus();
        radios[0]->setChecked(true);
        press(Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), radios[0]);
        press(Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), before);
    }

    // A group with nothing checked keeps Qt's rule: its first button is the stop, and the group
    // is one stop.
    void groupWithoutChoiceIsOneStop()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* before = new QLineEdit(&window);
        layout->addWidget(before);
        QRadioButton* first = nullptr;
        for (int i = 0; i < 3; ++i) {
            auto* r = new QRadioButton(QStringLiteral("choice"), &window);
            layout->addWidget(r);
            first = first ? first : r;
        }
        auto* after = new QLineEdit(&window);
        layout->addWidget(after);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        before->setFocus();
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), first);
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), after);
    }
};

DORVAN_GUI_TEST_MAIN(TestRadioTabStop)
#include "tst_radiotabstop.moc"
