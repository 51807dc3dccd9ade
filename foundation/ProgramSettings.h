#pragma once

#include <QString>
#include <QtGlobal>

class IniFile;
class cParameters;

// The program settings file "Dorvan7.ini": where it lives, how a missing one is taken over or
// created, and the sections outside the profile (the section readers and writers of
// cParameters are `ReadIni`/`WriteIni`). Every read goes to the file; nothing is cached here.

// The full Windows path of the settings file; set once at start-up by PrepareIniFile.
extern QString IniFileName;

// The one settings-file object on IniFileName (the global that the program's other parts read
// and write through). Opened by OpenIniFile, freed by CloseIniFile; nullptr while closed, and
// then every reader yields its defaults.
IniFile* TheIniFile();
void OpenIniFile();
void CloseIniFile();

// Makes the settings writes of its life one write of the file (IniFile::beginGroup): a whole
// section, or everything written at shutdown, costs one replacement of the file and its flush
// to disk, not one per changed key. The destructor ends the group and ignores a failure, as the
// section writers do; `end` ends it at once and returns 0 or the write's result code.
class SettingsWriteGroup
{
public:
    SettingsWriteGroup();
    ~SettingsWriteGroup();
    SettingsWriteGroup(const SettingsWriteGroup&) = delete;
    SettingsWriteGroup& operator=(const SettingsWriteGroup&) = delete;
    [[nodiscard]] quint32 end();

private:
    IniFile* m_ini;
};

// The folder of the settings file (Windows form, trailing backslash), by the switches "/ini3",
// "/ini2" (or the portable program), "/ini1", else the common application-data folder.
QString ChooseIniFolder();
// The start-up step: chooses the folder, creates it and runs EnsureIniFile (neither when
// portable), and sets IniFileName.
void PrepareIniFile();
// When IniFileName does not exist: takes an older settings file over or creates an empty one
// (owner-only, since it will hold veiled secrets). Reports nothing.
void EnsureIniFile();

// The last successful run of a profile or batch file, by the name part of its path: a Windows
// file time of the local wall-clock time, 0 when none. Putting one also stores it for the whole
// path, which cParameters::ReadLastRun reads for a run.
quint64 GetLastRun(const QString& FileName);
[[nodiscard]] quint32 PutLastRun(const QString& FileName, double dt);
[[nodiscard]] quint32 PutLastRunFileTime(const QString& FileName, quint64 ft);
// "on <long date> at <short time>", or "none so far" (in parentheses with `Parens`) for a time
// before 1980.
QString PrintLastRun(quint64 ft, bool Parens);

// The run counter (section "Use", key "Runs") and the last file (written again at shutdown).
void ReadRuns(cParameters& p);
void WriteRuns(const cParameters& p);
void WriteLastFile(const cParameters& p);
