#pragma once

#include "engine/Candidates.h"
#include "foundation/Parameters.h"

#include <QString>

#include <initializer_list>

// The run a preview test starts from: fresh parameters of a profile that copies from S: to D:,
// sorted by path, and pair sides written in 2022. For tests that link the engine.
namespace PreviewRun {

constexpr quint64 Written2022 = 133000000000000000ULL;

// A side of `size` bytes written in 2022; no side where `size` is negative.
inline cFileInfo side(qint64 size)
{
    cFileInfo info;
    if (size >= 0) {
        info.LastWriteTime = Written2022;
        info.Size = size;
    }
    return info;
}

// Resets Parameters to the profile `profileName` of a run from S: to D:, sorted by path.
inline cParameters& reset(const QString& profileName = QStringLiteral("C:\\profiles\\Job.dvp"))
{
    Parameters = cParameters();
    Parameters.InitProfile();
    cParameters& p = Parameters;
    p.ProfileName = profileName;
    p.SrcDrive0 = QStringLiteral("S:");
    p.DestDrive0 = QStringLiteral("D:");
    p.ThisSortMode = smPath;
    return p;
}

// Adds each directory (such as "\a\sub\") on both sides.
inline void addDirectories(std::initializer_list<const char*> dirs)
{
    for (const char* d : dirs) {
        Parameters.SrcDirectories.add(QString::fromLatin1(d));
        Parameters.DestDirectories.add(QString::fromLatin1(d));
    }
}

} // namespace PreviewRun
