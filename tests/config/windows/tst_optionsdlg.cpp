/*
 * Drives the options dialog against the global profile `Parameters` and checks what it maps,
 * stores and shows. Each test builds a TOptionsDlg on Parameters and acts on its public controls;
 * many then close it with OK or Cancel through runDialog, and differences() compares the profile
 * with an expected copy field by field. setDistinct() moves every field of the section "Options"
 * off its default, so a field the dialog drops or mixes up shows in that comparison. init() gives
 * each test a fresh profile and cleanup() erases the stored defaults, so no test leans on another
 * having run. The hooks set in initTestCase keep the file chooser and the Caps Lock probe away
 * from the real system.
 */
#include "config/OptionsPageOverride.h"
#include "config/windows/ExecListBox.h"
#include "config/windows/OptionsDlg.h"
#include "config/windows/SpinEdit.h"
#include "engine/Key.h"
#include "foundation/ParameterTable.h"
#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Veiling.h"
#include "platform/DriveTable.h"
#include "platform/IniFile.h"

#include <QFile>

#include "support/GuiTestMain.h"
#include "support/ScriptedUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

using ParameterTable::Kind;
using ParameterTable::Spec;

namespace {

// A 32-character key for the directory encryption fields; the tests put it into the key edit and
// the profile and look for it again afterwards.
const QString Key32 = QStringLiteral("abcdefghijklmnopqrstuvwxyz012345");

// A value for every field of the section "Options" that differs from its default and that the
// dialog can show: numbers within their controls' ranges, orphan modes that their combos offer.
const QHash<QByteArray, qint32> DistinctNumbers = {
    {"Attributes", 5},
    {"ShortenPaths", 2},
    {"AgeMode", 6},
    {"RelativeAge", 17},
    {"AbsoluteAge", 45000},
    {"Size1Value", 7},
    {"Size1Unit", 1},
    {"Size2Value", 3},
    {"Size2Unit", 3},
    {"OrphanModeD1", omOnly},
    {"OrphanModeD2", omDelete},
    {"OrphanModeB", omLookup},
    {"OrphanModeS1", omOnly},
    {"OrphanModeS2", omDelete},
    {"SortMode", smCategory},
    {"MidnightHours", 5},
    {"PercentageThreshold", 35},
    {"PercentageCount", 77},
    {"DoubleModificationsDefault", 4},
    {"SizeDifferencesFactor", 9},
    {"SizeDifferencesDefault", 0},
    {"ShowSummary", 2},
    {"SlowDown", 300},
    {"Retry", 4},
    {"AutoShutdown", 3},
    {"TimeDifference", 11},
    {"IgnoreDST", 3},
    {"DirAesStorage", 1},
    {"OptionsPage", 9},
};

// Every field of the section "Options" set off its default; false when a field has no value.
bool setDistinct(cParameters& p)
{
    // Walks only the rows of the section "Options"; each row gives its field's kind and default
    // and, through ref(), the address of that field in `p`, which is then written through a cast
    // that matches the kind.
    for (const Spec* spec : ParameterTable::optionsRows()) {
        const QByteArray name(spec->name);
        void* target = spec->ref(p);
        switch (spec->kind) {
        // A Bool gets the opposite of its default: true when defInt is 0, false for any other
        // default.
        case Kind::Bool:
            *static_cast<bool*>(target) = spec->defInt == 0;
            break;
        case Kind::Int:
        case Kind::Enum:
            // Int and Enum values come from DistinctNumbers; a row with no entry there fails the
            // whole fill, so a field added to the table also needs an entry in that hash.
            if (!DistinctNumbers.contains(name)) {
                qWarning("no distinct value for %s", spec->name);
                return false;
            }
            // Enum fields are one byte wide, so the table's value is narrowed to quint8; Int
            // fields take it as qint32.
            if (spec->kind == Kind::Int)
                *static_cast<qint32*>(target) = DistinctNumbers.value(name);
            else
                *static_cast<quint8*>(target) = static_cast<quint8>(DistinctNumbers.value(name));
            break;
        // Text and Veiled fields get their own name after "Text of ", so two text fields that
        // trade places show in differences().
        case Kind::Text:
        case Kind::Veiled:
            *static_cast<QString*>(target) = QStringLiteral("Text of ") + QString::fromLatin1(name);
            break;
        // Every Hash field gets this one fixed 64-bit pattern.
        case Kind::Hash:
            *static_cast<qint64*>(target) = 0x0123456789ABCDEF;
            break;
        // Any other kind makes the fill fail rather than leave a field at its default.
        default:
            return false;
        }
    }
    // Replaces whatever the loop gave PathOffset with the form the dialog stores: a leading
    // backslash and no trailing one, as in the ShortenPathsEdt case below, where "Data\" becomes
    // "\Data".
    p.PathOffset = QStringLiteral("\\Text of PathOffset"); // its stored form
    // Both command lists get entries with and without a command text, so a list the dialog
    // rebuilds wrongly shows in the list comparison.
    p.BeforeExecs.add(QStringLiteral("C:\\bin\\before?--quiet"));
    p.BeforeExecs.add(QString(), 12);
    p.AfterExecs.add(QString(), 1);
    p.AfterExecs.add(QStringLiteral("%DORVAN_DRIVE%after"));
    return true;
}

// The fields of `a` and `b` that differ, by name: every one-value field of the profile and the
// two command lists.
QStringList differences(cParameters& a, cParameters& b)
{
    // Each difference reads "name: value in a / value in b", so a failure names both sides.
    QStringList r;
    // Only rows of kind Field are compared, and through formatValue, so two values count as
    // different exactly when their formatted text differs.
    for (const Spec& spec : ParameterTable::profileRows())
        if (spec.row == ParameterTable::Row::Field &&
            ParameterTable::formatValue(spec, a) != ParameterTable::formatValue(spec, b))
            r << QString::fromLatin1(spec.name) + QStringLiteral(": ") + ParameterTable::formatValue(spec, a) +
                     QStringLiteral(" / ") + ParameterTable::formatValue(spec, b);
    // The command lists are compared as wholes with their operator==; a mismatch is reported by
    // list name only.
    if (!(a.BeforeExecs == b.BeforeExecs))
        r << QStringLiteral("BeforeExecs");
    if (!(a.AfterExecs == b.AfterExecs))
        r << QStringLiteral("AfterExecs");
    return r;
}

// Opens the dialog on `Parameters`, lets `act` work on it, and closes it with OK (or Cancel).
void runDialog(const std::function<void(TOptionsDlg&)>& act, bool ok = true)
{
    // The dialog is shown before `act` runs, so the actions and the button click below work on a
    // visible window.
    auto dlg = std::make_unique<TOptionsDlg>();
    dlg->show();
    if (act)
        act(*dlg);
    // A real mouse click on OK or Cancel, so the dialog's own button handling decides what reaches
    // Parameters.
    QTest::mouseClick(ok ? dlg->OKBtn : dlg->CancelBtn, Qt::LeftButton);
    // Destroys the dialog before returning, so anything its destructor does has happened when the
    // caller compares the profile.
    dlg.reset();
}

// Looks a control up by object name; a missing name ends the whole test run through qFatal instead
// of returning null.
template <class W>
W* child(QWidget& dlg, const char* name)
{
    W* w = dlg.findChild<W*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

} // namespace

class TestOptionsDlg : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls initTestCase once, before the first test function.
    void initTestCase()
    {
        TestEnvironment::openEmptySettings();
        // The Caps Lock probe always answers false and the file chooser always returns an empty
        // string, as if the user cancelled, so no test waits on the system or on a real file
        // dialog.
        TOptionsDlg::CapsLockProbe = [] { return false; };
        TOptionsDlg::ChooseFile = [](QWidget*, const QString&, const QString&, const QString&, const QString&) {
            return QString();
        };
    }

