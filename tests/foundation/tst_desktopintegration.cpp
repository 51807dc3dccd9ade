/*
 * Drives the desktop-integration functions against the test's own data and config folders and then
 * checks the files they leave. RegisterLink writes a MIME package and a .desktop entry per
 * extension and asks for the caches to be refreshed, and GetLink reads a registration back.
 * CreateShortcut turns a .lnk path into a .desktop file, while GetApplication and GetFriendlyName
 * find a document's program through mimeapps.list files. Refresh commands go through the
 * ProcessLauncher instance, which is replaced here by a FakeProcessLauncher that only records
 * them. associationRules changes XDG environment variables and puts them back at its end.
 */
#include "foundation/DesktopIntegration.h"
#include "platform/DesktopEntry.h"
#include "platform/FakeProcessLauncher.h"
#include "platform/WinError.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

using TestEnvironment::win;

// File types and shortcuts as files under the test's own XDG folders; the cache refreshers are
// recorded by the fake launcher, never run.
class TestDesktopIntegration : public QObject
{
    Q_OBJECT

    static QString dataHome() { return TestEnvironment::home() + QStringLiteral("/data"); }
    // Gives an empty string when the file cannot be opened, so a missing file makes the contains()
    // checks fail.
    static QString readAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Splits the Exec value of a desktop entry into its arguments; an unreadable file gives an
    // empty list, which no expected list matches.
    static QStringList exec(const QString& desktopFile)
    {
        QList<QPair<QString, QString>> entries;
        if (!DesktopEntry::read(desktopFile, entries))
            return {};
        return DesktopEntry::argumentsFromExec(DesktopEntry::value(entries, "Exec"));
    }

private slots:
    void registerAndReadBack();
    void shortcutIsDesktopEntry();
    void applicationOfDocument();
    void associationRules();
};

void TestDesktopIntegration::registerAndReadBack()
{
    FakeProcessLauncher launcher;
    ProcessLauncher::setInstance(&launcher);
    // A Windows-style command with the program quoted and "%1" for the document; the Exec check
    // below shows it stored as the bare program path followed by %f.
    const QString command = QStringLiteral("\"/opt/Dorvan 7/dorvan7\" \"%1\"");
    RegisterLink(".dvp", "DorvanProfile", "Dorvan Profile", true, command);
    RegisterLink(".dvb", "DorvanBatchFile", "Dorvan Batch File", true, command);

    // The package is named after the extension and declares a MIME type made from the class name
    // in lower case, as x-dorvanprofile from DorvanProfile.
    const QString package = readAll(dataHome() + "/mime/packages/dorvan7-dvp.xml");
    QVERIFY(package.contains("type=\"application/x-dorvanprofile\""));
    QVERIFY(package.contains("<comment>Dorvan Profile</comment>"));
    QVERIFY(package.contains("pattern=\"*.dvp\""));
    const QString desktop = dataHome() + "/applications/dorvan7-dorvanprofile.desktop";
    QCOMPARE(exec(desktop), QStringList({"/opt/Dorvan 7/dorvan7", "%f"}));
    QVERIFY(readAll(desktop).contains("MimeType=application/x-dorvanprofile;"));

    // Two registrations made four calls; the first two refresh the MIME database, given the mime
    // folder, and then the desktop database.
    QCOMPARE(launcher.calls.size(), 4);
    QCOMPARE(launcher.calls.at(0).program, QStringLiteral("update-mime-database"));
    QCOMPARE(launcher.calls.at(0).arguments, QStringList{dataHome() + "/mime"});
    QCOMPARE(launcher.calls.at(1).program, QStringLiteral("update-desktop-database"));

    // Without `Always` an extension the program registered before stays as it is.
    RegisterLink(".dvp", "DorvanProfile", "Another Name", false, "\"/elsewhere\" \"%1\"");
    // No new calls and the old friendly name still in the package: the earlier registration was
    // neither rewritten nor refreshed.
    QCOMPARE(launcher.calls.size(), 4);
    QVERIFY(readAll(dataHome() + "/mime/packages/dorvan7-dvp.xml").contains("Dorvan Profile"));

    QString name = "untouched", application = "untouched";
    // Returns 3 when both package and desktop entry exist, giving the friendly name and the quoted
    // program from the command without its document argument.
    QCOMPARE(GetLink(".dvp", name, application), 3);
    QCOMPARE(name, QStringLiteral("Dorvan Profile"));
    QCOMPARE(application, QStringLiteral("\"/opt/Dorvan 7/dorvan7\""));

    QVERIFY(QFile::remove(dataHome() + "/applications/dorvan7-dorvanbatchfile.desktop"));
    // With the desktop entry removed only the package is found: the result is 2, the name is still
    // set, and the application comes back empty.
    QCOMPARE(GetLink(".dvb", name, application), 2);
    QCOMPARE(name, QStringLiteral("Dorvan Batch File"));
    QVERIFY(application.isEmpty());

    // The out-parameters are preset so the check shows that an unknown extension, which gives 1,
    // leaves both as they were.
    name = application = "untouched";
    QCOMPARE(GetLink(".qqzzunknown", name, application), 1);
    QCOMPARE(name, QStringLiteral("untouched"));
    QCOMPARE(application, QStringLiteral("untouched"));
}

