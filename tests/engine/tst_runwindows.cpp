/*
 * Tests the engine's run dialogs and helpers: check dialogs and the settings they write back,
 * their texts, the marking of over-long paths, the listing of flagged pairs, the interruption
 * question, network login and the timing shown while copying. Global state is shared by all of
 * these: the `Parameters` and `Candidates` globals are reset around each test. A `ScriptedUi`
 * stands in for the user, giving scripted answers and recording each shown window as an event
 * line. A `FakeProcessLauncher` installed through `ProcessLauncher::setInstance` records the
 * program calls that login makes and plays back their output. One test runs a real python3 process
 * to show that the host launcher's conversation reaches standard input.
 */
#include "engine/Candidates.h"
#include "engine/CheckDialogs.h"
#include "engine/CopyTiming.h"
#include "engine/Interruption.h"
#include "engine/Login.h"

#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "platform/FakeProcessLauncher.h"
#include "support/ScriptedUi.h"
#include "support/TestEnvironment.h"

#include <QTest>

namespace {

using Kind = UserInterface::CheckKind;

// Both sides of every pair added here get this same info, so the pairs differ only by directory
// index, name, extension and flags.
cFileInfo existing()
{
    cFileInfo info;
    info.LastWriteTime = quint64(1) << 56;
    info.Size = 10;
    return info;
}

// `index` selects the entry of the source and destination directory lists in `Parameters` that the
// pair lives in; `pathsTooLong` relies on index 0 being the deep folder and 1 the short one.
void addPair(qint32 index, const QString& filen, const QString& ext, quint16 flags)
{
    Candidates.Emplace(index, filen, ext, existing(), existing(), flags);
}

} // namespace

class TestRunWindows : public QObject
{
    Q_OBJECT

private slots:
    // Each row starts from default parameters and no candidates, so settings written back by one
    // dialog test cannot leak into the next; the profile name feeds the caption checked in
    // `checkDialogsChain`.
    void init()
    {
        Parameters = cParameters();
        Parameters.ProfileName = QStringLiteral("C:\\Profiles\\Photos.dvp");
        Candidates.Clear();
    }
    void cleanup() { Candidates.Clear(); }

