/*
 * Checks the variable menu that InstallVariableMenu puts on a QLineEdit. One set of tests reads
 * the menu's sub-menus and compares their texts and numeric tags per field. Another triggers
 * single items and checks the text, caret and undo step that result. The last two drive real right
 * clicks through the window handle, on an edit with and without focus. The clock is fixed once for
 * the whole test object, so the constant values inserted are known in advance.
 */
#include "foundation/Variables.h"
#include "foundation/windows/VariableMenu.h"
#include "support/GuiTestMain.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWindow>

#include <memory>

// The right-click menus of edits that accept variables, driven on real line edits offscreen.
class TestVariableMenu : public QObject
{
    Q_OBJECT

    // The texts of a menu's actions in order, "-" for a separator.
    static QStringList texts(const QMenu* menu)
    {
        QStringList r;
        for (const QAction* a : menu->actions())
            r << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return r;
    }

    // Collects each non-separator action's data as an int; separators are skipped, so a list with
    // one "-" in texts() has one entry fewer here.
    static QList<int> tags(const QMenu* menu)
    {
        QList<int> r;
        for (const QAction* a : menu->actions())
            if (!a->isSeparator())
                r << a->data().toInt();
        return r;
    }

    // The item `text` of the sub-menu `subMenu` in `menu`.
    static QAction* item(const QMenu* menu, const char* subMenu, const QString& text)
    {
        // findChild matches the sub-menu's object name, not its title, and searches nested
        // children too; the result is null when either the sub-menu or the item is absent.
        const auto* sub = menu->findChild<QMenu*>(QLatin1String(subMenu));
        if (!sub)
            return nullptr;
        for (QAction* a : sub->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }

    // Presses the right button on `edit` as the window system delivers it: the press, then the
    // context-menu request. Returns the pop-up that opened.
    static QMenu* rightClick(QLineEdit* edit)
    {
        QWidget* top = edit->window();
        // The press is sent to the top-level window, so the edit's centre is mapped into that
        // window's coordinates.
        const QPoint at = edit->mapTo(top, edit->rect().center());
        QTest::mousePress(top->windowHandle(), Qt::RightButton, {}, at);
        // Null when no pop-up is active after the press, which the callers check with QVERIFY.
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    static void closePopup(QMenu* menu)
    {
        // The release lands outside the menu's area, so it cannot trigger an item before the menu
        // is hidden.
        QTest::mouseRelease(menu->windowHandle(), Qt::RightButton, {}, QPoint(-5, -5));
        menu->hide();
    }

private slots:
    // QtTest runs initTestCase before every test slot and cleanupTestCase after all of them, and
    // it pairs each slot with its _data slot by name.
    void initTestCase();
    void cleanupTestCase();
    void itemLists_data();
    void itemLists();
    void insertItem_data();
    void insertItem();
    void rightClickOnInactiveEditAppends();
    void rightClickOnActiveEditKeepsSelection();
};

void TestVariableMenu::initTestCase()
{
    // Fixed at 2031-03-05 07:08:09, which is why the constant YEAR inserts "2031" and DAY inserts
    // "05" in insertItem.
    VariableSources::setClock([] { return QDateTime(QDate(2031, 3, 5), QTime(7, 8, 9)); });
}

void TestVariableMenu::cleanupTestCase()
{
    // Passes an empty function in place of the fixed clock set in initTestCase.
    VariableSources::setClock({});
}

void TestVariableMenu::itemLists_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QList<int>>("slotNumbers");
    QTest::addColumn<QStringList>("functions");
    QTest::addColumn<QList<int>>("functionTags");

    // Slot numbers follow menu order, not numeric order; itemLists turns each slot into a variable
    // tag (100 + slot) and a constant tag (200 + slot).
    QTest::newRow("drive") << static_cast<int>(VariableField::Drive)
                           << QStringList{"NETCOMPUTER",      "MYDOCS_DRIVE",
                                          "DESKTOP_DRIVE",    "WIN_DRIVE",
                                          "PROGRAMS_DRIVE",   "DORVAN_DRIVE",
                                          "DRIVE_WITH_LABEL", "DRIVE_WITH_ALTERNATIVE_LABEL",
                                          "FIXED_DRIVE_1",    "REMOVABLE_DRIVE_1",
                                          "NETWORK_DRIVE_1",  "CD_DRIVE_1",
                                          "RAM_DRIVE_1"}
                           << QList<int>{1, 3, 5, 7, 33, 31, 9, 35, 10, 11, 12, 13, 14}
                           << QStringList{"EXTRACT_DRIVE()"} << QList<int>{329};
    // This row has a "-" separator, so it lists 25 texts but only 24 slot numbers.
    QTest::newRow("directory") << static_cast<int>(VariableField::Directory)
                               << QStringList{"NETUSER",
                                              "MYDOCS_DIRECTORY",
                                              "DESKTOP_DIRECTORY",
                                              "WIN_DIRECTORY",
                                              "PROGRAMS_DIRECTORY",
                                              "DORVAN_DIRECTORY",
                                              "-",
                                              "WEEKOFYEAR",
                                              "DAYOFWEEK",
                                              "SHORTDAYOFWEEK",
                                              "DAY",
                                              "DAY1",
                                              "MONTH",
                                              "MONTH1",
                                              "LONGMONTH",
                                              "SHORTMONTH",
                                              "YEAR",
                                              "YEAR2",
                                              "SHORTDATE",
                                              "LONGDATE",
                                              "HOUR",
                                              "MINUTE",
                                              "SECOND",
                                              "SHORTTIME",
                                              "LONGTIME"}
                               << QList<int>{2,  4,  6,  8,  34, 32, 43, 15, 16, 17, 40, 18,
                                             41, 19, 20, 21, 42, 22, 23, 24, 25, 26, 27, 28}
                               << QStringList{"EXTRACT_DIRECTORY()"} << QList<int>{330};
    QTest::newRow("volume label")
        << static_cast<int>(VariableField::VolumeLabel)
        << QStringList{"NETCOMPUTER",    "NETUSER", "PROFILE",   "-",         "WEEKOFYEAR", "DAYOFWEEK",
                       "SHORTDAYOFWEEK", "DAY",     "DAY1",      "MONTH",     "MONTH1",     "LONGMONTH",
                       "SHORTMONTH",     "YEAR",    "YEAR2",     "SHORTDATE", "LONGDATE",   "HOUR",
                       "MINUTE",         "SECOND",  "SHORTTIME", "LONGTIME"}
        << QList<int>{1, 2, 38, 43, 15, 16, 17, 40, 18, 41, 19, 20, 21, 42, 22, 23, 24, 25, 26, 27, 28}
        << QStringList{"EXTRACT_DRIVE()", "EXTRACT_DIRECTORY()", "EXTRACT_FILENAME()", "EXTRACT_EXTENSION()"}
        << QList<int>{329, 330, 336, 337};
}

void TestVariableMenu::itemLists()
{
    QFETCH(int, field);
    QFETCH(QStringList, variables);
    QFETCH(QList<int>, slotNumbers);
    QFETCH(QStringList, functions);
    QFETCH(QList<int>, functionTags);

    QLineEdit edit;
    // The second install on the same edit returns the menu already there and keeps the first
    // field, as the next two checks show.
    VariableMenu* installed = InstallVariableMenu(&edit, static_cast<VariableField>(field));
    QVERIFY(installed);
    QCOMPARE(InstallVariableMenu(&edit, VariableField::MailOrCommand), installed);
    QCOMPARE(installed->field(), static_cast<VariableField>(field));
    QCOMPARE(edit.toolTip(), QStringLiteral("Right-click for commands"));

    const std::unique_ptr<QMenu> menu(installed->createMenu());
    const QList<QAction*> top = menu->actions();
    // At least the three sub-menu entries, the separator and one of the edit's own actions.
    QVERIFY(top.size() > 4);
    QCOMPARE(top.at(0)->text(), QStringLiteral("Insert variable"));
    QCOMPARE(top.at(1)->text(), QStringLiteral("Insert constant"));
    QCOMPARE(top.at(2)->text(), QStringLiteral("Insert auxiliary function"));
    QVERIFY(top.at(3)->isSeparator());
    // The edit's own actions follow.
    QVERIFY(texts(menu.get()).filter(QStringLiteral("Paste")).size() == 1);

    const QMenu* vars = top.at(0)->menu();
    const QMenu* consts = top.at(1)->menu();
    const QMenu* funcs = top.at(2)->menu();
    QVERIFY(vars && consts && funcs);
    QCOMPARE(texts(vars), variables);
    QCOMPARE(texts(consts), variables);
    // Variables and constants share texts but not tags; for example, slot 3 gives 103 in the
    // variable menu and 203 in the constant menu, while function tags are compared as listed.
    QList<int> variableTags, constantTags;
    for (int slot : slotNumbers) {
        variableTags << 100 + slot;
        constantTags << 200 + slot;
    }
    QCOMPARE(tags(vars), variableTags);
    QCOMPARE(tags(consts), constantTags);
    QCOMPARE(texts(funcs), functions);
    QCOMPARE(tags(funcs), functionTags);
    for (QAction* a : top.mid(0, 3))
        QVERIFY(a->isEnabled());

    // Actions of the dialog's own go first, set off by a separator.
    QAction root(QStringLiteral("Root"));
    // Added after the first createMenu, so only menus created later show it.
    installed->addLeadingAction(&root);
    const std::unique_ptr<QMenu> withRoot(installed->createMenu());
    QCOMPARE(texts(withRoot.get()).mid(0, 3), QStringList({"Root", "-", "Insert variable"}));

    // A read-only edit offers its copy actions but nothing to insert.
    edit.setReadOnly(true);
    const std::unique_ptr<QMenu> readOnly(installed->createMenu());
    // The sub-menus are still present but their entries are disabled.
    for (const char* name : {"VariablesMnu", "ConstantsMnu", "FunctionsMnu"})
        QVERIFY(!readOnly->findChild<QMenu*>(QLatin1String(name))->menuAction()->isEnabled());
    // 121 is a variable tag (100 + 21); on a read-only edit it changes nothing, so the text stays
    // empty.
    installed->insert(121);
    QCOMPARE(edit.text(), QString());
}

void TestVariableMenu::insertItem_data()
{
    QTest::addColumn<QString>("subMenu");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength"); // negative: selected from right to left
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("caret");

    // "%DAY%" is five characters, so inserting at caret 1 of "ab" leaves the caret at 6.
    QTest::newRow("variable at caret") << "VariablesMnu"
                                       << "DAY"
                                       << "ab" << 1 << 0 << "a%DAY%b" << 6;
    QTest::newRow("variable replaces selection") << "VariablesMnu"
                                                 << "NETUSER"
                                                 << "\\old\\x" << 1 << 3 << "\\%NETUSER%\\x" << 10;
    // setSelection(5, -3) selects "cde" from 2 to 5; replacing it with "%YEAR%" puts the caret at
    // 2 + 6 = 8.
    QTest::newRow("variable replaces backward selection") << "VariablesMnu"
                                                          << "YEAR"
                                                          << "abcdef" << 5 << -3 << "ab%YEAR%f" << 8;
    QTest::newRow("constant at caret") << "ConstantsMnu"
                                       << "YEAR"
                                       << "Backup " << 7 << 0 << "Backup 2031" << 11;
    QTest::newRow("constant replaces selection") << "ConstantsMnu"
                                                 << "DAY"
                                                 << "x-__-y" << 2 << 2 << "x-05-y" << 4;
    // The caret ends at 19, just after "(", so the caret sits between the empty parentheses and
    // not at the end of the 21 characters.
    QTest::newRow("function in empty edit") << "FunctionsMnu"
                                            << "EXTRACT_DIRECTORY()"
                                            << "" << 0 << 0 << "%EXTRACT_DIRECTORY()%" << 19;
    // "old" at 2..6 is replaced, and the caret goes to 2 + 19 = 21, again inside the parentheses.
    QTest::newRow("function replaces selection") << "FunctionsMnu"
                                                 << "EXTRACT_DIRECTORY()"
                                                 << "C:\\old" << 2 << 4 << "C:%EXTRACT_DIRECTORY()%" << 21;
}

void TestVariableMenu::insertItem()
{
    QFETCH(QString, subMenu);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, expected);
    QFETCH(int, caret);

