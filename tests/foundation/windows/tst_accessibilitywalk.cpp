/*
 * Tests `AccessibilityFaults`, which walks a shown dialog and lists controls that a screen reader
 * could not name or read. Each data row builds widgets into a dialog with a vertical layout. The
 * test shows the dialog, waits until it is exposed, and checks whether the fault list is empty
 * against the row's expected flag, printing the faults when they disagree. `ThreeRows` supplies a
 * drawn list with three rows of height 20 whose texts come from the given list.
 */
#include "foundation/windows/LabelFor.h"
#include "foundation/windows/RowScrollArea.h"
#include "foundation/windows/ValueLabel.h"

#include "support/AccessibilityWalk.h"
#include "support/GuiTestMain.h"

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

namespace {

// Three drawn rows, reading `texts`.
class ThreeRows : public TRowScrollArea
{
public:
    // The row texts are kept as given; fewer than three texts leave the remaining rows reading
    // empty.
    ThreeRows(QWidget* parent, const QStringList& texts) : TRowScrollArea(parent), m_texts(texts) {}
    int RowCount() const override { return 3; }
    int RowHeight(int) const override { return 20; }
    // `QStringList::value` returns an empty string past the end, so an empty list makes every row
    // read nothing.
    QString RowText(int row) const override { return m_texts.value(row); }

private:
    QStringList m_texts;
};

} // namespace

