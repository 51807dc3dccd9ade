/*
 * Tests for problem reporting drive ShowProblem, the text table, error messages, invalid-stamp
 * handling, sounds and run events through a scripted user interface. That interface supplies the
 * user's button presses and records requests and events. switches sets the global Parameters so a
 * row can turn messages on or off, and init clears the shared run state before each test function
 * and data row. initTestCase fixes an English locale and a profile name, which the expected
 * captions and number formats rely on.
 */
#include "foundation/Parameters.h"
#include "foundation/ProblemTable.h"
#include "foundation/Problems.h"
#include "foundation/RunLog.h"
#include "foundation/RunState.h"
#include "foundation/SoundPlayer.h"

#include "support/ScriptedUi.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QLocale>

using UI = UserInterface;

class TestProblems : public QObject
{
    Q_OBJECT

    void switches(bool on)
    {
        // Messages for groups 1 to 4, and the batch group-3 message, follow on. Sounds and beeps
        // are switched on for every group regardless.
        cParameters& p = Parameters;
        p.Problem1Message = p.Problem2Message = p.Problem3Message = p.Problem4Message = on;
        p.Problem1Sound = p.Problem2Sound = p.Problem3Sound = p.Problem4Sound = true;
        p.Problem1Beep = p.Problem2Beep = p.Problem3Beep = p.Problem4Beep = true;
        p.Batch.bProblem3Message = on;
        p.Batch.bProblem3Sound = true;
    }

private slots:
    void initTestCase()
    {
        // A US English locale gives comma grouping in numbers, as in 4,501 in the expected
        // directory texts.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // R, the caption most rows expect, is this profile's file name put before caption T, so
        // changing the name changes those expectations.
        Parameters.ProfileName = QStringLiteral("C:\\profiles\\Daily.dvp");
    }

    void init()
    {
        // Shared globals are reset for every row: invalidStamp expects cError to reach exactly 2,
        // and it checks fStop, both exclude lists and both flags afterwards.
        fStop = false;
        cError = 0;
        Parameters.Log.lAvailable = false;
        Parameters.ExcludeFiles.clear();
        Parameters.ExcludeFiles0.clear();
        Parameters.IsDirty = false;
        Parameters.SourceAltered = false;
    }

    // Each row gives a problem key, whether it comes from the run, the message switch and the
    // button the user presses. It then states whether a box appears, the numeric answer, whether a
    // beep sounds, and the box's caption, buttons and help topic. Answers follow the button (OK 1,
    // Cancel 2, Yes 6, No 7), except that GENERALERROR answers 1 to Cancel.
    void showProblem_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("runValue"); // Value2 given, as the run passes it
        QTest::addColumn<bool>("messages");
        QTest::addColumn<int>("pressed"); // the button the user presses (seam bits)
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("beeped");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QString>("topic");