    // A failed test must not leave its defaults to the next one.
    void cleanup() { (void)TheIniFile()->eraseSection(QStringLiteral("Options")); }

    // QtTest runs init before every test function; eachControlChangesItsField also calls it before
    // each of its cases.
    void init()
    {
        // Resets the global profile; InitProfile takes the stored defaults, which cleanup erases
        // after each test.
        Parameters.InitProfile();
        // Both flags start false, so a test can tell whether OK set IsDirty.
        Parameters.IsDirty = false;
        Parameters.IsNew = false;
    }

    // Every field the dialog maps comes back unchanged from OK without a touch; Cancel changes
    // nothing even after every control has been changed.
    void okWithoutTouchKeepsEveryField()
    {
        // Fails at once when a field of the section "Options" has no distinct value.
        QVERIFY(setDistinct(Parameters));
        cParameters expected = Parameters;
        expected.DirAesShow = false; // "Remember this setting" starts unchecked at every opening
        // No action: the dialog opens and is closed with OK straight away.
        runDialog({});
        QCOMPARE(differences(Parameters, expected), QStringList());
        // OK marks the profile dirty even when nothing was changed.
        QVERIFY(Parameters.IsDirty);

        // Cleared so the check after Cancel sees only what Cancel did.
        Parameters.IsDirty = false;
        const cParameters before = Parameters;
        runDialog(
            [](TOptionsDlg& d) {
                // Read loads the stored defaults into the controls, and the next two steps change
                // a radio button and empty a command list; Cancel must discard all of it.
                d.ReadBtnClick();
                d.DestOnlyRdo->setChecked(true);
                d.Before.ExecsLst->clear();
            },
            false);
        // differences() takes non-const references, so the const snapshot is copied first.
        cParameters unchanged = before;
        QCOMPARE(differences(Parameters, unchanged), QStringList());
        QVERIFY(!Parameters.IsDirty);
    }