    QLineEdit edit;
    edit.setText(text);
    // A negative length is passed on to setSelection unchanged, which makes a backward selection.
    if (selLength == 0)
        edit.setCursorPosition(selStart);
    else
        edit.setSelection(selStart, selLength);
    // Exactly one textEdited must follow, so the insertion reports itself as a single user edit.
    QSignalSpy edited(&edit, &QLineEdit::textEdited);

    // Directory is used for every row because its lists hold each name these rows pick.
    const std::unique_ptr<QMenu> menu(InstallVariableMenu(&edit, VariableField::Directory)->createMenu());
    QAction* action = item(menu.get(), subMenu.toLatin1().constData(), name);
    QVERIFY(action);
    action->trigger();

    QCOMPARE(edit.text(), expected);
    QCOMPARE(edit.cursorPosition(), caret);
    QVERIFY(!edit.hasSelectedText());
    QCOMPARE(edited.count(), 1);
    // One insertion is one step of the edit's undo.
    edit.undo();
    QCOMPARE(edit.text(), text);
}

void TestVariableMenu::rightClickOnInactiveEditAppends()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit(&window);
    auto* target = new QLineEdit(QStringLiteral("C:\\data"), &window);
    layout->addWidget(other);
    layout->addWidget(target);
    InstallVariableMenu(target, VariableField::Directory);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    // With the caret at 0, an insertion at the caret would give "%DAY%C:\data"; the expected text
    // shows that a click on an edit without focus appends instead.
    target->setCursorPosition(0);
    QCOMPARE(QApplication::focusWidget(), other);

    QMenu* popup = rightClick(target);
    QVERIFY(popup);
    QCOMPARE(popup->objectName(), QStringLiteral("VariablePop"));
    // The right click moves focus from the other edit to the target.
    QCOMPARE(QApplication::focusWidget(), target);
    QAction* day = item(popup, "VariablesMnu", QStringLiteral("DAY"));
    QVERIFY(day);
    day->trigger();
    // Watches the pop-up so its deletion can be seen after it hides.
    const QPointer<QMenu> shown(popup);
    closePopup(popup);
    // The pop-up goes once it has hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(shown.isNull());

    // "C:\data" is 7 characters, plus 5 for "%DAY%", which puts the caret at 12.
    QCOMPARE(target->text(), QStringLiteral("C:\\data%DAY%"));
    QCOMPARE(target->cursorPosition(), 12);
    // The edit that had focus before is left untouched.
    QCOMPARE(other->text(), QString());
}