// The walker that the window tests run: it finds the unnamed and role-less controls a screen
// reader would stumble on, and accepts the ways a control gets its name.
class TestAccessibilityWalk : public QObject
{
    Q_OBJECT

private slots:
    void findsWhatAScreenReaderMisses_data()
    {
        // Each row carries a function that fills the dialog, so widgets are created inside the
        // test after the dialog exists.
        QTest::addColumn<std::function<void(QDialog&)>>("build");
        QTest::addColumn<bool>("fault");
        using Build = std::function<void(QDialog&)>;
        QTest::newRow("edit without a name")
            << Build([](QDialog& d) { d.layout()->addWidget(new QLineEdit(&d)); }) << true;
        QTest::newRow("edit with a buddy label") << Build([](QDialog& d) {
            auto* edit = new QLineEdit(&d);
            auto* label = new QLabel(QStringLiteral("Name:"), &d);
            label->setBuddy(edit);
            d.layout()->addWidget(label);
            d.layout()->addWidget(edit);
        }) << false;
        // `SetLabelFor` is passed to `addWidget`, so the label is added to the layout while it
        // names an edit in a different panel.
        QTest::newRow("edit labelled from another panel") << Build([](QDialog& d) {
            auto* panel = new QWidget(&d);
            auto* edit = new QLineEdit(panel);
            d.layout()->addWidget(SetLabelFor(new QLabel(QStringLiteral("Name:"), &d), edit));
            d.layout()->addWidget(panel);
        }) << false;
        // A group box title is not accepted as the name of the edit inside it.
        QTest::newRow("edit in a group, named by the group's title") << Build([](QDialog& d) {
            auto* group = new QGroupBox(QStringLiteral(" File "), &d);
            (new QVBoxLayout(group))->addWidget(new QLineEdit(group));
            d.layout()->addWidget(group);
        }) << true;
        QTest::newRow("edit in a group with a name of its own") << Build([](QDialog& d) {
            auto* group = new QGroupBox(QStringLiteral(" File "), &d);
            auto* edit = new QLineEdit(group);
            edit->setAccessibleName(QStringLiteral("Size limit"));
            (new QVBoxLayout(group))->addWidget(edit);
            d.layout()->addWidget(group);
        }) << false;
        QTest::newRow("list without a name")
            << Build([](QDialog& d) { d.layout()->addWidget(new QListWidget(&d)); }) << true;
        QTest::newRow("list with a label") << Build([](QDialog& d) {
            auto* list = new QListWidget(&d);
            d.layout()->addWidget(SetLabelFor(new QLabel(QStringLiteral("Entries:"), &d), list));
            d.layout()->addWidget(list);
        }) << false;
        // An icon and a tooltip alone do not give the button a name.
        QTest::newRow("picture button without a name") << Build([](QDialog& d) {
            auto* b = new QPushButton(&d);
            b->setIcon(d.style()->standardIcon(QStyle::SP_DirOpenIcon));
            b->setToolTip(QStringLiteral("Browse"));
            d.layout()->addWidget(b);
        }) << true;
        QTest::newRow("picture button with a name") << Build([](QDialog& d) {
            auto* b = new QPushButton(&d);
            b->setAccessibleName(QStringLiteral("Browse"));
            d.layout()->addWidget(b);
        }) << false;
        // A plain widget that takes focus has no role or name and is reported.
        QTest::newRow("drawn control that takes the focus") << Build([](QDialog& d) {
            auto* w = new QWidget(&d);
            w->setFocusPolicy(Qt::StrongFocus);
            d.layout()->addWidget(w);
        }) << true;
        QTest::newRow("drawn list without a name") << Build([](QDialog& d) {
            d.layout()->addWidget(new ThreeRows(&d, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        }) << true;
        // Naming a drawn list is not enough when none of its rows has text.
        QTest::newRow("drawn list whose rows read nothing") << Build([](QDialog& d) {
            auto* rows = new ThreeRows(&d, {});
            rows->setAccessibleName(QStringLiteral("Rows"));
            d.layout()->addWidget(rows);
        }) << true;
        QTest::newRow("drawn list with a name and texts") << Build([](QDialog& d) {
            // One empty row is accepted as long as the list is named and other rows read text.
            auto* rows = new ThreeRows(&d, {QStringLiteral("a"), QString(), QStringLiteral("c")});
            rows->setAccessibleName(QStringLiteral("Rows"));
            d.layout()->addWidget(rows);
        }) << false;
        // An accessible name different from the label's text would hide the shown value, so it is
        // reported.
        QTest::newRow("label whose name hides its text") << Build([](QDialog& d) {
            auto* label = new QLabel(QStringLiteral("12 files"), &d);
            label->setAccessibleName(QStringLiteral("Files copied"));
            d.layout()->addWidget(label);
        }) << true;
        QTest::newRow("value label") << Build([](QDialog& d) {
            auto* label = new QLabel(QStringLiteral("12 files"), &d);
            // `NameValueLabel` names the label in the form the walker accepts while keeping its
            // value readable.
            NameValueLabel(label, QStringLiteral("Files copied"));
            d.layout()->addWidget(label);
        }) << false;
        // Hidden controls are skipped.
        QTest::newRow("hidden edit") << Build([](QDialog& d) {
            auto* edit = new QLineEdit(&d);
            d.layout()->addWidget(edit);
            edit->hide();
        }) << false;
        // The edit sits on a tab page that is not current, yet it is still walked and reported for
        // having no name.
        QTest::newRow("edit on a page not shown") << Build([](QDialog& d) {
            auto* tabs = new QTabWidget(&d);
            tabs->addTab(new QLabel(QStringLiteral("first")), QStringLiteral("First"));
            auto* page = new QWidget;
            new QLineEdit(page);
            tabs->addTab(page, QStringLiteral("Second"));
            d.layout()->addWidget(tabs);
        }) << true;
    }
    void findsWhatAScreenReaderMisses()
    {
        QFETCH(std::function<void(QDialog&)>, build);
        QFETCH(bool, fault);
        QDialog dialog;
        // The builders call `d.layout()`, so a layout must exist before `build` runs.
        new QVBoxLayout(&dialog);
        build(dialog);
        dialog.show();
        // Waiting for exposure ensures visibility and accessibility state are set before the walk.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QStringList faults = AccessibilityFaults(&dialog, QStringLiteral("dialog"));
        // The check passes when the emptiness of the fault list is the opposite of the expected
        // flag. On failure the faults are printed one per line.
        QVERIFY2(faults.isEmpty() != fault, qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

DORVAN_GUI_TEST_MAIN(TestAccessibilityWalk)
#include "tst_accessibilitywalk.moc"