    // Each control changes exactly its own field.
    void eachControlChangesItsField()
    {
        // Each case names a control, acts on it, and applies to an expected copy the one field
        // change that action must make; every other field must stay as it was.
        struct Case
        {
            const char* name;
            std::function<void(TOptionsDlg&)> act;
            std::function<void(cParameters&)> expect;
        };
        // Cases named "below its minimum" or "below 2" expect the value raised to the control's
        // lower bound, 3 to 5 and 1 to 2; "with a full stop" expects "1.000" read as 1000;
        // AbsoluteDtp expects the date as a whole day number, 43831 for the first of January 2020.
        const Case cases[] = {
            {"SrcOnlyRdo", [](TOptionsDlg& d) { d.SrcOnlyRdo->click(); }, [](cParameters& p) { p.TouchDest = false; }},
            {"HiddenChk", [](TOptionsDlg& d) { d.HiddenChk->click(); }, [](cParameters& p) { p.Attributes = 2; }},
            {"ShortenPaths3Rdo", [](TOptionsDlg& d) { d.ShortenPaths3Rdo->click(); },
             [](cParameters& p) { p.ShortenPaths = 2; }},
            {"ShortenPathsEdt", [](TOptionsDlg& d) { d.ShortenPathsEdt->setText(QStringLiteral("Data\\")); },
             [](cParameters& p) { p.PathOffset = QStringLiteral("\\Data"); }},
            {"CreateAllDestDirsChk", [](TOptionsDlg& d) { d.CreateAllDestDirsChk->click(); },
             [](cParameters& p) { p.CreateAllDestDirs = true; }},
            {"RelativeRdo", [](TOptionsDlg& d) { d.RelativeRdo->click(); }, [](cParameters& p) { p.AgeMode = 1; }},
            {"RelativeEdt", [](TOptionsDlg& d) { d.RelativeEdt->setText(QStringLiteral("12")); },
             [](cParameters& p) { p.RelativeAge = 12; }},
            {"AbsoluteDtp", [](TOptionsDlg& d) { d.AbsoluteDtp->setDate(QDate(2020, 1, 1)); },
             [](cParameters& p) { p.AbsoluteAge = 43831; }},
            {"SizeChk", [](TOptionsDlg& d) { d.SizeChk->click(); }, [](cParameters& p) { p.SizeMode = true; }},
            {"Size2Cbo", [](TOptionsDlg& d) { d.Size2Cbo->setCurrentIndex(4); },
             [](cParameters& p) { p.Size2Unit = 4; }},
            {"BCbo", [](TOptionsDlg& d) { d.BCbo->setCurrentIndex(3); },
             [](cParameters& p) { p.OrphanModeB = omLookup; }},
            {"S2Cbo", [](TOptionsDlg& d) { d.S2Cbo->setCurrentIndex(1); },
             [](cParameters& p) { p.OrphanModeS2 = omDelete; }},
            {"StampRdo", [](TOptionsDlg& d) { d.StampRdo->click(); }, [](cParameters& p) { p.SortMode = smStamp; }},
            {"MidnightChk", [](TOptionsDlg& d) { d.MidnightChk->click(); },
             [](cParameters& p) { p.MidnightHours = 0; }},
            {"Percentage1Edt below its minimum", [](TOptionsDlg& d) { d.Percentage1Edt->setText(QStringLiteral("3")); },
             [](cParameters& p) { p.PercentageThreshold = 5; }},
            {"Percentage2Edt below its minimum", [](TOptionsDlg& d) { d.Percentage2Edt->setText(QStringLiteral("1")); },
             [](cParameters& p) { p.PercentageCount = 2; }},
            {"SizeDifferencesFactorEdt below 2",
             [](TOptionsDlg& d) { d.SizeDifferencesFactorEdt->setText(QStringLiteral("1")); },
             [](cParameters& p) { p.SizeDifferencesFactor = 2; }},
            {"DoubleModificationsDefaultCbo",
             [](TOptionsDlg& d) { d.DoubleModificationsDefaultCbo->setCurrentIndex(0); },
             [](cParameters& p) { p.DoubleModificationsDefault = 0; }},
            {"BeepA3Rdo", [](TOptionsDlg& d) { d.BeepARdo[2]->click(); },
             [](cParameters& p) { p.Problem3Beep = true; }},
            {"FileA1Edt", [](TOptionsDlg& d) { d.FileAEdt[0]->setText(QStringLiteral("C:\\a.wav")); },
             [](cParameters& p) { p.Problem1File = QStringLiteral("C:\\a.wav"); }},
            {"SlowDownEdt with a full stop", [](TOptionsDlg& d) { d.SlowDownEdt->setText(QStringLiteral("1.000")); },
             [](cParameters& p) { p.SlowDown = 1000; }},
            {"RetryEdt", [](TOptionsDlg& d) { d.RetryEdt->setText(QStringLiteral("7")); },
             [](cParameters& p) { p.Retry = 7; }},
            {"CenteredB2Chk", [](TOptionsDlg& d) { d.CenteredBChk[1]->setChecked(false); },
             [](cParameters& p) { p.Event2Centered = false; }},
            {"File2B1Edt", [](TOptionsDlg& d) { d.File2BEdt[0]->setText(QStringLiteral("%X%m.rtf")); },
             [](cParameters& p) { p.Event1File2 = QStringLiteral("%X%m.rtf"); }},
            {"FileB5Rdo", [](TOptionsDlg& d) { d.BeepBRdo[4]->click(); }, [](cParameters& p) { p.Event5Beep = true; }},
            {"AppCbo", [](TOptionsDlg& d) { d.AppCbo->setEditText(QStringLiteral("Notepad")); },
             [](cParameters& p) { p.AppName = QStringLiteral("Notepad"); }},
            {"ShutdownCbo", [](TOptionsDlg& d) { d.ShutdownCbo->setCurrentIndex(2); },
             [](cParameters& p) { p.AutoShutdown = 2; }},
            {"MonitorChk", [](TOptionsDlg& d) { d.MonitorChk->click(); }, [](cParameters& p) { p.AutoMonitor = true; }},
            {"SrcPasswordEdt", [](TOptionsDlg& d) { d.SrcPasswordEdt->setText(QStringLiteral("s3cret")); },
             [](cParameters& p) { p.SrcPassword = QStringLiteral("s3cret"); }},
            {"IgnoreDSTEdt", [](TOptionsDlg& d) { d.IgnoreDSTEdt->setText(QStringLiteral("5")); },
             [](cParameters& p) { p.IgnoreDST = 5; }},
            {"AlternativeLabelEdt", [](TOptionsDlg& d) { d.AlternativeLabelEdt->setText(QStringLiteral("%DAY%")); },
             [](cParameters& p) { p.AlternativeLabel = QStringLiteral("%DAY%"); }},
            {"RecycleChk", [](TOptionsDlg& d) { d.RecycleChk->click(); }, [](cParameters& p) { p.Recycle = false; }},
            {"DirZlibChk", [](TOptionsDlg& d) { d.DirZlibChk->click(); }, [](cParameters& p) { p.DirZlib = true; }},
            {"DirAesStorage3Rdo", [](TOptionsDlg& d) { d.DirAesStorage3Rdo->setChecked(true); },
             [](cParameters& p) { p.DirAesStorage = 2; }},
            {"DirAesKeyEdt and Lock hash",
             [](TOptionsDlg& d) {
                 // Encryption is switched on before the key is typed, and the hash box is clicked
                 // last.
                 d.DirAesChk->click();
                 d.DirAesKeyEdt->setText(Key32);
                 d.DirAesHashChk->click();
             },
             [](cParameters& p) {
                 p.DirAes = true;
                 p.DirAesKey = Key32;
                 // The expected hash is KeyCheckValue of the same key, so the stored value must
                 // match that function's result.
                 p.DirAesHash = KeyCheckValue(Key32);
             }},
            {"BeforeCommandEdt added",
             [](TOptionsDlg& d) {
                 // Text typed into the command edit reaches the list only through the add button.
                 d.Before.CommandEdt->setText(QStringLiteral("tool?x"));
                 d.Before.AddCommandBtn->click();
             },
             [](cParameters& p) { p.BeforeExecs.add(QStringLiteral("tool?x")); }},
        };
        // Each case starts from a fresh profile, so earlier cases leave nothing behind.
        for (const Case& c : cases) {
            init();
            cParameters expected = Parameters;
            c.expect(expected);
            runDialog(c.act);
            const QStringList diff = differences(Parameters, expected);
            // QFAIL stops the test at the first failing case, naming it and the fields that
            // differ.
            if (!diff.isEmpty())
                QFAIL(qPrintable(QString::fromLatin1(c.name) + QStringLiteral(": ") + diff.join(u", ")));
        }
    }

