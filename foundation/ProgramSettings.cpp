#include "foundation/ProgramSettings.h"

#include "foundation/CommandLine.h"
#include "foundation/DesktopIntegration.h"
#include "foundation/ParameterTable.h"
#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/UserInterface.h"
#include "foundation/Veiling.h"

#include "platform/DriveTable.h"
#include "platform/FileSystem.h"
#include "platform/FileTime.h"
#include "platform/IniFile.h"
#include "platform/ProcessLauncher.h"
#include "platform/ProgramInfo.h"
#include "platform/SpecialFolders.h"
#include "platform/TextFile.h"
#include "platform/WinError.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <memory>
#include <utility>

QString IniFileName;

namespace {

using ParameterTable::Kind;
using ParameterTable::Spec;

std::unique_ptr<IniFile> iniObject;

const QString SettingsName = QStringLiteral("Dorvan7.ini");
const QString OlderSettingsName = QStringLiteral("Dorvan6.ini");
const QString MakerFolder = QStringLiteral("Talvek Development\\");
const QString LastRunSection = QStringLiteral("Last Successful Run");

// With no settings file every read yields its default.
QString readString(const QString& section, const QString& key, const QString& def)
{
    IniFile* ini = TheIniFile();
    return ini ? ini->readString(section, key, def) : def;
}
qint32 readInteger(const QString& section, const QString& key, qint32 def)
{
    IniFile* ini = TheIniFile();
    return ini ? ini->readInteger(section, key, def) : def;
}
bool readBool(const QString& section, const QString& key, bool def)
{
    IniFile* ini = TheIniFile();
    return ini ? ini->readBool(section, key, def) : def;
}

// The written key's failure is ignored by the section writers (WriteIni never fails).
void writeString(const QString& section, const QString& key, const QString& value)
{
    if (IniFile* ini = TheIniFile()) [[maybe_unused]]
        const quint32 rc = ini->writeString(section, key, value);
}
void writeInteger(const QString& section, const QString& key, qint32 value)
{
    if (IniFile* ini = TheIniFile()) [[maybe_unused]]
        const quint32 rc = ini->writeInteger(section, key, value);
}
void writeBool(const QString& section, const QString& key, bool value)
{
    if (IniFile* ini = TheIniFile()) [[maybe_unused]]
        const quint32 rc = ini->writeBool(section, key, value);
}

qint32 todayNumber()
{
    return static_cast<qint32>(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
}

void readField(const QString& section, const Spec& spec, cParameters& p)
{
    const QString key = QString::fromLatin1(spec.name);
    void* target = spec.ref(p);
    switch (spec.kind) {
    case Kind::Bool:
        *static_cast<bool*>(target) = readBool(section, key, spec.defInt != 0);
        break;
    case Kind::Int: {
        const qint32 def =
            spec.special == ParameterTable::Special::Today ? todayNumber() : static_cast<qint32>(spec.defInt);
        *static_cast<qint32*>(target) = ParameterTable::clampValue(spec, readInteger(section, key, def));
        break;
    }
    case Kind::Enum:
        *static_cast<quint8*>(target) = static_cast<quint8>(
            ParameterTable::clampValue(spec, readInteger(section, key, static_cast<qint32>(spec.defInt))));
        break;
    case Kind::Text:
        // A default found on the system is looked for only when the key is missing.
        if (spec.special == ParameterTable::Special::Comparer && TheIniFile() &&
            TheIniFile()->valueExists(section, key))
            *static_cast<QString*>(target) = readString(section, key, QString());
        else if (spec.special == ParameterTable::Special::Comparer)
            *static_cast<QString*>(target) = ParameterTable::defaultText(spec);
        else
            *static_cast<QString*>(target) = readString(section, key, QString::fromUtf8(spec.defText));
        break;
    case Kind::Veiled:
        // The default is handed over veiled and unveiled like a stored value.
        *static_cast<QString*>(target) =
            UnveilString(readString(section, key, VeilString(QString::fromUtf8(spec.defText))));
        break;
    case Kind::Hash:
        *static_cast<qint64*>(target) = StringToHash(readString(section, key, QString()));
        break;
    case Kind::List:
    case Kind::None:
        break;
    }
}

void writeField(const QString& section, const Spec& spec, cParameters& p)
{
    if (spec.kind != Kind::List && spec.kind != Kind::None)
        writeString(section, QString::fromLatin1(spec.name), ParameterTable::formatValue(spec, p));
}

// A window section: its position field and defaults; a negative default width marks the
// sections that hold left and top only, `centred` the ones centred on the screen.
struct WindowSection
{
    cIniMode mode;
    const char* section;
    cWindowPos cParameters::*pos;
    qint16 left, top, right, bottom;
    bool leftTopOnly;
    bool centred;
};

const WindowSection windowSections[] = {
    {imMainFrm, "Main Window", &cParameters::MainPos, 100, 10, 0, 0, true, false},
    {imViewLogDlg, "View Log Window", &cParameters::ViewLogPos, 0, 0, 800, 600, false, false},
    {imExpressSetupDlg, "Express Setup Window", &cParameters::ExpressSetupPos, 0, 0, 800, 600, false, false},
    {imListDlg, "Preview Window", &cParameters::ListPos, 0, 0, 480, 640, false, false},
    {imHardcopyDlg, "Hardcopy Window", &cParameters::HardcopyPos, 0, 0, 480, 640, false, false},
    {imMultiRenameDlg, "Multi Rename Window", &cParameters::MultiRenamePos, 0, 0, 800, 600, false, false},
    {imKeyDlg, "Key Window", &cParameters::KeyPos, 0, 0, 0, 0, true, true},
    {imCopyWnd, "Copy Window", &cParameters::CopyPos, 0, 0, 0, 0, true, true},
    {imRunStartedWnd, "Run Started Window", &cParameters::RunStartedPos, 0, 0, 300, 300, false, false},
    {imRunFinishedWnd, "Run Finished Window", &cParameters::RunFinishedPos, 0, 0, 300, 100, false, false},
    {imMailCommWnd, "Mail Comm Window", &cParameters::MailCommPos, 0, 0, 600, 600, false, false},
};

const WindowSection* findWindowSection(cIniMode mode)
{
    for (const WindowSection& w : windowSections) {
        if (w.mode == mode)
            return &w;
    }
    return nullptr;
}

// A position is read as a 32-bit integer of which the low 16 bits are kept.
qint16 low16(qint32 value)
{
    return static_cast<qint16>(static_cast<quint16>(static_cast<quint32>(value) & 0xFFFF));
}

void readWindow(const WindowSection& w, cWindowPos& pos)
{
    const QString section = QString::fromLatin1(w.section);
    qint32 left = w.left;
    qint32 top = w.top;
    if (w.centred) {
        const QSize screen = UserInterface::instance().primaryScreenSize();
        left = (screen.width() - 640) / 2;
        top = (screen.height() - 258) / 2;
    }
    pos.Left = low16(readInteger(section, QStringLiteral("Left"), left));
    pos.Top = low16(readInteger(section, QStringLiteral("Top"), top));
    if (w.leftTopOnly)
        return;
    pos.Right = low16(readInteger(section, QStringLiteral("Right"), w.right));
    pos.Bottom = low16(readInteger(section, QStringLiteral("Bottom"), w.bottom));
    pos.Maximized = readBool(section, QStringLiteral("Maximized"), false);
    // The defaults are written back at every shutdown, also for a window never shown.
    pos.Placed =
        !(pos.Left == w.left && pos.Top == w.top && pos.Right == w.right && pos.Bottom == w.bottom && !pos.Maximized);
}

void writeWindow(const WindowSection& w, const cWindowPos& pos)
{
    const QString section = QString::fromLatin1(w.section);
    writeInteger(section, QStringLiteral("Left"), pos.Left);
    writeInteger(section, QStringLiteral("Top"), pos.Top);
    if (w.leftTopOnly)
        return;
    writeInteger(section, QStringLiteral("Right"), pos.Right);
    writeInteger(section, QStringLiteral("Bottom"), pos.Bottom);
    writeBool(section, QStringLiteral("Maximized"), pos.Maximized);
}

// Eight upper-case hexadecimal digits of the SHA-1 digest of the text, without regard to case.
QString shortHash(const QString& text)
{
    const QByteArray digest = QCryptographicHash::hash(text.toUpper().toUtf8(), QCryptographicHash::Sha1);
    return QString::fromLatin1(digest.left(4).toHex().toUpper());
}

// What a file's last-run keys begin with: the name part of its path (the text after the last
// backslash or colon). A name that no settings key can begin with ("[Work].dvp" would open a
// section, ";old.dvp" a comment, "a=b.dvp" would split at "=", " lb.dvp" would be trimmed to
// the key of "lb.dvp") is stood in for by "#" and the name's hash, so that such a file still
// keeps its own last run.
QString lastRunName(const QString& fileName)
{
    const QString name = ExtractFileName(fileName);
    if (IniFile::canCarryKey(name + QLatin1String(" Lo")))
        return name;
    return u'#' + shortHash(name);
}

// The keys of a file's last successful run: the name part and " Lo" / " Hi".
QString lastRunKey(const QString& fileName, const char* half)
{
    return lastRunName(fileName) + QLatin1String(half);
}

// The same keys tagged with the whole path. Files of the same name in different folders share
// the name's keys, and a run of one would make the other's files look unchanged since its own
// last run: a change made there would be deleted or overwritten unseen. A run reads the keys
// of its own file; the name's keys are written as well and show a file's last run.
QString pathLastRunKey(const QString& fileName, const char* half)
{
    return lastRunName(fileName) + u' ' + shortHash(fileName) + QLatin1String(half);
}

// Whether the section holds the whole-path keys of any file named as `fileName` is. The name's
// keys then belong to that file: they are no file's last run but its own.
bool anyPathKeyOfName(const IniFile& ini, const QString& fileName)
{
    const QString prefix = lastRunName(fileName) + u' ';
    const QLatin1String lo(" Lo");
    const qsizetype size = prefix.size() + 8 + lo.size();
    const auto isHex = [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); };
    for (const QString& key : ini.readSection(LastRunSection)) {
        if (key.size() != size || !key.startsWith(prefix, Qt::CaseInsensitive) ||
            !key.endsWith(lo, Qt::CaseInsensitive))
            continue;
        const QStringView digits = QStringView(key).mid(prefix.size(), 8);
        if (std::all_of(digits.begin(), digits.end(), isHex))
            return true;
    }
    return false;
}

quint64 readLastRun(const QString& lo, const QString& hi)
{
    const auto half = [](const QString& key) { return static_cast<quint32>(readInteger(LastRunSection, key, 0)); };
    return (static_cast<quint64>(half(hi)) << 32) | half(lo);
}

// Copies `from` to IniFileName unless that exists; a failure is no error, the search goes on.
bool takeOver(const QString& from)
{
    QString fromHost;
    QString toHost;
    if (FileSystem::toHostPath(from, fromHost) != 0 || FileSystem::toHostPath(IniFileName, toHost, true) != 0)
        return false;
    if (!QFile::copy(fromHost, toHost))
        return false;
    // The settings file holds veiled secrets.
    QFile::setPermissions(toHost, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

// Looks in a folder: its "Dorvan7.ini", else its "Dorvan6.ini".
bool lookIn(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    for (const QString& name : {SettingsName, OlderSettingsName}) {
        if (FileSystem::fileExists(folder + name))
            return takeOver(folder + name);
    }
    return false;
}

QString withMaker(SpecialFolders::Folder folder)
{
    const QString path = SpecialFolders::windowsPath(folder);
    return path.isEmpty() ? QString() : path + MakerFolder;
}

bool iniExists()
{
    return FileSystem::fileExists(IniFileName);
}

// The folder (Windows form) of the program that the desktop opens profiles with, as the
// profile type's open command names it; empty when none does.
QString profileOpenerFolder()
{
    const QString command = GetOpenCommand(QStringLiteral("DorvanProfile"));
    QString program;
    if (command.startsWith(u'"'))
        program = command.mid(1, command.indexOf(u'"', 1) - 1);
    else
        program = command.section(u' ', 0, 0);
    // A program given by its path names its folder whether or not it is still there; a bare
    // name is looked up as the desktop would start it.
    QString host = program;
    if (!program.startsWith(u'/') && ProcessLauncher::resolveProgram(program, host) != WinError::Success)
        return QString();
    return SpecialFolders::toWindowsFolder(QFileInfo(host).absolutePath());
}

// The newest "Dorvan6.ini" or "Dorvan7.ini" in the sibling folders "Dorvan*" of the settings
// folder; of equal times the first collected.
QString newestSibling()
{
    const QString parent = GetParentDirectory(ExtractFilePath(IniFileName));
    if (parent.isEmpty())
        return {};
    QList<FindRecord> folders;
    if (FileSystem::findEntries(parent, Wildcard(u"Dorvan*"), folders) != 0)
        return {};
    QString chosen;
    quint64 chosenTime = 0;
    for (const FindRecord& folder : folders) {
        if (!folder.isDirectory())
            continue;
        const QString path = parent + folder.name + u'\\';
        for (const QString& name : {OlderSettingsName, SettingsName}) {
            QList<FindRecord> files;
            if (FileSystem::findEntries(path, Wildcard(name), files) != 0)
                continue;
            for (const FindRecord& file : files) {
                if (!file.isDirectory() && file.lastWriteTime > chosenTime) {
                    chosen = path + file.name;
                    chosenTime = file.lastWriteTime;
                }
            }
        }
    }
    return chosen;
}

} // namespace

IniFile* TheIniFile()
{
    return iniObject.get();
}

void OpenIniFile()
{
    iniObject = IniFileName.isEmpty() ? nullptr : std::make_unique<IniFile>(IniFileName);
}

void CloseIniFile()
{
    iniObject.reset();
}

SettingsWriteGroup::SettingsWriteGroup() : m_ini(TheIniFile())
{
    if (m_ini)
        m_ini->beginGroup();
}

SettingsWriteGroup::~SettingsWriteGroup()
{
    [[maybe_unused]] const quint32 rc = end();
}

quint32 SettingsWriteGroup::end()
{
    IniFile* ini = std::exchange(m_ini, nullptr);
    return ini ? ini->endGroup() : WinError::Success;
}

QString ChooseIniFolder()
{
    if (HasSwitchParameter(QStringLiteral("/ini3")))
        return withMaker(SpecialFolders::Folder::CommonDocuments);
    if (HasSwitchParameter(QStringLiteral("/ini2")) || ProgramInfo::isPortable())
        return ProgramInfo::folderWindowsPath();
    if (HasSwitchParameter(QStringLiteral("/ini1")))
        return withMaker(SpecialFolders::Folder::UserAppData);
    return withMaker(SpecialFolders::Folder::CommonAppData);
}

void PrepareIniFile()
{
    const bool portable = ProgramInfo::isPortable();
    const QString folder = ChooseIniFolder();
    if (!portable) {
        // Creates the folder with its missing parents; a failure shows later as defaults.
        QString host;
        if (DriveTable::instance().toHost(folder, host) == 0)
            QDir().mkpath(host);
    }
    IniFileName = folder + SettingsName;
    // What a write killed before its rename left there would stay for good.
    (void)TextFile::removeStaleTemporaries(folder);
    if (!portable)
        EnsureIniFile();
}

void EnsureIniFile()
{
    if (IniFileName.isEmpty() || iniExists())
        return;
    // An older file beside it first.
    const QString ownOlder = ExtractFilePath(IniFileName) + OlderSettingsName;
    if (FileSystem::fileExists(ownOlder) && takeOver(ownOlder) && iniExists())
        return;
    const bool ini1 = HasSwitchParameter(QStringLiteral("/ini1"));
    const bool ini2 = HasSwitchParameter(QStringLiteral("/ini2"));
    const bool ini3 = HasSwitchParameter(QStringLiteral("/ini3"));
    QStringList places;
    if (ini1 || ini2 || ini3)
        places << withMaker(SpecialFolders::Folder::CommonAppData);
    if (!ini1)
        places << withMaker(SpecialFolders::Folder::UserAppData);
    if (!ini2)
        places << ProgramInfo::folderWindowsPath();
    if (!ini3)
        places << withMaker(SpecialFolders::Folder::CommonDocuments);
    places << SpecialFolders::windowsPath(SpecialFolders::Folder::Documents);
    for (const QString& place : places) {
        if (iniExists())
            return;
        lookIn(place);
    }
    // Beside an older installation's program: the one that opens profiles on this desktop.
    if (!iniExists())
        lookIn(profileOpenerFolder());
    if (iniExists())
        return;
    const QString sibling = newestSibling();
    if (!sibling.isEmpty() && takeOver(sibling) && iniExists())
        return;
    if (iniExists())
        return;
    if (IniFile::createEmpty(IniFileName) == 0) {
        QString host;
        if (FileSystem::toHostPath(IniFileName, host) == 0)
            QFile::setPermissions(host, QFile::ReadOwner | QFile::WriteOwner);
    }
}

void cParameters::ReadIni(cIniMode Mode)
{
    switch (Mode) {
    case imProgramm: {
        const QString section = QStringLiteral("Program Options");
        for (const Spec& spec : ParameterTable::programOptionsRows())
            readField(section, spec, *this);
        break;
    }
    case imOptions: {
        const QString section = QStringLiteral("Options");
        for (const Spec* spec : ParameterTable::optionsRows())
            readField(section, *spec, *this);
        break;
    }
    case imTopTwelve:
        for (int i = 1; i <= 12; ++i) {
            TopDescription[i] = readString(QStringLiteral("Top Twelve"), QStringLiteral("Description%1").arg(i), {});
            TopFile[i] = readString(QStringLiteral("Top Twelve"), QStringLiteral("Profile%1").arg(i), {});
        }
        break;
    case imOldFiles:
        for (int i = 1; i <= 9; ++i)
            OldFile[i] = readString(QStringLiteral("Old Files"), QStringLiteral("File%1").arg(i), {});
        break;
    default:
        if (const WindowSection* w = findWindowSection(Mode)) {
            readWindow(*w, this->*(w->pos));
            if (Mode == imViewLogDlg) {
                const QString section = QString::fromLatin1(w->section);
                ViewLogFntName = readString(section, QStringLiteral("FontName"), QStringLiteral("Courier New"));
                ViewLogFntSize = readInteger(section, QStringLiteral("FontSize"), 9);
                ViewLogFntStyle = ReadFontStyle(readInteger(section, QStringLiteral("FontStyle"), 0));
                ViewLogLastSearch = readString(section, QStringLiteral("LastSearch"), QString());
            }
        }
        break;
    }
}

void cParameters::WriteIni(cIniMode Mode)
{
    SettingsWriteGroup group;
    switch (Mode) {
    case imProgramm: {
        const QString section = QStringLiteral("Program Options");
        for (const Spec& spec : ParameterTable::programOptionsRows())
            writeField(section, spec, *this);
        break;
    }
    case imOptions: {
        const QString section = QStringLiteral("Options");
        for (const Spec* spec : ParameterTable::optionsRows())
            writeField(section, *spec, *this);
        break;
    }
    case imTopTwelve:
        for (int i = 1; i <= 12; ++i) {
            writeString(QStringLiteral("Top Twelve"), QStringLiteral("Description%1").arg(i), TopDescription[i]);
            writeString(QStringLiteral("Top Twelve"), QStringLiteral("Profile%1").arg(i), TopFile[i]);
        }
        break;
    case imOldFiles:
        for (int i = 1; i <= 9; ++i)
            writeString(QStringLiteral("Old Files"), QStringLiteral("File%1").arg(i), OldFile[i]);
        break;
    default:
        if (const WindowSection* w = findWindowSection(Mode)) {
            writeWindow(*w, this->*(w->pos));
            if (Mode == imViewLogDlg) {
                const QString section = QString::fromLatin1(w->section);
                writeString(section, QStringLiteral("FontName"), ViewLogFntName);
                writeInteger(section, QStringLiteral("FontSize"), ViewLogFntSize);
                writeInteger(section, QStringLiteral("FontStyle"), WriteFontStyle(ViewLogFntStyle));
                writeString(section, QStringLiteral("LastSearch"), ViewLogLastSearch);
            }
        }
        break;
    }
}

quint64 GetLastRun(const QString& FileName)
{
    return readLastRun(lastRunKey(FileName, " Lo"), lastRunKey(FileName, " Hi"));
}

quint32 PutLastRunFileTime(const QString& FileName, quint64 ft)
{
    IniFile* ini = TheIniFile();
    if (!ini)
        return WinError::FileNotFound;
    // Both halves in one write: a crash between two writes would leave a time that never was.
    SettingsWriteGroup group;
    const auto put = [&](const QString& lo, const QString& hi) -> quint32 {
        if (const quint32 rc = ini->writeInteger(LastRunSection, lo, static_cast<qint32>(ft & 0xFFFFFFFFu)))
            return rc;
        return ini->writeInteger(LastRunSection, hi, static_cast<qint32>(ft >> 32));
    };
    if (const quint32 rc = put(lastRunKey(FileName, " Lo"), lastRunKey(FileName, " Hi")))
        return rc;
    if (const quint32 rc = put(pathLastRunKey(FileName, " Lo"), pathLastRunKey(FileName, " Hi")))
        return rc;
    return group.end();
}

quint32 PutLastRun(const QString& FileName, double dt)
{
    return PutLastRunFileTime(FileName, FileTime::fromDelphi(dt));
}

void cParameters::ReadLastRun(const QString& fileName)
{
    // Its own file's keys. The name's keys only where no file of that name has whole-path keys,
    // in a settings file written before there were any: else they hold another file's run, and
    // a file that never ran would take that run for its own.
    const IniFile* ini = TheIniFile();
    const QString lo = pathLastRunKey(fileName, " Lo");
    if (ini && ini->valueExists(LastRunSection, lo))
        LastRun = readLastRun(lo, pathLastRunKey(fileName, " Hi"));
    else if (ini && anyPathKeyOfName(*ini, fileName))
        LastRun = 0;
    else
        LastRun = GetLastRun(fileName);
}

quint32 cParameters::WriteLastRun(const QString& fileName) const
{
    return PutLastRunFileTime(fileName, LastRun);
}

QString PrintLastRun(quint64 ft, bool Parens)
{
    const QDateTime dt = FileTime::delphiToDateTime(FileTime::toDelphi(ft));
    if (ft != 0 && dt.isValid() && dt.date().year() >= 1980) {
        const QLocale locale = QLocale::system();
        return QStringLiteral("on ") + locale.toString(dt.date(), QLocale::LongFormat) + QStringLiteral(" at ") +
               locale.toString(dt.time(), QLocale::ShortFormat);
    }
    return Parens ? QStringLiteral("(none so far)") : QStringLiteral("none so far");
}

void ReadRuns(cParameters& p)
{
    p.Runs = readInteger(QStringLiteral("Use"), QStringLiteral("Runs"), 0);
}

void WriteRuns(const cParameters& p)
{
    writeInteger(QStringLiteral("Use"), QStringLiteral("Runs"), p.Runs);
}

void WriteLastFile(const cParameters& p)
{
    writeString(QStringLiteral("Program Options"), QStringLiteral("LastFile"), p.Programm.pLastFile);
}