void TestVariableMenu::rightClickOnActiveEditKeepsSelection()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* target = new QLineEdit(QStringLiteral("\\backup\\old\\"), &window);
    layout->addWidget(target);
    InstallVariableMenu(target, VariableField::Directory);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    target->setFocus();
    target->setSelection(8, 3); // "old"

    QMenu* popup = rightClick(target);
    QVERIFY(popup);
    QAction* function = item(popup, "FunctionsMnu", QStringLiteral("EXTRACT_DIRECTORY()"));
    QVERIFY(function);
    function->trigger();
    closePopup(popup);

    // The selected "old" is replaced; the caret is at 8 + 19 = 27, inside the function's
    // parentheses.
    QCOMPARE(target->text(), QStringLiteral("\\backup\\%EXTRACT_DIRECTORY()%\\"));
    QCOMPARE(target->cursorPosition(), 27);

    // A second right click on the now active edit leaves the caret where the insertion put it.
    popup = rightClick(target);
    QVERIFY(popup);
    QAction* user = item(popup, "VariablesMnu", QStringLiteral("NETUSER"));
    QVERIFY(user);
    user->trigger();
    closePopup(popup);
    // Because the caret stayed at 27, the variable lands between the parentheses rather than
    // replacing or appending.
    QCOMPARE(target->text(), QStringLiteral("\\backup\\%EXTRACT_DIRECTORY(%NETUSER%)%\\"));
}

DORVAN_GUI_TEST_MAIN(TestVariableMenu)
#include "tst_variablemenu.moc"