    void sizesAreStoredInOrder()
    {
        // The first pair typed is 5 in unit index 3, the second 10 in unit index 2; after OK they
        // come out swapped, Size1 holding 10 in unit 2 and Size2 holding 5 in unit 3, so the
        // dialog orders the two bounds itself rather than by which controls took them.
        runDialog([](TOptionsDlg& d) {
            d.Size1Edt->setText(QStringLiteral("5"));
            d.Size1Cbo->setCurrentIndex(3);
            d.Size2Edt->setText(QStringLiteral("10"));
            d.Size2Cbo->setCurrentIndex(2);
        });
        QCOMPARE(Parameters.Size1Value, 10);
        QCOMPARE(Parameters.Size1Unit, 2);
        QCOMPARE(Parameters.Size2Value, 5);
        QCOMPARE(Parameters.Size2Unit, 3);
    }

    // When the profile touches neither side, no one of the three radios is checked, the orphan
    // combos are disabled, and OK keeps both flags false instead of picking a side.
    void noTouchRadioForNeitherSide()
    {
        Parameters.TouchSrc = false;
        Parameters.TouchDest = false;
        runDialog([](TOptionsDlg& d) {
            QVERIFY(!d.DestOnlyRdo->isChecked() && !d.BothAndRdo->isChecked() && !d.SrcOnlyRdo->isChecked());
            QVERIFY(!d.D1Cbo->isEnabled() && !d.BCbo->isEnabled() && !d.S1Cbo->isEnabled());
        });
        QVERIFY(!Parameters.TouchSrc && !Parameters.TouchDest);
    }