void TestDesktopIntegration::shortcutIsDesktopEntry()
{
    const QString desktopFolder = TestEnvironment::home() + "/Desktop";
    const QString link = win(desktopFolder) + "\\My Profile.lnk";
    QCOMPARE(CreateShortcut("/usr/bin/dorvan7", win(TestEnvironment::home()), "\"C:\\x\\a b.dvp\" /mute $(id)", link,
                            "Runs my profile", 0),
             WinError::Success);
    // The .lnk name becomes a .desktop file of the same base name, executable by its owner. Exec
    // splits the parameters at blanks outside quotes, drops the quotes, keeps backslashes and
    // leaves $(id) literal. Path holds the working folder in host form.
    const QString file = desktopFolder + "/My Profile.desktop";
    QVERIFY(QFile::exists(file));
    QVERIFY(QFile::permissions(file) & QFile::ExeOwner);
    QCOMPARE(exec(file), QStringList({"/usr/bin/dorvan7", "C:\\x\\a b.dvp", "/mute", "$(id)"}));
    QList<QPair<QString, QString>> entries;
    QVERIFY(DesktopEntry::read(file, entries));
    QCOMPARE(DesktopEntry::value(entries, "Path"), TestEnvironment::home());
    QCOMPARE(DesktopEntry::value(entries, "Comment"), QStringLiteral("Runs my profile"));
    QCOMPARE(DesktopEntry::value(entries, "Name"), QStringLiteral("My Profile"));

    QCOMPARE(CreateShortcut("/usr/bin/dorvan7", "", "", win(desktopFolder) + "\\no such folder\\x.lnk", "", 0),
             WinError::PathNotFound);
}

void TestDesktopIntegration::applicationOfDocument()
{
    QVERIFY(QDir().mkpath(dataHome() + "/applications"));
    QCOMPARE(DesktopEntry::write(dataHome() + "/applications/testviewer.desktop",
                                 {{"Type", "Application"}, {"Name", "Viewer"}, {"Exec", "/bin/cat %f"}}),
             WinError::Success);
    QFile list(TestEnvironment::home() + "/config/mimeapps.list");
    QVERIFY(list.open(QIODevice::WriteOnly));
    // The default list names a desktop file that does not exist before testviewer.desktop;
    // GetApplication passes over it and returns the program from testviewer's Exec.
    list.write("[Default Applications]\ntext/plain=missing.desktop;testviewer.desktop;\n");
    list.close();
    const QString doc = TestEnvironment::home() + "/notes.txt";
    QFile f(doc);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("hello\n");
    f.close();
    QCOMPARE(GetApplication(win(doc)), QStringLiteral("/bin/cat"));
    QVERIFY(!GetFriendlyName(win(doc)).isEmpty());
    QVERIFY(GetApplication(win(doc + ".missing")).isEmpty());
    QVERIFY(GetFriendlyName(win(doc + ".missing")).isEmpty());
}

// The desktop's own list removes the common default and adds another program; a type without a
// program of its own (a C source) takes that of the type it is a kind of (plain text).
void TestDesktopIntegration::associationRules()
{
    const QString apps = dataHome() + "/applications";
    QVERIFY(QDir().mkpath(apps));
    for (const auto& [name, program] : {std::pair{"first", "/bin/cat"}, std::pair{"second", "/bin/echo"}})
        QCOMPARE(DesktopEntry::write(apps + "/" + name + ".desktop", {{"Type", "Application"},
                                                                      {"Name", name},
                                                                      {"Exec", QString(program) + " %f"},
                                                                      {"MimeType", "text/plain;"}}),
                 WinError::Success);
    const auto writeList = [](const QString& path, const QByteArray& text) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    const QString config = TestEnvironment::home() + "/config";
    writeList(config + "/mimeapps.list", "[Default Applications]\ntext/plain=first.desktop;\n");
    // Under the XDG rules, a list named after a desktop from XDG_CURRENT_DESKTOP, in lower case,
    // is read before the plain one. This one removes first.desktop for plain text and adds
    // second.desktop.
    writeList(config + "/test-mimeapps.list", "[Removed Associations]\ntext/plain=first.desktop;\n"
                                              "[Added Associations]\ntext/plain=second.desktop;\n");
    qputenv("XDG_CURRENT_DESKTOP", "Other:TEST");
    // Only the test's own programs: the host's may well open C sources themselves.
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    // Points the system data folders at a folder that does not exist, keeping the old value for
    // the end.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(TestEnvironment::home() + "/no-data"));
    const QString source = TestEnvironment::home() + "/prog.c";
    writeList(source, "int main() { return 0; }\n");
    // The desktop's list removes first and adds second, giving /bin/echo; once that list is
    // deleted, the plain default gives /bin/cat.
    QCOMPARE(GetApplication(win(source)), QStringLiteral("/bin/echo"));
    QFile::remove(config + "/test-mimeapps.list");
    QCOMPARE(GetApplication(win(source)), QStringLiteral("/bin/cat"));
    // Restores the environment and removes the default list so later tests start without these
    // associations.
    qunsetenv("XDG_CURRENT_DESKTOP");
    qputenv("XDG_DATA_DIRS", dataDirs);
    QFile::remove(config + "/mimeapps.list");
}

DORVAN_TEST_MAIN(TestDesktopIntegration)
#include "tst_desktopintegration.moc"