        const QString T = QStringLiteral("Dorvan 7");
        const QString R = QStringLiteral("Daily.dvp - Dorvan 7");
        // Button sets are bit masks of UI::Button values; 0 in the buttons column goes with rows
        // where no box appears.
        const int OH = UI::Ok | UI::Help, YNH = UI::Yes | UI::No | UI::Help;
        const int YNCH = YNH | UI::Cancel;
        // BADDRIVE without a second value is shown even with messages off and does not beep. From
        // the run, it obeys the switch and beeps either way.
        QTest::newRow("BADDRIVE from a dialog, messages off")
            << "BADDRIVE" << false << false << int(UI::Ok) << true << 1 << false << T << OH << "BADDRIVE";
        QTest::newRow("BADDRIVE from the run, messages off")
            << "BADDRIVE" << true << false << 0 << false << 1 << true << T << 0 << "";
        QTest::newRow("BADDRIVE from the run, messages on")
            << "BADDRIVE" << true << true << int(UI::Ok) << true << 1 << true << T << OH << "BADDRIVE";
        // With messages off, NOTENOUGHSPACE answers 6 and DRIVENOTREADY answers 7 without asking,
        // and both still beep.
        QTest::newRow("NOTENOUGHSPACE off answers Yes")
            << "NOTENOUGHSPACE" << false << false << 0 << false << 6 << true << R << 0 << "";
        QTest::newRow("NOTENOUGHSPACE on, No")
            << "NOTENOUGHSPACE" << false << true << int(UI::No) << true << 7 << true << R << YNH << "NOTENOUGHSPACE";
        // LOGCUTFAILED is shown although messages are off, under the Log help topic rather than
        // its own key.
        QTest::newRow("LOGCUTFAILED shown while off")
            << "LOGCUTFAILED" << false << false << int(UI::Ok) << true << 1 << true << R << OH << "Log";
        QTest::newRow("DRIVENOTREADY off answers No")
            << "DRIVENOTREADY" << false << false << 0 << false << 7 << true << R << 0 << "";
        QTest::newRow("INVALIDSTAMP1 on, Cancel")
            << "INVALIDSTAMP1" << false << true << int(UI::Cancel) << true << 2 << true << R << YNCH << "INVALIDSTAMP1";
        QTest::newRow("DRIVEDEAD off") << "DRIVEDEAD" << false << false << 0 << false << 1 << true << R << 0 << "";
        QTest::newRow("STAMPSNOTCOPIED group 4 off")
            << "STAMPSNOTCOPIED" << false << false << 0 << false << 7 << true << R << 0 << "";
        QTest::newRow("NOFILESFOUND group 1 on")
            << "NOFILESFOUND" << false << true << int(UI::Ok) << true << 1 << true << R << OH << "NOFILESFOUND";
        QTest::newRow("BATCHEMPTY batch switches off")
            << "BATCHEMPTY" << false << false << 0 << false << 1 << true << T << 0 << "";
        QTest::newRow("BATCHCANCELED on, Yes")
            << "BATCHCANCELED" << false << true << int(UI::Yes) << true << 6 << true << T << YNH << "BatchProfiles";
        // DORENAME and GOODPROFILE are shown whatever the switch and stay silent; their topics are
        // List and Profile.
        QTest::newRow("DORENAME always, No")
            << "DORENAME" << false << false << int(UI::No) << true << 7 << false << R << YNH << "List";
        QTest::newRow("GOODPROFILE always")
            << "GOODPROFILE" << false << false << int(UI::Ok) << true << 1 << false << T << OH << "Profile";
        // Cancel on a GENERALERROR box still returns 1, and this is the one box whose text the
        // test lets be empty.
        QTest::newRow("GENERALERROR Cancel still answers 1")
            << "GENERALERROR" << false << true << int(UI::Cancel) << true << 1 << true << T
            << int(UI::Cancel | UI::Help) << "GENERALERROR";
        // NOTRENAMED offers OK alone, without a Help button.
        QTest::newRow("NOTRENAMED OK alone")
            << "NOTRENAMED" << false << false << int(UI::Ok) << true << 1 << false << R << int(UI::Ok) << "List";
        // An unknown key returns 0 and shows nothing, yet the tray and timer frame is still
        // recorded.
        QTest::newRow("unknown key") << "NOSUCHKEY" << false << true << 0 << false << 0 << false << "" << 0 << "";
    }

    void showProblem()
    {
        QFETCH(QString, key);
        QFETCH(bool, runValue);
        QFETCH(bool, messages);
        QFETCH(int, pressed);
        QFETCH(bool, shown);
        QFETCH(int, result);
        QFETCH(bool, beeped);
        QFETCH(QString, caption);
        QFETCH(int, buttons);
        QFETCH(QString, topic);
        ScriptedUi ui;
        switches(messages);
        // A button is scripted only for rows that expect a box; rows with 0 leave the script
        // empty.
        if (pressed)
            ui.answer(UI::Button(pressed));
        // A second value marks the problem as coming from the run; a single value matches the rows
        // described as coming from a dialog.
        const cValues values =
            runValue ? cValues{QStringLiteral("Q:"), QStringLiteral("Q:")} : cValues{QStringLiteral("Q:")};
        QCOMPARE(ShowProblem(key, values, 5), result);
        // Exactly one request when a box is expected, and none otherwise.
        QCOMPARE(ui.requests().size(), shown ? 1 : 0);
        if (shown) {
            const ScriptedUi::Request& r = ui.requests().at(0);
            QCOMPARE(r.caption, caption);
            QCOMPARE(int(r.buttons), buttons);
            QCOMPARE(r.helpTopic, topic);
            QVERIFY(!r.text.isEmpty() || key == u"GENERALERROR");
        }
        QCOMPARE(ui.events().contains(QStringLiteral("beep")), beeped);
        // The frame: tray item and copy timer are restored whatever the key.
        QCOMPARE(ui.events().first(), QStringLiteral("tray 0"));
        QCOMPARE(ui.events().at(1), QStringLiteral("timer 1"));
        QCOMPARE(ui.events().at(ui.events().size() - 2), QStringLiteral("timer 0"));
        QCOMPARE(ui.events().last(), QStringLiteral("tray 1"));
        QCOMPARE(cError, 0); // the caller counts errors, not the box
    }

    void defaultAnswers()
    {
        // No answer scripted: the box's default button decides.
        ScriptedUi ui;
        switches(true);
        // PERCENTAGE defaults to 7 (No) and MIDNIGHT to 6 (Yes). Asking PERCENTAGE again after
        // MIDNIGHT still gives 7, so one call's default does not carry into the next.
        QCOMPARE(ShowProblem(QStringLiteral("PERCENTAGE"), {50, 10}), 7);
        QCOMPARE(ShowProblem(QStringLiteral("MIDNIGHT")), 6);
        QCOMPARE(ShowProblem(QStringLiteral("PERCENTAGE"), {50, 10}), 7);
        // The first request's text shows the two values filling the sentence in order, 50 percent
        // and then 10 files, with \r as the line break.
        QCOMPARE(ui.requests().at(0).text,
                 QStringLiteral("50 percent of 10 files found are to be deleted.\r\rContinue?"));
    }

    // ProblemTable::text fills a key's template from the values and an error code. Each expected
    // string is the whole text, including the \r breaks and the error line built from the code.
    void texts_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("log unavailable, other error")
            << "LOGUNAVAILABLE" << 5u
            << "Cannot write the log to V1:\r\r  Error 5 - File/directory read-only/hidden/system or insufficient "
               "permissions.\r\rContinue without log?";
        // DIRKEYNOTREAD takes three values (256, K and 64), set in texts. With code 12601 the
        // middle line says the file holds only 64 bits.
        QTest::newRow("key too short") << "DIRKEYNOTREAD" << 12601u
                                       << "Cannot read the 256 bit key for encryption/decryption from \"K\":\r\rThe "
                                          "file contains only 64 bits.\r\rRetry?";
        // texts sets both counters to 1, so this row expects the singular directory pair and file
        // pair.
        QTest::newRow("no files found, singular")
            << "NOFILESFOUND" << 0u << "1 directory pair searched\r1 file pair examined\r\rNo differences found";
        QTest::newRow("renamed without side")
            << "NOTRENAMED" << 2u << "Cannot rename\r\r  V1\r\rto\r\r  V2:\r\rError 2 - File not found.";
        QTest::newRow("cannot show, one") << "CANNOTSHOW" << 0u
                                          << "The following directory cannot be shown in the tree:\r\rV2\rDo you "
                                             "want Dorvan to remember this directory?";
        QTest::newRow("bad file") << "BADFILE" << 0u
                                  << "\"V1\" is not a valid file name.\r\rA file name must not contain any of these "
                                     "characters: \\/:*?\"<|>\rAlso not allowed are empty file names or one or two "
                                     "dots.";
        QTest::newRow("percent signs in values stay")
            << "DRIVENOTREADY" << 2u << "Drive V1 not ready:\r\rError 2 - File not found.\r\rRetry?";
    }

    void texts()
    {
        QFETCH(QString, key);
        QFETCH(quint32, code);
        QFETCH(QString, expected);
        cDirsSearched = cFilesExamined = 1;
        cValues v{QStringLiteral("V1"), QStringLiteral("V2")};
        if (key == u"DIRKEYNOTREAD")
            v = cValues{256, QStringLiteral("K"), 64};
        if (key == u"CANNOTSHOW")
            v = cValues{1, QStringLiteral("V2")};
        QCOMPARE(ProblemTable::text(key, v, code), expected);
        // A value containing %1 %2 is inserted literally and not replaced again.
        QVERIFY(ProblemTable::text(QStringLiteral("LOGUNAVAILABLE"), {QStringLiteral("%1 %2")}, 32)
                    .startsWith(QStringLiteral("Cannot write the log to %1 %2:")));
    }

    // A directory refused for the host's sake names the limit it passes, with its size.
    void badDirectoryNamesTheLimit_data()
    {
        // rule is the standard text for a bad directory, and name is the sentence added when one
        // folder name passes 255 bytes.
        const QString rule = QStringLiteral("\" is not a valid directory name.\r\rA directory name starts and ends "
                                            "with a backslash. It must not contain any of these characters: "
                                            "/:*?\"<|>");
        const QString name = QStringLiteral("\r\rA folder name in it is 300 bytes long; each may be at most 255 "
                                            "bytes long.");
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("expected");
        QTest::newRow("characters only") << "backup"
                                         << "\"backup" + rule;
        // A 300-byte folder name in an otherwise short path adds only the name sentence.
        const QString longName = QStringLiteral("\\a\\%1\\").arg(QString(300, u'x'));
        QTest::newRow("a name of 300 bytes") << longName << "\"" + longName + rule + name;
        // 18 names of 249 bytes: each fits, the whole does not.
        const QString longPath = QStringLiteral("\\%1").repeated(18).arg(QString(249, u'y')) + u'\\';
        // 18 names of 249 bytes, each with a leading backslash, plus the final backslash make 18 ×
        // 250 + 1 = 4,501 bytes. That passes 4,095 although every name fits.
        QTest::newRow("a path of 4,501 bytes")
            << longPath
            << "\"" + longPath + rule + "\r\rIt is 4,501 bytes long; a directory may be at most 4,095 bytes long.";
        const QString both = QStringLiteral("\\%1").repeated(16).arg(QString(249, u'y')) + longName;
        QTest::newRow("both") << both
                              << "\"" + both + rule + name +
                                     "\r\rIt is 4,304 bytes long; a directory may be at most 4,095 bytes long.";
    }
    void badDirectoryNamesTheLimit()
    {
        QFETCH(QString, directory);
        QFETCH(QString, expected);
        QCOMPARE(ProblemTable::text(QStringLiteral("BADDIRECTORY"), {directory}, 0), expected);
    }

    // Every table row is walked: each key must give non-empty text, and find must return that very
    // row. So if a key appeared twice, one of the copies would fail.
    void everyRowHasAText()
    {
        for (const ProblemTable::Row* row = ProblemTable::begin(); row != ProblemTable::end(); ++row) {
            const QString key = QString::fromUtf16(row->key);
            QVERIFY2(!ProblemTable::text(key, {QStringLiteral("x")}, 0).isEmpty(), qPrintable(key));
            QCOMPARE(ProblemTable::find(key), row);
        }
    }

    // GetErrorMessage adds "Copy safely: Temporary file:" for codes with 0x4000 added and "Copy
    // safely: Rename:" for 0x8000, then the text of the remaining code. 0x8000 + 2001 gives its
    // own text instead, with no prefix. Unknown codes get a fixed fallback.
    void errorMessages_data()
    {
        QTest::addColumn<quint32>("code");
        QTest::addColumn<bool>("aes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("5") << 5u << false
                           << "Error 5 - File/directory read-only/hidden/system or insufficient permissions.";
        QTest::newRow("temporary file, disk full")
            << (0x4000u + 112) << false << "Copy safely: Temporary file: Error 112 - No more space on disk.";
        QTest::newRow("rename, not found")
            << (0x8000u + 2) << false << "Copy safely: Rename: Error 2 - File not found.";
        QTest::newRow("own code replaces all") << (0x8000u + 2001) << false << "File contents are not identical.";
        QTest::newRow("recycle bin") << 12105u << false << "Error 12105 - Cannot delete file to Recycle bin.";
        QTest::newRow("decompression with key") << 12202u << true
                                                << "Decompression failed - bad block. Are the decryption key and its "
                                                   "size correct?";
        QTest::newRow("decompression") << 12202u << false << "Decompression failed - bad block.";
        QTest::newRow("system text") << 80u << false << "Error 80 - The file exists.";
        QTest::newRow("user request") << 1235u << false << "User request.";
        QTest::newRow("unknown") << 9999u << false << "Error 9999 (no error description available)";
        // 0x80000005 is printed as the unsigned 2147483653, not as a negative number, and it does
        // not fall back to code 5's text.
        QTest::newRow("top bit") << 0x80000005u << false << "Error 2147483653 (no error description available)";
    }

    void errorMessages()
    {
        QFETCH(quint32, code);
        QFETCH(bool, aes);
        QFETCH(QString, expected);
        // Code 12202's text includes DirErrorMessage, and DirAes adds the question about the key.
        // DirAes is cleared afterwards so later tests see it off.
        DirErrorMessage = QStringLiteral("bad block");
        Parameters.DirAes = aes;
        QCOMPARE(GetErrorMessage(code), expected);
        Parameters.DirAes = false;
    }

    // Each row calls HandleInvalidStamp twice with the same name. With messages off it answers 6
    // and excludes nothing. Yes adds the name once to the profile's exclude list and sets both
    // flags, but a wildcard name is not added. No leaves fStop as it was, and Cancel sets it.
    void invalidStamp_data()
    {
        QTest::addColumn<bool>("messages");
        QTest::addColumn<int>("pressed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("stoppedBefore");
        QTest::addColumn<QStringList>("profileExcludes");
        QTest::addColumn<QStringList>("runExcludes");
        QTest::addColumn<bool>("stop");

        QTest::newRow("off: nothing excluded")
            << false << 0 << "old.txt" << false << QStringList{} << QStringList{} << false;
        QTest::newRow("asked, Yes") << true << int(UI::Yes) << "old.txt" << false << QStringList{"old.txt"}
                                    << QStringList{} << false;
        QTest::newRow("asked, Yes, wildcard name")
            << true << int(UI::Yes) << "a*b." << false << QStringList{} << QStringList{} << false;
        QTest::newRow("asked, No keeps the user's stop")
            << true << int(UI::No) << "old.txt" << true << QStringList{} << QStringList{} << true;
        QTest::newRow("asked, Cancel stops")
            << true << int(UI::Cancel) << "old.txt" << false << QStringList{} << QStringList{} << true;
    }

    void invalidStamp()
    {
        QFETCH(bool, messages);
        QFETCH(int, pressed);
        QFETCH(QString, name);
        QFETCH(bool, stoppedBefore);
        QFETCH(QStringList, profileExcludes);
        QFETCH(QStringList, runExcludes);
        QFETCH(bool, stop);
        ScriptedUi ui;
        switches(messages);
        // One identical answer is scripted for each of the two calls, and both calls must return
        // the same modal result.
        if (pressed) {
            ui.answer(UI::Button(pressed));
            ui.answer(UI::Button(pressed));
        }
        fStop = stoppedBefore;
        // Without a scripted button, the answer given while messages are off is 6.
        const qint32 expected = pressed ? ModalResultOf(UI::Button(pressed)) : 6;
        // The same stamp value goes in both times; the expected text below shows it as year 30000,
        // month 1, day 1, all time fields zero.
        QCOMPARE(HandleInvalidStamp(QStringLiteral("C:\\src\\"), name, 0xFFFFFFFFFFFFFFFFULL), expected);
        QCOMPARE(HandleInvalidStamp(QStringLiteral("C:\\src\\"), name, 0xFFFFFFFFFFFFFFFFULL), expected);
        // cError counts each invalid stamp whatever the answer or switch, so two calls give 2.
        QCOMPARE(cError, 2);
        QCOMPARE(fStop, stop);
        QCOMPARE(Parameters.ExcludeFiles.texts(), profileExcludes);
        QCOMPARE(Parameters.ExcludeFiles0.texts(), runExcludes);
        QCOMPARE(Parameters.IsDirty, !profileExcludes.isEmpty());
        QCOMPARE(Parameters.SourceAltered, !profileExcludes.isEmpty());
        if (messages) {
            QCOMPARE(ui.requests().at(0).text,
                     QStringLiteral("The file\r\r  C:\\src\\") + name +
                         QStringLiteral("\r\rhas an invalid date-time stamp:\r\rYear         \t = 30000\rMonth        "
                                        "\t = 1\rDay          \t = 1\rHour         \t = 0\rMinute       \t = 0\r"
                                        "Second       \t = 0\rMilliseconds \t = 0\r\rDo you want to exclude this file "
                                        "from the source?"));
            // The question also records a hint 0 event, which this check requires.
            QVERIFY(ui.events().contains(QStringLiteral("hint 0")));
        }
    }

    // A four-byte ding.wav is written under the test home so the file exists. win converts its
    // host path into the drive form HandleSound is given.
    void sounds()
    {
        ScriptedUi ui;
        RecordingSoundPlayer player;
        const QString host = TestEnvironment::home() + QStringLiteral("/ding.wav");
        QFile f(host);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("RIFF");
        f.close();
        const QString win = TestEnvironment::win(host);

        // With its first argument off, HandleSound does nothing. With both on, it beeps and does
        // not play the file.
        HandleSound(false, true, win);
        QVERIFY(ui.events().isEmpty());
        HandleSound(true, true, win);
        QCOMPARE(ui.events(), QStringList{"beep"});
        // A file that does not exist produces neither a beep nor a player call.
        HandleSound(true, false, win + QStringLiteral(".missing"));
        QVERIFY(player.calls.isEmpty());
        // With SyncSounds on, the file is played once, synchronously, and the player receives the
        // host path converted back from the drive form.
        Parameters.SyncSounds = true;
        HandleSound(true, false, win);
        QCOMPARE(player.calls.size(), 1);
        QCOMPARE(player.calls.at(0).hostPath, host);
        QVERIFY(player.calls.at(0).synchronous);
        Parameters.SyncSounds = false;

        // NOTENOUGHSPACE with sound on, beep off and a missing file is silent.
        Parameters.Problem2Message = false;
        Parameters.Problem2Sound = true;
        Parameters.Problem2Beep = false;
        Parameters.Problem2File = win + QStringLiteral(".missing");
        // Clearing the recorder leaves only this call's events. The message is off, so the answer
        // is 6, and player.calls stays at 1 from the synchronous play above.
        ui.clear();
        QCOMPARE(ShowProblem(QStringLiteral("NOTENOUGHSPACE"), {QStringLiteral("D:"), QStringLiteral("12")}), 6);
        QVERIFY(!ui.events().contains(QStringLiteral("beep")));
        QCOMPARE(player.calls.size(), 1);
    }

    // HandleMessage with its first argument off records nothing. When on, it closes the optional
    // fourth event and then the fifth. It then shows the fifth with the sound named in the third
    // argument, and the recorded show event also marks it centered.
    void runEvents()
    {
        ScriptedUi ui;
        HandleMessage(false, true, QStringLiteral("x.wav"), std::nullopt, UI::RunEvent::Started);
        QVERIFY(ui.events().isEmpty());
        HandleMessage(true, true, QStringLiteral("x.wav"), UI::RunEvent::Started, UI::RunEvent::Finished);
        QCOMPARE(ui.events(), (QStringList{"close Started", "close Finished", "show Finished centered x.wav"}));
        // failRunEvents makes showing a run event fail with the text no window. HandleMessage
        // reports that failure in one error box naming the routine, with the Contact help topic.
        ui.failRunEvents(QStringLiteral("no window"));
        HandleMessage(true, false, QString(), std::nullopt, UI::RunEvent::Started);
        QCOMPARE(ui.requests().size(), 1);
        QCOMPARE(ui.requests().at(0).text,
                 QStringLiteral("Error \"no window\" occurred in routine RUN EVENT!\r\rPlease contact the "
                                "manufacturer. Contact information is available via the Help button."));
        QCOMPARE(ui.requests().at(0).helpTopic, QStringLiteral("Contact"));
    }
};

DORVAN_TEST_MAIN(TestProblems)
#include "tst_problems.moc"
