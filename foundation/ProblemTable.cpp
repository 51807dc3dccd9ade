/*
 * Holds the program's message table and its wording: one Row per message key with its showing
 * group, kind, buttons, default button, an optional text and caption, plus text(), which builds a
 * message from the caller's values and an error code. find() looks a key up through a hash built
 * once from the rows, and begin() and end() let callers walk all rows in table order. kind() and
 * text() read the run counters when called, so NOFILESFOUND reflects the errors counted up to that
 * moment. A key text() has no branch for yields an empty text, so every table key should have one.
 */
#include "foundation/ProblemTable.h"

#include "foundation/PathServices.h"
#include "foundation/Problems.h"
#include "foundation/RunState.h"

#include <QHash>
#include <QLocale>

namespace ProblemTable {

namespace {

using UI = UserInterface;
using Kind = UserInterface::MessageKind;
// Short button masks keep each row on one line; OH is Ok plus Help, YNCH is Yes, No, Cancel and
// Help, the flags joined by bitwise OR.
constexpr unsigned OH = UI::Ok | UI::Help;
constexpr unsigned YNH = UI::Yes | UI::No | UI::Help;
constexpr unsigned YNCH = UI::Yes | UI::No | UI::Cancel | UI::Help;
constexpr unsigned CH = UI::Cancel | UI::Help;
constexpr unsigned O = UI::Ok;
// Rows with Def name no default button; PERCENTAGE and BATCHCANCELED give No instead.
constexpr UI::Button Def = UI::NoButton;
constexpr Caption T = Caption::Title;
// T and R pick the caption; the rows below are reached by find() through their key and by begin()
// and end() in this order.
constexpr Caption R = Caption::Run;
using S = Showing;

// clang-format off
const Row rows[] = {
    {u"MISSINGSPECS",             S::Always,      false, 1, Kind::Error,        OH,   Def,    u"Terms",         T},
    {u"GOODDRIVE",                S::Always,      false, 1, Kind::Information,  OH,   Def,    u"Terms",         T},
    {u"BADDRIVE",                 S::Group3Run,   false, 1, Kind::Error,        OH,   Def,    nullptr,          T},
    {u"GOODDIRECTORY",            S::Always,      false, 1, Kind::Information,  OH,   Def,    u"Terms",         T},
    {u"BADDIRECTORY",             S::Group3Run,   false, 1, Kind::Error,        OH,   Def,    nullptr,          T},
    {u"BADPATH",                  S::Group3Run,   false, 1, Kind::Error,        OH,   Def,    nullptr,          T},
    {u"BADFILE",                  S::Group3Run,   false, 1, Kind::Error,        OH,   Def,    nullptr,          T},
    {u"GOODFILEWITHWILDCARDS",    S::Always,      false, 1, Kind::Information,  OH,   Def,    u"Terms",         T},
    {u"BADFILEWITHWILDCARDS",     S::Group3Run,   false, 1, Kind::Error,        OH,   Def,    nullptr,          T},
    {u"GOODPROFILE",              S::Always,      false, 1, Kind::Information,  OH,   Def,    u"Profile",       T},
    {u"BADPROFILE",               S::Group3Run,   false, 1, Kind::Error,        OH,   Def,    nullptr,          T},
    {u"CANNOTSHOW",               S::Always,      true,  0, Kind::Confirmation, YNH,  Def,    u"Express",       T},
    {u"NOLOGSPECIFIED",           S::Group3,      true,  6, Kind::Error,        YNH,  Def,    nullptr,          R},
    {u"LOGUNAVAILABLE",           S::Group3,      true,  6, Kind::Error,        YNH,  Def,    nullptr,          R},
    {u"LOGCUTFAILED",             S::Group3Sound, false, 1, Kind::Error,        OH,   Def,    u"Log",           R},
    {u"DIRNOZLIBMARKER",          S::Group3,      true,  6, Kind::Error,        YNH,  Def,    nullptr,          R},
    {u"DIRZLIBFAILED",            S::Group3,      true,  6, Kind::Error,        YNH,  Def,    nullptr,          R},
    {u"DIRKEYNOTREAD",            S::Group3,      true,  7, Kind::Error,        YNH,  Def,    nullptr,          T},
    {u"DIRWRONGKEY",              S::Group3,      false, 1, Kind::Error,        OH,   Def,    u"DirectoryOptions", T},
    {u"NOTHINGTODO",              S::Group3,      false, 1, Kind::Error,        OH,   Def,    nullptr,          R},
    {u"BATCHEMPTY",               S::Batch,       false, 1, Kind::Information,  OH,   Def,    u"BatchProfiles", T},
    {u"IDENTICAL",                S::Group3,      false, 1, Kind::Error,        OH,   Def,    nullptr,          R},
    {u"OVERLAP",                  S::Group3,      false, 1, Kind::Error,        OH,   Def,    nullptr,          R},
    {u"DRIVENOTREADY",            S::Group3,      true,  7, Kind::Error,        YNH,  Def,    nullptr,          R},
    {u"LABELNOTFOUND",            S::Group3,      false, 1, Kind::Error,        OH,   Def,    nullptr,          R},
    {u"WRONGLABEL",               S::Group3,      false, 1, Kind::Error,        OH,   Def,    nullptr,          R},
    {u"MIDNIGHT",                 S::Group3,      true,  7, Kind::Confirmation, YNH,  Def,    nullptr,          R},
    {u"SHORTENPATHSWRONG",        S::Group3,      false, 1, Kind::Error,        OH,   Def,    u"Directories",   R},
    {u"DIRECTORYCOUNTNOTMATCHED", S::Group3,      false, 1, Kind::Error,        OH,   Def,    nullptr,          R},
    {u"INVALIDSTAMP1",            S::Group3,      true,  6, Kind::Error,        YNCH, Def,    nullptr,          R},
    {u"DRIVEDEAD",                S::Group3,      true,  1, Kind::Error,        OH,   Def,    nullptr,          R},
    {u"NOFILESFOUND",             S::Group1,      false, 1, Kind::Information,  OH,   Def,    nullptr,          R},
    {u"UNICODEMAIL",              S::Always,      false, 1, Kind::Error,        OH,   Def,    u"Log",           R},
    {u"PERCENTAGE",               S::Group3,      true,  7, Kind::Warning,      YNH,  UI::No, nullptr,          R},
    {u"NOTENOUGHSPACE",           S::Group2,      true,  6, Kind::Warning,      YNH,  Def,    nullptr,          R},
    {u"CURRENTFOLDERNOTFOUND",    S::Group3,      false, 1, Kind::Error,        OH,   Def,    u"Interruption",  R},
    {u"DIRNOTRETRIEVED",          S::Always,      true,  0, Kind::Error,        OH,   Def,    nullptr,          R},
    {u"DORENAME",                 S::Always,      true,  0, Kind::Confirmation, YNH,  Def,    u"List",          R},
    {u"NOTRENAMED",               S::Always,      true,  0, Kind::Error,        O,    Def,    u"List",          R},
    {u"STAMPSNOTCOPIED",          S::Group4,      true,  7, Kind::Error,        YNCH, Def,    nullptr,          R},
    {u"PROPERTIESNOTCOPIED",      S::Group4,      true,  7, Kind::Error,        YNCH, Def,    nullptr,          R},
    {u"ATTRIBUTESNOTCOPIED",      S::Group4,      true,  7, Kind::Error,        YNCH, Def,    nullptr,          R},
    {u"BATCHCANCELED",            S::Group3,      true,  7, Kind::Confirmation, YNH,  UI::No, u"BatchProfiles", T},
    {u"GENERALERROR",             S::Group3,      false, 1, Kind::Error,        CH,   Def,    nullptr,          T},
};
// clang-format on

const QHash<QString, const Row*>& index()
{
    // The hash is built once, on the first call; C++ runs the initialisation of a function-local
    // static only once, even with concurrent first callers. If two rows shared a key, insert would
    // keep the later one.
    static const QHash<QString, const Row*> map = [] {
        QHash<QString, const Row*> m;
        for (const Row& row : rows)
            m.insert(QString::fromUtf16(row.key), &row);
        return m;
    }();
    return map;
}

// Only exactly 1 takes the singular, so 0 gives "0 directory pairs".
QString plural(qint64 n)
{
    return n == 1 ? QString() : QStringLiteral("s");
}

QString transferText(const QString& what, const cValues& v, quint32 code)
{
    // Value 1 is where the transfer came from, value 2 where it went; the message for the code
    // follows. Lines break on "\r" throughout, a blank line being "\r\r".
    return QStringLiteral("Error transferring %1:\r\r  %2\r\rto:\r\r  %3\r\r%4\r\rRetry?")
        .arg(what, v.at(1).text(), v.at(2).text(), GetErrorMessage(code));
}

} // namespace

const Row* find(const QString& key)
{
    // An unknown key gives a null pointer, which callers must test.
    return index().value(key, nullptr);
}

const Row* begin()
{
    // begin() and end() span every row in table order, for loops over the whole table.
    return std::begin(rows);
}

const Row* end()
{
    return std::end(rows);
}

// Every row returns its stored kind except NOFILESFOUND once cError is above zero.
UserInterface::MessageKind kind(const Row& row)
{
    // "No differences found" after errors warns rather than informs, like its text.
    if (row.key == std::u16string_view(u"NOFILESFOUND") && cError > 0)
        return Kind::Warning;
    return row.kind;
}

// Compares the key with each known key in turn; values are read by position, starting at 1, and
// E() turns errorCode into its message text.
QString text(const QString& key, const cValues& v, quint32 errorCode)
{
    // Each key reads its own positions, so the caller must supply at least as many values as that
    // key uses, such as two for WRONGLABEL.
    const auto V = [&v](int n) { return v.at(n).text(); };
    const auto E = [errorCode] { return GetErrorMessage(errorCode); };
    // Eight characters, without the backslash; BADFILE and BADPROFILE put "\" before it in their
    // own literal, so they show all nine forbidden characters.
    const QString forbidden = QStringLiteral("/:*?\"<|>");

    if (key == u"MISSINGSPECS")
        return QStringLiteral("Please check your specifications in the fields marked red.");
    if (key == u"GOODDRIVE")
        return QStringLiteral("\"%1\" is a valid drive name.").arg(V(1));
    // The literal's "\\\\Computer\\Share" shows as \\Computer\Share; the character list is
    // appended after arg(), so only %1 is filled.
    if (key == u"BADDRIVE")
        return QStringLiteral("\"%1\" is not a valid drive name.\r\rA drive name is either a letter plus a colon or a "
                              "UNC name of the form \\\\Computer\\Share without a trailing backslash (further "
                              "levels are allowed, e.g. \\\\Computer\\Share\\Smith). It must not contain any of "
                              "these characters: ")
                   .arg(V(1)) +
               forbidden;
    if (key == u"GOODDIRECTORY")
        return QStringLiteral("\"%1\" is a valid directory name.").arg(V(1));
    if (key == u"BADDIRECTORY") {
        QString text = QStringLiteral("\"%1\" is not a valid directory name.\r\rA directory name starts and ends "
                                      "with a backslash. It must not contain any of these characters: ")
                           .arg(V(1)) +
                       forbidden;
        // The host's limit that the directory passes, with its size: the characters may all be fine.
        const QLocale locale;
        const qsizetype name = LongestNameBytes(V(1));
        // A folder name of 300 bytes adds "A folder name in it is 300 bytes long", with 255 as the
        // limit.
        if (name > HostNameBytes)
            text += QStringLiteral("\r\rA folder name in it is %1 bytes long; each may be at most %2 bytes long.")
                        .arg(locale.toString(name), locale.toString(HostNameBytes));
        const qsizetype whole = V(1).toUtf8().size();
        // The limit shown is HostPathBytes - 1, 4095, because fitsHostDirectory needs fewer than
        // 4096 bytes; both notes may appear together, neither when only the characters are wrong.
        if (whole >= HostPathBytes)
            text += QStringLiteral("\r\rIt is %1 bytes long; a directory may be at most %2 bytes long.")
                        .arg(locale.toString(whole), locale.toString(HostPathBytes - 1));
        return text;
    }
    if (key == u"BADPATH")
        return QStringLiteral("\"%1\" is not a valid path name.\r\rA path name consists of a drive and a directory.")
            .arg(V(1));
    if (key == u"BADFILE")
        return QStringLiteral("\"%1\" is not a valid file name.\r\rA file name must not contain any of these "
                              "characters: \\")
                   .arg(V(1)) +
               forbidden + QStringLiteral("\rAlso not allowed are empty file names or one or two dots.");
    if (key == u"GOODFILEWITHWILDCARDS")
        return QStringLiteral("\"%1\" is a valid file name with wildcards.").arg(V(1));
    // The list leaves out "*" and "?", which VerifyFileNameWithWildcards accepts.
    if (key == u"BADFILEWITHWILDCARDS")
        return QStringLiteral("\"%1\" is not a valid file name with wildcards.\r\rA file name with wildcards must not "
                              "contain any of these characters: \\/:\"<|>\rAlso not allowed are empty file names "
                              "or one or two dots.")
            .arg(V(1));
    if (key == u"GOODPROFILE")
        return QStringLiteral("\"%1\" is a valid profile name.").arg(V(1));
    if (key == u"BADPROFILE")
        return QStringLiteral("\"%1\" is not a valid profile name.\r\rA profile name must end in \".dvp\" and must "
                              "not contain any of these characters: \\")
                   .arg(V(1)) +
               forbidden;
    if (key == u"CANNOTSHOW") {
        // The number in value 1 picks singular or plural wording; value 2 holds the directories as
        // one text.
        const bool one = v.at(1).number() == 1;
        return QStringLiteral("The following ") + (one ? QStringLiteral("directory") : QStringLiteral("directories")) +
               QStringLiteral(" cannot be shown in the tree:\r\r") + V(2) +
               QStringLiteral("\rDo you want Dorvan to remember ") +
               (one ? QStringLiteral("this directory") : QStringLiteral("these directories")) + u'?';
    }
    if (key == u"NOLOGSPECIFIED")
        return QStringLiteral("No log file specified.\r\rContinue without log?");
    if (key == u"LOGUNAVAILABLE") {
        QString r = QStringLiteral("Cannot write the log to %1:\r\r  %2\r\r").arg(V(1), E());
        // For error code 32 a hint is added that another running copy may be writing the same log
        // file; other codes get only the error message.
        if (errorCode == 32)
            r += QStringLiteral("The most probable cause is that another copy of Dorvan is currently running and "
                                "using the same log file.\r\r"
                                "If you need the log, please wait until that copy has finished its run, or go to "
                                "Configuration | Log and select another file name for the log.\r\r");
        return r + QStringLiteral("Continue without log?");
    }
    if (key == u"LOGCUTFAILED")
        return QStringLiteral("Cannot cut the log:\r\r  %1\r\rin run %2.").arg(E(), QString::number(v.at(1).number()));
    if (key == u"DIRNOZLIBMARKER")
        return QStringLiteral("The file\r\r  %1\r\ris ignored. It was not compressed by Dorvan. Please check your "
                              "settings for the destination.\r\rContinue?")
            .arg(V(1));
    if (key == u"DIRZLIBFAILED")
        return QStringLiteral("The file\r\r  %1\r\ris ignored. Cannot read its uncompressed size:\r\r  %2\r\rContinue?")
            .arg(V(1), E());
    if (key == u"DIRKEYNOTREAD") {
        // For code 12601 the reason gives the bit count in value 3 instead of the error message;
        // value 1 is the key's size in bits.
        const QString reason =
            errorCode == 12601 ? QStringLiteral("The file contains only %1 bits.").arg(v.at(3).number()) : E();
        return QStringLiteral("Cannot read the %1 bit key for encryption/decryption from \"%2\":\r\r%3\r\rRetry?")
            .arg(QString::number(v.at(1).number()), V(2), reason);
    }
    if (key == u"DIRWRONGKEY") {
        // With value 1 empty the clause is left out; otherwise it names the file, as in ' read
        // from "key.bin"'.
        const QString origin = V(1).isEmpty() ? QString() : QStringLiteral(" read from \"%1\"").arg(V(1));
        return QStringLiteral("The key for encryption/decryption%1 does not match the key check value of the "
                              "profile.\r\rNo file is encrypted or decrypted with it.")
            .arg(origin);
    }
    if (key == u"NOTHINGTODO")
        return QStringLiteral("Nothing to do.\rYou must select at least 1 directory and 1 file or file type to "
                              "search.");
    if (key == u"BATCHEMPTY")
        return QStringLiteral("This batch file contains no profiles.");
    if (key == u"IDENTICAL")
        return QStringLiteral("Source and destination are identical.");
    if (key == u"OVERLAP") {
        // Without values the short form is used.
        if (V(1).isEmpty())
            return QStringLiteral("Source and destination overlap.");
        return QStringLiteral("Source and destination overlap:\r\r  %1\r\rand\r\r  %2").arg(V(1), V(2));
    }
    if (key == u"DRIVENOTREADY")
        return QStringLiteral("Drive %1 not ready:\r\r%2\r\rRetry?").arg(V(1), E());
    if (key == u"LABELNOTFOUND")
        return QStringLiteral("No disk found with label \"%1\".").arg(V(1));
    if (key == u"WRONGLABEL")
        return QStringLiteral("Label on destination disk is\r\r  %1\r\rbut is supposed to be\r\r  %2.").arg(V(1), V(2));
    if (key == u"MIDNIGHT")
        return QStringLiteral("It is past midnight.\r\rDo you want Dorvan to act as if it still were yesterday?");
    if (key == u"SHORTENPATHSWRONG")
        return QStringLiteral("Please check your settings under Options | \"General Options\" | Directories | "
                              "\"Shorten paths\":\r\r  %1\r\rdoes not start with\r\r  %2\r\rand therefore cannot be "
                              "shortened.")
            .arg(V(1), V(2));
    if (key == u"DIRECTORYCOUNTNOTMATCHED")
        return QStringLiteral("The calculated numbers of directories in source and destination do not match: %1 vs "
                              "%2.")
            .arg(v.at(1).number())
            .arg(v.at(2).number());
    if (key == u"INVALIDSTAMP1")
        return QStringLiteral("The file\r\r  ") + V(1) + QStringLiteral("\r\rhas an invalid date-time stamp:\r\r") +
               PrintSystemTime(v.at(2).systemTime(), true) +
               QStringLiteral("\rDo you want to exclude this file from the source?");
    if (key == u"DRIVEDEAD")
        return QStringLiteral("Drive %1 not reachable any more:\r\r%2\r\rThe search results may be invalid, "
                              "therefore the run is canceled.")
            .arg(V(1), E());
    if (key == u"NOFILESFOUND") {
        const QLocale locale;
        // From the run counters: 1 directory pair and 12 file pairs read "1 directory pair
        // searched" and "12 file pairs examined".
        QString text = QStringLiteral("%1 directory pair%2 searched\r%3 file pair%4 examined\r\rNo differences found")
                           .arg(locale.toString(cDirsSearched), plural(cDirsSearched), locale.toString(cFilesExamined),
                                plural(cFilesExamined));
        // A run that counted errors (a search folder missing on the side it reads from) must not
        // end on a box that reads as success.
        if (cError > 0)
            text += QStringLiteral("\r\rBut the run had %1 error%2: see the log.")
                        .arg(locale.toString(cError), plural(cError));
        return text;
    }
    if (key == u"UNICODEMAIL")
        return QStringLiteral("The e-mail specifications should not contain Unicode characters.");
    if (key == u"PERCENTAGE")
        return QStringLiteral("%1 percent of %2 files found are to be deleted.\r\rContinue?")
            .arg(v.at(1).number())
            .arg(v.at(2).number());
    if (key == u"NOTENOUGHSPACE")
        return QStringLiteral("Drive %1 lacks %2 MB of storage space.\r\rReread free space on disk and continue?")
            .arg(V(1), V(2));
    if (key == u"CURRENTFOLDERNOTFOUND")
        return QStringLiteral("Cannot find the current folder, continuing with the next file.");
    if (key == u"DIRNOTRETRIEVED")
        return QStringLiteral("Cannot retrieve file\r\r  %1\r\rfrom compression/encryption:\r\r%2").arg(V(1), E());
    if (key == u"DORENAME")
        return QStringLiteral("The file\r\r  %1\r\rwill be renamed to\r\r  %2.\r\rContinue?").arg(V(1), V(2));
    if (key == u"NOTRENAMED") {
        // A null value 3 names no side; a nonzero number gives "in the source ", zero gives "in
        // the destination ".
        const QString side = v.at(3).isNull()        ? QString()
                             : v.at(3).number() != 0 ? QStringLiteral("in the source ")
                                                     : QStringLiteral("in the destination ");
        return QStringLiteral("Cannot rename\r\r  %1\r\r%2to\r\r  %3:\r\r%4").arg(V(1), side, V(2), E());
    }
    if (key == u"STAMPSNOTCOPIED")
        return transferText(QStringLiteral("date-time stamps"), v, errorCode);
    if (key == u"PROPERTIESNOTCOPIED")
        return transferText(QStringLiteral("properties"), v, errorCode);
    if (key == u"ATTRIBUTESNOTCOPIED")
        return transferText(QStringLiteral("attributes"), v, errorCode);
    if (key == u"BATCHCANCELED")
        return QStringLiteral("Do you want to cancel the whole batch file?");
    if (key == u"GENERALERROR")
        return V(1);
    // A key without a branch here gets the empty text.
    return QString();
}

} // namespace ProblemTable