    // The stored page code is row * 16 + tab: 16 opens row 1 at tab 0 and 8 opens row 0 at tab 8.
    // A part out of range falls back to 0: 12 opens tab 0, and 2 * 16 + 5 keeps tab 5 but opens
    // row 0.
    void pages_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("topic");
        QTest::newRow("automation") << 8 << 0 << 8 << "Automation";
        QTest::newRow("destination: directory") << 16 << 1 << 0 << "DirectoryOptions";
        QTest::newRow("tab 12 opens tab 0") << 12 << 0 << 0 << "Scope";
        QTest::newRow("row 2 opens row 0") << 2 * 16 + 5 << 0 << 5 << "Checks";
    }
    void pages()
    {
        QFETCH(int, stored);
        QFETCH(int, row);
        QFETCH(int, tab);
        QFETCH(QString, topic);
        // OptionsPage is read when the dialog is built, so it is set before construction.
        Parameters.OptionsPage = stored;
        TOptionsDlg d;
        QCOMPARE(d.SelectLst->currentRow(), row);
        // The list row and the stacked page agree; the tab index, the help topic and the top
        // caption follow from them.
        QCOMPARE(d.Notebook->currentIndex(), row);
        QCOMPARE(d.PageControl->currentIndex(), tab);
        QCOMPARE(d.MyHelpContext, topic);
        QCOMPARE(d.TopLbl->text(), row ? QStringLiteral("Options for Destinations of Type Directory")
                                       : QStringLiteral("General Options"));
    }

    // The page list follows the palette: in a dark one its rows are dark and their captions
    // light, in a light one as before, light rows with dark captions.
    void pageListFollowsThePalette_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void pageListFollowsThePalette()
    {
        QFETCH(bool, dark);
        TOptionsDlg d;
        QPalette palette = d.palette();
        if (dark) {
            palette.setColor(QPalette::Base, QColor(30, 30, 30));
            palette.setColor(QPalette::Window, QColor(53, 53, 53));
            palette.setColor(QPalette::Text, QColor(230, 230, 230));
            palette.setColor(QPalette::WindowText, QColor(230, 230, 230));
        } else {
            palette.setColor(QPalette::Base, Qt::white);
            palette.setColor(QPalette::Text, Qt::black);
        }
        // The palette is set, and the dialog shown and exposed, before the grab, so the list is
        // painted with these colours.
        d.setPalette(palette);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        const QImage list = d.SelectLst->viewport()->grab().toImage();
        // The row not chosen: its ground, and the lightest and darkest of its caption.
        const QRect row = d.SelectLst->visualItemRect(d.SelectLst->item(1 - d.SelectLst->currentRow()));
        // The ground is sampled 6 pixels inside the row's top left corner, away from the caption.
        const int ground = qGray(list.pixel(row.left() + 6, row.top() + 6));
        int lightest = 0, darkest = 255;
        // The caption is searched in the lower third of the row, 4 pixels in from either side and
        // stopping 2 pixels above the bottom; lightest and darkest are the extremes of gray found
        // there.
        for (int y = row.bottom() - row.height() / 3; y < row.bottom() - 2; ++y) {
            for (int x = row.left() + 4; x < row.right() - 4; ++x) {
                lightest = std::max(lightest, qGray(list.pixel(x, y)));
                darkest = std::min(darkest, qGray(list.pixel(x, y)));
            }
        }
        // Dark palette: ground below 80 and a caption reaching above 170; light palette: ground
        // above 200 and a caption reaching below 80.
        if (dark) {
            QVERIFY2(ground < 80, qPrintable(QString::number(ground)));
            QVERIFY2(lightest > 170, qPrintable(QString::number(lightest)));
        } else {
            QVERIFY2(ground > 200, qPrintable(QString::number(ground)));
            QVERIFY2(darkest < 80, qPrintable(QString::number(darkest)));
        }
    }

    // The caption names the dialog and then the open file, as the main window's caption does.
    void captionNamesTheOpenFile()
    {
        // The title is global, so it stays set for the tests that follow.
        SetApplicationTitle(QStringLiteral("Daily.dvp - Dorvan 7"));
        TOptionsDlg d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Options - Daily.dvp - Dorvan 7"));
    }

    // Another dialog asks for a page once; the next opening shows the stored page again.
    void overridePageOnce()
    {
        // Stored page 8 is row 0, tab 8; the override asks for 16, row 1, tab 0.
        Parameters.OptionsPage = 8;
        OverrideOptionsPage = true;
        ThisOptionsPage = 16;
        {
            // This dialog is destroyed at the end of its block, before the flag is checked; by
            // then the override has been used up.
            TOptionsDlg d;
            QCOMPARE(d.SelectLst->currentRow(), 1);
        }
        QVERIFY(!OverrideOptionsPage);
        // Without the override, the stored page is shown again.
        TOptionsDlg d;
        QCOMPARE(d.SelectLst->currentRow(), 0);
        QCOMPARE(d.PageControl->currentIndex(), 8);
        // LoginsTab in row 0 gives the help topic "Logins" and the page code 9, the code
        // OptionsPage would store for it.
        d.PageControl->setCurrentIndex(TOptionsDlg::LoginsTab);
        QCOMPARE(d.MyHelpContext, QStringLiteral("Logins"));
        QCOMPARE(d.CurrentPageCode(), 9);
    }

    // Write stores the fields and the page on view as the defaults; Read gives a fresh profile
    // the same fields; the other sections of the settings file stay as they were.
    void defaultsButtons()
    {
        // Two other sections are written first, so they can be checked byte for byte after Write.
        IniFile* ini = TheIniFile();
        QVERIFY(ini);
        QCOMPARE(
            ini->writeString(QStringLiteral("Program Options"), QStringLiteral("ShowA"), QStringLiteral("nautilus")),
            0u);
        QCOMPARE(
            ini->writeString(QStringLiteral("Drive Lists"), QStringLiteral("Src1"), QStringLiteral("\\\\NAS\\Share")),
            0u);
        const QString iniHost = TestEnvironment::home() + QStringLiteral("/Dorvan7.ini");
        // The whole file before Write; afterwards the file without "Options" must equal this.
        const QByteArray before = TestEnvironment::readFile(iniHost);
        // The file as it would be without its section "Options".
        const auto withoutOptions = [&] {
            // The copy is erased of its section "Options"; the IniFile on it ends with its block,
            // before the copy is read back.
            const QString copyHost = TestEnvironment::home() + QStringLiteral("/copy.ini");
            QFile::remove(copyHost);
            QFile::copy(iniHost, copyHost);
            {
                IniFile copy(TestEnvironment::win(copyHost));
                (void)copy.eraseSection(QStringLiteral("Options"));
            }
            return TestEnvironment::readFile(copyHost);
        };

        QVERIFY(setDistinct(Parameters));
        Parameters.DirAesKey = Key32;
        cParameters written = Parameters;
        written.DirAesShow = false;
        // The expected defaults carry the page on view, EventsTab in row 0, whose code is the tab
        // index itself.
        written.OptionsPage = TOptionsDlg::EventsTab;
        {
            TOptionsDlg d;
            d.PageControl->setCurrentIndex(TOptionsDlg::EventsTab);
            d.WriteBtnClick();
            QCOMPARE(d.DirAesKeyEdt->text(), Key32); // Write does not overwrite the key edit
        }
        // Write changed nothing but the section "Options".
        QCOMPARE(withoutOptions(), before);
        QVERIFY(TheIniFile()->sectionExists(QStringLiteral("Options")));
        // The key is stored, but not as its plain text.
        QVERIFY(TheIniFile()->readString(QStringLiteral("Options"), QStringLiteral("DirAesKey"), QString()) != Key32);
        QVERIFY(!TheIniFile()->readString(QStringLiteral("Options"), QStringLiteral("DirAesKey"), QString()).isEmpty());

        // InitProfile now takes the written defaults, so every field of the section must match
        // `written`.
        Parameters.InitProfile(); // a new profile takes the defaults
        QStringList diff;
        for (const Spec* spec : ParameterTable::optionsRows())
            if (ParameterTable::formatValue(*spec, Parameters) != ParameterTable::formatValue(*spec, written))
                diff << QString::fromLatin1(spec->name);
        QCOMPARE(diff, QStringList());

        // Read in the dialog of another profile, then OK: the defaults but the command lists.
        Parameters.InitProfile();
        // `fresh` takes the same defaults and the same extra command, which is what Read and then
        // OK must leave in Parameters.
        cParameters fresh;
        fresh.InitProfile();
        fresh.AfterExecs.add(QStringLiteral("keep me"));
        // A SortMode off the defaults must be undone by Read, while the added command must survive
        // it.
        Parameters.SortMode = smName;
        Parameters.AfterExecs.add(QStringLiteral("keep me"));
        runDialog([](TOptionsDlg& d) {
            d.ReadBtnClick();
            // Read also turns to the stored page and shows that no run has happened yet.
            QCOMPARE(d.PageControl->currentIndex(), int(TOptionsDlg::EventsTab));
            QCOMPARE(d.LastRunLbl->text(), QStringLiteral("(none so far)"));
        });
        QCOMPARE(differences(Parameters, fresh), QStringList());
    }

    void generalTabsFollowTheirControls()
    {
        TOptionsDlg d;
        // Source only enables the source combos and their label and disables the destination and
        // both-sides combos.
        d.SrcOnlyRdo->click();
        QVERIFY(d.S1Cbo->isEnabled() && d.S2Lbl->isEnabled() && !d.D1Cbo->isEnabled() && !d.BCbo->isEnabled());
        QVERIFY(d.ListSkipChk->isEnabled());

        d.RelativeRdo->click();
        // The unit label follows the number: "1" gives "day old", and text that is not a number
        // gives the plural "days old".
        d.RelativeEdt->setText(QStringLiteral("1"));
        QCOMPARE(d.RelativeLbl->text(), QStringLiteral("day old"));
        QVERIFY(d.Relative2Lbl->text().startsWith(QStringLiteral("(Since ")));
        // The second label names the date that many days back in the local long format, "(Since
        // ...)" normally and "(Before ...)" once the age is inverted.
        QVERIFY(
            d.Relative2Lbl->text().contains(QLocale().toString(QDate::currentDate().addDays(-1), QLocale::LongFormat)));
        d.InvertAgeChk->click();
        QCOMPARE(d.RelativeRdo->text(), QStringLiteral("More than"));
        QCOMPARE(d.LastRunRdo->text(), QStringLiteral("Before the last successful run"));
        QVERIFY(d.Relative2Lbl->text().startsWith(QStringLiteral("(Before ")));
        d.RelativeEdt->setText(QStringLiteral("x"));
        QCOMPARE(d.RelativeLbl->text(), QStringLiteral("days old"));
        // No limit clears and disables the invert box.
        d.NoLimitRdo->click();
        QVERIFY(!d.InvertAgeChk->isChecked() && !d.InvertAgeChk->isEnabled());
        QCOMPARE(d.AbsoluteRdo->text(), QStringLiteral("Since"));

        // Unchecking ShowExtraChk disables the slow-down edit; the labels after the retry, time
        // difference and DST edits switch between singular and plural with their numbers.
        d.ShowExtraChk->setChecked(false);
        QVERIFY(!d.SlowDownEdt->isEnabled());
        d.RetryEdt->setText(QStringLiteral("1"));
        QCOMPARE(d.Retry2Lbl->text(), QStringLiteral("time"));
        d.TimeDifferenceEdt->setText(QStringLiteral("1"));
        QCOMPARE(d.TimeDifference2Lbl->text(), QStringLiteral("second"));
        d.IgnoreDSTEdt->setText(QStringLiteral("2"));
        QCOMPARE(d.IgnoreDST2Lbl->text(), QStringLiteral("hours"));
        // Sense2Chk is enabled only while Sense1Chk is checked.
        d.Sense1Chk->setChecked(false);
        QVERIFY(!d.Sense2Chk->isEnabled());
        d.Sense1Chk->setChecked(true);
        QVERIFY(d.Sense2Chk->isEnabled());

        // Dialogs that the program does not have yet cannot be opened.
        for (QPushButton* b : {d.PreviewBtn, d.LogBtn, d.SchedulerBtn, d.ShortcutBtn})
            QVERIFY(!b->isEnabled());
        // Checking the box enables the application combo, while AppBtn stays disabled.
        d.AppChk->setChecked(true);
        QVERIFY(d.AppCbo->isEnabled());
        QVERIFY(!d.AppBtn->isEnabled());
    }

    void applicationList()
    {
        TOptionsDlg d;
        // A name already listed is selected without growing the list past 5 entries; an empty name
        // clears the selection; a new name is added once, and asking for it again adds nothing
        // more.
        d.SetupAppCbo(QStringLiteral("Microsoft Word"));
        QCOMPARE(d.AppCbo->count(), 5);
        QCOMPARE(d.AppCbo->currentText(), QStringLiteral("Microsoft Word"));
        d.SetupAppCbo(QString());
        QCOMPARE(d.AppCbo->count(), 5);
        QCOMPARE(d.AppCbo->currentIndex(), -1);
        d.SetupAppCbo(QStringLiteral("Notepad"));
        d.SetupAppCbo(QStringLiteral("Notepad"));
        QCOMPARE(d.AppCbo->count(), 6);
        QCOMPARE(d.AppCbo->currentText(), QStringLiteral("Notepad"));
    }

    void evaluateAndShortcut()
    {
        // `ui` collects what the dialog asks of the user; requests() lists those requests with
        // their text.
        ScriptedUi ui;
        // A new profile keeps the shortcut button disabled.
        Parameters.IsNew = true;
        TOptionsDlg d;
        QVERIFY(!d.ShortcutBtn->isEnabled());
        // Plain text leaves the evaluate button disabled, and the edit hides what is typed.
        d.DestPasswordEdt->setText(QStringLiteral("plain"));
        QVERIFY(!d.DestPasswordBtn->isEnabled());
        QCOMPARE(d.DestPasswordEdt->echoMode(), QLineEdit::Password);
        // The variable is set in the process environment before the edit names it between percent
        // signs; the button is then enabled, and its click yields one request whose text ends with
        // the variable's value.
        qputenv("DORVAN_TEST_SECRET", "opened");
        d.DestPasswordEdt->setText(QStringLiteral("%DORVAN_TEST_SECRET%"));
        QVERIFY(d.DestPasswordBtn->isEnabled());
        d.DestPasswordBtn->click();
        QCOMPARE(ui.requests().size(), 1);
        QVERIFY(ui.requests().first().text.endsWith(QStringLiteral("opened")));
    }

    void alternativeLabel()
    {
        // The drive chooser hook answers "C:\", and the edit takes that drive's label from
        // DriveTable.
        TOptionsDlg::ChooseDrive = [](QWidget*) { return QStringLiteral("C:\\"); };
        TOptionsDlg d;
        d.AlternativeLabelEdt->setText(QStringLiteral("old"));
        d.AlternativeLabelBtnClick();
        QCOMPARE(d.AlternativeLabelEdt->text(), DriveTable::instance().label(QStringLiteral("C:")));
        // An empty answer, as from a cancelled chooser, leaves the edit's text alone.
        TOptionsDlg::ChooseDrive = [](QWidget*) { return QString(); };
        d.AlternativeLabelEdt->setText(QStringLiteral("kept"));
        d.AlternativeLabelBtnClick();
        QCOMPARE(d.AlternativeLabelEdt->text(), QStringLiteral("kept"));
        // Cleared so later tests do not use this hook.
        TOptionsDlg::ChooseDrive = nullptr;
    }
};

DORVAN_GUI_TEST_MAIN(TestOptionsDlg)
#include "tst_optionsdlg.moc"