    // What each dialog starts from, what the user does, and what the run's fields hold after.
    void checkDialogWriteBack_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("startPreview");
        QTest::addColumn<bool>("startFilter");
        QTest::addColumn<int>("startDefault");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("preview"); // what the user leaves ticked
        QTest::addColumn<bool>("filter");
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("wantPreview");
        QTest::addColumn<bool>("wantFilter");
        QTest::addColumn<int>("wantDefault");
        // Esc returns cancel, so the starting ticks stay in place even though the user cleared
        // both boxes and picked action 3.
        QTest::newRow("Esc on double modifications writes nothing")
            << int(Kind::DoubleModifications) << true << true << 0 << false << false << false << 3 << true << true << 0;
        // OK writes back every field the user changed: the preview, the filter and the default
        // action 2.
        QTest::newRow("OK writes cleared preview and filter") << int(Kind::DoubleModifications) << true << true << 0
                                                              << true << false << false << 2 << false << false << 2;
        QTest::newRow("None on size differences")
            << int(Kind::SizeDifferences) << true << false << 1 << true << true << true << 4 << true << true << 4;
        // The path-too-long dialog has no default action, so the default columns stay -1 and are
        // never written or compared.
        QTest::newRow("path too long keeps a filter while the preview is off")
            << int(Kind::PathTooLong) << false << true << -1 << true << false << true << -1 << false << true << -1;
    }
    void checkDialogWriteBack()
    {
        QFETCH(int, kind);
        QFETCH(bool, startPreview);
        QFETCH(bool, startFilter);
        QFETCH(int, startDefault);
        QFETCH(bool, ok);
        QFETCH(bool, preview);
        QFETCH(bool, filter);
        QFETCH(int, action);
        QFETCH(bool, wantPreview);
        QFETCH(bool, wantFilter);
        QFETCH(int, wantDefault);
        const auto k = static_cast<Kind>(kind);
        // Each kind of check has its own filter field in `Parameters`; the preview field is shared
        // by all kinds.
        bool* filterField = k == Kind::PathTooLong           ? &Parameters.ThisPathTooLongFilter
                            : k == Kind::DoubleModifications ? &Parameters.ThisDoubleModificationsFilter
                                                             : &Parameters.ThisSizeDifferencesFilter;
        // Null for `PathTooLong`, which keeps no default action; every later use of `defaultField`
        // tests for that.
        qint32* defaultField = k == Kind::DoubleModifications ? &Parameters.ThisDoubleModificationsDefault
                               : k == Kind::SizeDifferences   ? &Parameters.ThisSizeDifferencesDefault
                                                              : nullptr;
        Parameters.ThisShowPreview = startPreview;
        *filterField = startFilter;
        if (defaultField)
            *defaultField = startDefault;

        ScriptedUi ui;
        // The scripted answer edits the request the way a user would edit the dialog's boxes, then
        // closes it with OK or Esc depending on `ok`.
        ui.answerCheck(ok, [=](UserInterface::CheckRequest& r) {
            r.showPreview = preview;
            r.filter = filter;
            r.defaultAction = action;
        });
        const qint32 result = ShowCheckDialog(Parameters, k, QStringLiteral("info"), {QStringLiteral("a.txt")});

        // Only OK and Esc are scripted, so the result is one of these two codes.
        QCOMPARE(result, ok ? mrOk : mrCancel);
        // The tray state is switched off before the dialog and back on after it, with the dialog's
        // help topic in between.
        QCOMPARE(ui.events(), QStringList({QStringLiteral("tray 0"),
                                           QStringLiteral("check ") +
                                               CheckDialogHelpTopic(k).replace(
                                                   QStringLiteral("Checks"), k == Kind::DoubleModifications
                                                                                 ? QStringLiteral("DoubleModifications")
                                                                                 : QStringLiteral("SizeDifferences")),
                                           QStringLiteral("tray 1")}));
        // The request as shown carries the starting values from `Parameters`, not the edits the
        // scripted answer made afterwards.
        const UserInterface::CheckRequest shown = ui.checkRequests().at(0);
        QCOMPARE(shown.showPreview, startPreview);
        QCOMPARE(shown.filter, startFilter);
        // A kind without a default field shows -1 as its default action.
        QCOMPARE(shown.defaultAction, defaultField ? startDefault : -1);
        QCOMPARE(shown.files, QStringList{QStringLiteral("a.txt")});
        // After the dialog, the fields hold the user's values on OK and the starting values on
        // Esc.
        QCOMPARE(Parameters.ThisShowPreview, wantPreview);
        QCOMPARE(*filterField, wantFilter);
        if (defaultField)
            QCOMPARE(*defaultField, wantDefault);
    }

    // Several dialogs of one run: each starts from what the one before wrote.
    void checkDialogsChain()
    {
        // The one scripted answer serves both dialogs, so the second dialog shows whatever preview
        // value the first one wrote back.
        Parameters.ThisShowPreview = true;
        ScriptedUi ui;
        ui.answerCheck(true, [](UserInterface::CheckRequest& r) { r.showPreview = false; });
        QCOMPARE(ShowCheckDialog(Parameters, Kind::PathTooLong, QString(), {}), mrOk);
        QCOMPARE(ShowCheckDialog(Parameters, Kind::SizeDifferences, QString(), {}), mrOk);
        QCOMPARE(ui.checkRequests().at(1).showPreview, false);
        // The caption joins the dialog's title, the file name of the profile set in `init`, and
        // the program's name.
        QCOMPARE(CheckDialogCaption(Kind::SizeDifferences), QStringLiteral("Size Differences - Photos.dvp - Dorvan 7"));
    }

    void checkTexts()
    {
        QCOMPARE(PathTooLongInfo(), QStringLiteral("For these files the path plus file name in source and/or "
                                                   "destination is longer than 260 characters. In the brackets you "
                                                   "see the exact length."));
        // The factor is written into the text as given; with a factor of 3 the text says "a factor
        // of 3".
        Parameters.SizeDifferencesFactor = 3;
        QVERIFY(SizeDifferencesInfo(Parameters)
                    .startsWith(QStringLiteral("The following files differ in size by more than a factor of 3, or")));
        // A `LastRun` of 0 is shown as "(none so far)" instead of a time.
        Parameters.LastRun = 0;
        QCOMPARE(DoubleModificationsInfo(Parameters),
                 QStringLiteral("Since the last successful run (none so far) the following files have been modified "
                                "both in the source and in the destination:"));
    }

    void pathsTooLong()
    {
        // The drive prefixes differ in length: "C:" has 2 characters and the destination share has
        // 12, so one file can be too long on one side only.
        Parameters.SrcDrive0 = QStringLiteral("C:");
        Parameters.DestDrive0 = QStringLiteral("\\\\NAS\\BACKUP");
        // 240 letters between two backslashes make 242 characters, giving 244 for the source
        // folder and 254 for the destination folder.
        const QString deep = QLatin1Char('\\') + QString(240, QLatin1Char('d')) + QLatin1Char('\\');
        Parameters.SrcDirectories.add(deep);  // 2 + 242
        Parameters.DestDirectories.add(deep); // 12 + 242
        Parameters.SrcDirectories.add(QStringLiteral("\\short\\"));
        Parameters.DestDirectories.add(QStringLiteral("\\short\\"));
        // Name plus ".txt": 10, 16 and 17 characters, giving 254/264, 260/270 and 261/271 for
        // source/destination.
        addPair(0, QString(6, QLatin1Char('a')), QStringLiteral(".txt"), cfForward);  // 254 and 264
        addPair(0, QString(12, QLatin1Char('b')), QStringLiteral(".txt"), cfForward); // 260 and 270
        addPair(0, QString(13, QLatin1Char('c')), QStringLiteral(".txt"), cfForward); // 261 and 271
        addPair(1, QStringLiteral("fine"), QStringLiteral(".txt"), cfForward);

        const QStringList lines = MarkPathsTooLong(Parameters);

        // A path of exactly 260 characters passes, so the 254 and 260 source paths are missing
        // from the result; the lines follow pair order, source before destination, each starting
        // with its length in brackets.
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines.at(0).startsWith(QStringLiteral("[264] \\\\NAS\\BACKUP\\ddd")));
        QVERIFY(lines.at(1).startsWith(QStringLiteral("[270] ")));
        QVERIFY(lines.at(2).startsWith(QStringLiteral("[261] C:\\ddd")));
        QVERIFY(lines.at(2).endsWith(QStringLiteral("\\ccccccccccccc.txt")));
        QVERIFY(lines.at(3).startsWith(QStringLiteral("[271] ")));
        // Every pair with at least one side over the limit gets the flag; the pair in the short
        // folder does not.
        QVERIFY(Candidates[0]->Flags & cfPathTooLong);
        QVERIFY(Candidates[2]->Flags & cfPathTooLong);
        QVERIFY(!(Candidates[3]->Flags & cfPathTooLong));
    }

    void checkedPairLines_data()
    {
        QTest::addColumn<QString>("common");
        QTest::addColumn<QStringList>("expected");
        // Without a common directory each line is the full directory plus name plus extension; the
        // extension "." makes "c.".
        QTest::newRow("no common directory") << QString() << QStringList{"\\Data\\Sub\\b.doc", "\\Other\\c."};
        // "\DATA" matches the start of "\Data\Sub\" whatever the case and is cut with its
        // backslash; "\Other\" does not start with it and stays whole.
        QTest::newRow("common directory cut, case ignored")
            << QStringLiteral("\\DATA") << QStringList{"Sub\\b.doc", "\\Other\\c."};
        QTest::newRow("common directory with trailing backslash")
            << QStringLiteral("\\data\\") << QStringList{"Sub\\b.doc", "\\Other\\c."};
    }
    void checkedPairLines()
    {
        QFETCH(QString, common);
        QFETCH(QStringList, expected);
        Parameters.CommonDirectory = common;
        Parameters.SrcDirectories.add(QStringLiteral("\\Data\\Sub\\"));
        Parameters.SrcDirectories.add(QStringLiteral("\\Other\\"));
        addPair(0, QStringLiteral("a"), QStringLiteral(".txt"), cfForward | cfSizeDifference);
        addPair(0, QStringLiteral("b"), QStringLiteral(".doc"), cfSkip | cfDoubleModification);
        addPair(1, QStringLiteral("c"), QStringLiteral("."), cfSkip | cfDoubleModification);
        // Only pairs carrying the asked flag are listed, so "a.txt" (size difference only) is
        // missing from both rows.
        QCOMPARE(CheckedPairLines(Parameters, cfDoubleModification), expected);
    }

    void interruption()
    {
        ScriptedUi ui;
        // The scripted choice comes back unchanged as the function's result.
        ui.answerInterruption(iaNextFolder);
        const qint32 answer = ShowInterruption(QStringLiteral("C:\\a\\"), QStringLiteral("x.txt"), QStringLiteral("1"),
                                               QString(), QString(), QStringLiteral("D:\\a\\"), QStringLiteral("x.txt"),
                                               QString(), QString(), QString(), wmVerify, 5);
        QCOMPARE(answer, iaNextFolder);
        // The event carries the third argument's text and the message for error code 5, bracketed
        // by the tray switching off and on.
        QCOMPARE(ui.events(),
                 QStringList({QStringLiteral("tray 0"), QStringLiteral("interruption 1 ") + GetErrorMessage(5),
                              QStringLiteral("tray 1")}));
        QCOMPARE(ui.interruptionRequests().at(0).toDir, QStringLiteral("D:\\a\\"));

        UserInterface::PairTexts pair;
        pair.fromDir = QStringLiteral("C:\\a\\");
        pair.fromFile = QStringLiteral("x.txt");
        pair.toDir = QStringLiteral("D:\\b\\");
        pair.toFile = QStringLiteral("y.txt");
        // In verify mode the question is about the source file alone; in copy mode both paths
        // follow on their own lines, separated by carriage returns after a blank line.
        QCOMPARE(InterruptionDeleteQuestion(pair, wmVerify), QStringLiteral("Delete this file?\r\rC:\\a\\x.txt"));
        QCOMPARE(InterruptionDeleteQuestion(pair, wmCopy),
                 QStringLiteral("Delete this file pair?\r\rC:\\a\\x.txt\rD:\\b\\y.txt"));
    }

    // The rows cover the cases where no prompt is needed, messages are off, the user fills the
    // prompt, the user cancels it, and the user name resolves to nothing even though a password is
    // given.
    void tryLogin_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("message");
        QTest::addColumn<int>("prompt"); // 0 none scripted, 1 OK, 2 Cancel
        QTest::addColumn<bool>("expected");
        QTest::addColumn<bool>("prompted");
        QTest::addColumn<QString>("finalUser");
        QTest::addColumn<QString>("finalPassword");
        QTest::newRow("complete credentials") << "ann"
                                              << "pw" << true << 0 << true << false << "ann"
                                              << "pw";
        QTest::newRow("empty password, messages off") << "ann"
                                                      << "" << false << 0 << false << false << "ann"
                                                      << "";
        QTest::newRow("empty password, typed in") << "ann"
                                                  << "" << true << 1 << true << true << "%DORVAN_TEST_USER%"
                                                  << "typed";
        QTest::newRow("prompt cancelled") << "ann"
                                          << "" << true << 2 << false << true << "ann"
                                          << "";
        QTest::newRow("user variable resolves to nothing")
            << "%DORVAN_TEST_EMPTY%"
            << "pw" << true << 2 << false << true << "%DORVAN_TEST_EMPTY%"
            << "pw";
    }
    void tryLogin()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, message);
        QFETCH(int, prompt);
        QFETCH(bool, expected);
        QFETCH(bool, prompted);
        QFETCH(QString, finalUser);
        QFETCH(QString, finalPassword);
        // The user variable resolves to "bob"; the empty variable is removed, so a user name made
        // only of it resolves to nothing.
        qputenv("DORVAN_TEST_USER", "bob");
        qunsetenv("DORVAN_TEST_EMPTY");
        Parameters.Problem3Message = message;
        ScriptedUi ui;
        // With the hint shown, the prompt must hide it and show it again, which produces the hint
        // events checked below; `clear` drops the events from this setup.
        ui.setCancelHintVisible(true);
        ui.clear();
        if (prompt == 1)
            ui.answerLogin(true, QStringLiteral("%DORVAN_TEST_USER%"), QStringLiteral("typed"));
        else if (prompt == 2)
            ui.answerLogin(false);
        FakeProcessLauncher launcher;
        ProcessLauncher::setInstance(&launcher);
        // The fake launcher plays back the user, domain and password prompts in order, so
        // `LoginConversation` has a question to answer for each.
        launcher.converseOutput = {"User [root]: ", "Domain [WORKGROUP]: ", "Password: "};

        // `user` and `password` are passed by reference; after the prompt they hold the typed
        // texts, unresolved.
        QCOMPARE(TryLogin(QStringLiteral("\\\\NAS\\BACKUP"), user, password), expected);

        QCOMPARE(user, finalUser);
        QCOMPARE(password, finalPassword);
        QCOMPARE(ui.loginRequests().size(), prompted ? 1 : 0);
        if (prompted) {
            // The prompt shows the unresolved texts, with the hint hidden and restored around it.
            QCOMPARE(ui.loginRequests().at(0).at(1),
                     QString(QTest::currentDataTag()) == u"empty password, typed in" ? QStringLiteral("ann") : user);
            // The tray and hint are each switched off before the login prompt and restored
            // afterwards in reverse order.
            QCOMPARE(ui.events(), QStringList({"tray 0", "hint 0", "login \\\\NAS\\BACKUP", "hint 1", "tray 1"}));
        }
        // A process is launched only when the login goes ahead, never after a cancel or with
        // messages off.
        QCOMPARE(launcher.calls.size(), expected ? 1 : 0);
        // The launcher gets the resolved user "bob", an empty line that takes the default domain,
        // and the typed password.
        if (expected && prompt == 1)
            QCOMPARE(launcher.calls.at(0).input, QList<QByteArray>({"bob\n", "\n", "typed\n"}));
    }

    void doLogin_data()
    {
        QTest::addColumn<QString>("drive");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QList<QByteArray>>("output");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QList<QByteArray>>("input");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<quint32>("expected");
        // The password prompt arrives split across two reads, so it is only recognized once the
        // pieces are joined.
        const QList<QByteArray> all{"Authentication Required\nEnter user and password for share \xe2\x80\x9c"
                                    "b\xe2\x80\x9d on server \xe2\x80\x9cnas\xe2\x80\x9d:\nUser [root]: ",
                                    "Domain [WORKGROUP]: ", "Pass", "word: "};
        // A share path becomes an SMB URL; the domain question is answered with an empty line,
        // which accepts the default.
        QTest::newRow("user, domain default, password")
            << "\\\\nas\\backup"
            << "ann" << all << 0 << "smb://nas/backup" << QList<QByteArray>{"ann\n", "\n", "secret\n"} << false
            << quint32(0);
        // "OFFICE\ann" is split into the user and the domain; the space in the share name is
        // percent-encoded and the trailing backslash is dropped.
        QTest::newRow("domain from the user name")
            << "\\\\nas\\my files\\"
            << "OFFICE\\ann" << all << 0 << "smb://nas/my%20files" << QList<QByteArray>{"ann\n", "OFFICE\n", "secret\n"}
            << false << quint32(0);
        // A second password prompt counts as a refusal: only one password is sent, the input is
        // closed, and the result is `LoginFailure`.
        QTest::newRow("password refused")
            << "\\\\nas\\backup"
            << "ann" << QList<QByteArray>{"Password: ", "Password: "} << 2 << "smb://nas/backup"
            << QList<QByteArray>{"secret\n"} << true << LoginFailure;
        // Exit code 2 with the "already mounted" message is still success, since the share is
        // reachable.
        QTest::newRow("already mounted") << "\\\\nas\\backup"
                                         << "ann"
                                         << QList<QByteArray>{"gio: smb://nas/backup/: Location is already mounted\n"}
                                         << 2 << "smb://nas/backup" << QList<QByteArray>{} << false << quint32(0);
        QTest::newRow("unreachable") << "\\\\nas\\backup"
                                     << "ann" << QList<QByteArray>{"gio: failed\n"} << 2 << "smb://nas/backup"
                                     << QList<QByteArray>{} << false << LoginBadNetPath;
        // Any prompt other than user, domain or password gets no answer; the input is closed so
        // the process cannot wait for it.
        QTest::newRow("an unknown question closes the input")
            << "\\\\nas\\backup"
            << "ann" << QList<QByteArray>{"Anonymous [y/N]: "} << 2 << "smb://nas/backup" << QList<QByteArray>{} << true
            << LoginBadNetPath;
    }
    void doLogin()
    {
        QFETCH(QString, drive);
        QFETCH(QString, user);
        QFETCH(QList<QByteArray>, output);
        QFETCH(int, exitCode);
        QFETCH(QString, url);
        QFETCH(QList<QByteArray>, input);
        QFETCH(bool, closed);
        QFETCH(quint32, expected);
        FakeProcessLauncher launcher;
        ProcessLauncher::setInstance(&launcher);
        launcher.converseOutput = output;
        // Scripts the exit code of the launcher's call from the row.
        launcher.script(0, exitCode);

        QCOMPARE(DoLogin(drive, user, QStringLiteral("secret")), expected);

        QCOMPARE(launcher.calls.size(), 1);
        const FakeProcessLauncher::Call& call = launcher.calls.at(0);
        QCOMPARE(call.kind, FakeProcessLauncher::Kind::Converse);
        QCOMPARE(call.program, QStringLiteral("env"));
        // `LC_ALL=C` fixes gio's output to the untranslated messages that the prompt matching
        // depends on.
        QCOMPARE(call.arguments, QStringList({"LC_ALL=C", "gio", "mount", url}));
        QCOMPARE(call.input, input);
        QCOMPARE(call.inputClosed, closed);
    }

    // Each of these drives is refused before any process starts: a drive letter, a server without
    // a share, an empty share, and a host name with a space.
    void doLoginRefusesNonShares_data()
    {
        QTest::addColumn<QString>("drive");
        QTest::newRow("drive letter") << "E:";
        QTest::newRow("server only") << "\\\\nas";
        QTest::newRow("empty share") << "\\\\nas\\";
        QTest::newRow("bad host") << "\\\\na s\\x";
    }
    void doLoginRefusesNonShares()
    {
        QFETCH(QString, drive);
        FakeProcessLauncher launcher;
        ProcessLauncher::setInstance(&launcher);
        QCOMPARE(DoLogin(drive, QStringLiteral("ann"), QStringLiteral("pw")), LoginBadNetName);
        QVERIFY(launcher.calls.isEmpty());
    }

    // The host launcher really talks with a program: the answer reaches its standard input and
    // closing the input ends its reading.
    void hostConversation()
    {
        // The test needs a real interpreter and is skipped where python3 cannot be found.
        const QString python = ProcessLauncher::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            QSKIP("python3 is not installed");
        // The script exits with 3 only if the first line read is the password and the second read
        // hits end of input, which happens only once the conversation closes standard input.
        const QString script = QStringLiteral("import sys\n"
                                              "sys.stdout.write('Password: '); sys.stdout.flush()\n"
                                              "first = sys.stdin.readline().rstrip('\\n')\n"
                                              "sys.stdout.write('Password: '); sys.stdout.flush()\n"
                                              "second = sys.stdin.readline()\n"
                                              "sys.exit(3 if first == 'se cret' and second == '' else 1)\n");
        LoginConversation conversation(QStringLiteral("ann"), QStringLiteral("se cret"));
        int exitCode = -1;
        const quint32 rc = ProcessLauncher::host().converse(
            python, {QStringLiteral("-c"), script}, 30000, exitCode,
            [&conversation](const QByteArray& output) { return conversation.answer(output); });
        // 0 means the conversation ran to the end; the exit code of 3 proves both the answer and
        // the close.
        QCOMPARE(rc, 0u);
        QCOMPARE(exitCode, 3);
        QVERIFY(conversation.refused());
    }

    void copyTiming()
    {
        // The clock starts at 1000 ms, so the tick at 6000 gives 5000 ms elapsed.
        CopyTiming t(1000);
        t.addProgress(4096, 4096);
        t.tick(6000, false, 1 << 20, 0);
        // Under ten seconds: the time only.
        QCOMPARE(t.elapsedText, QStringLiteral("00:00:05"));
        QVERIFY(t.rateText.isEmpty());
        QVERIFY(t.leftText.isEmpty());
        // A minute in a problem box counts nothing.
        t.tick(66000, true, 1 << 20, 0);
        QCOMPARE(t.elapsedText, QStringLiteral("00:00:05"));
        t.addProgress(10240, 6144);
        t.tick(71000, false, 1024 * 1024 + 10240, 0);
        // 71000 minus the 1000 start minus the 60000 paused gives 10000 ms.
        QCOMPARE(t.ElapsedMs, qint64(10000));
        QCOMPARE(t.elapsedText, QStringLiteral("00:00:10"));
        // 10240 bytes written in 10 s is 1024 bytes per second, shown as 1.0 kB/sec.
        QCOMPARE(t.rateText, QLocale().toString(1.0, 'f', 1) + QStringLiteral(" kB/sec"));
        // 1 MiB left at 1 kB/s: 1024 s plus half a second, truncated.
        QCOMPARE(t.leftText, QStringLiteral("00:17:04"));
        // Nothing written: no remaining time.
        CopyTiming idle(0);
        // With nothing written there is no rate, so even after 20 s no remaining time is shown.
        idle.tick(20000, false, 100, 0);
        QVERIFY(idle.leftText.isEmpty());
        // Hours are not wrapped at 24: 100 hours plus 61 s gives "100:01:01".
        QCOMPARE(CopyTiming::formatSpan(100 * 3600 * 1000LL + 61000), QStringLiteral("100:01:01"));
    }
};

DORVAN_TEST_MAIN(TestRunWindows)
#include "tst_runwindows.moc"
