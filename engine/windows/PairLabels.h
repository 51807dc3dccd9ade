#pragma once

#include "foundation/UserInterface.h"

#include <Qt>

class QLabel;
class QWidget;

// A label as the run-time windows make them: named for tests, aligned, shrinkable.
QLabel* MakeRunLabel(QWidget* parent, const char* name, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);

// The two sides of a file pair as the copy window and the interruption dialog show them:
// folder, name, size, date and time of the source and the target. Both windows carry them.
struct PairLabels
{
    QLabel *FromDirLbl = nullptr, *FromFileLbl = nullptr, *FromSizeLbl = nullptr, *FromDateLbl = nullptr,
           *FromTimeLbl = nullptr;
    QLabel *ToDirLbl = nullptr, *ToFileLbl = nullptr, *ToSizeLbl = nullptr, *ToDateLbl = nullptr, *ToTimeLbl = nullptr;

    // Makes the ten labels on `parent`.
    void CreatePairLabels(QWidget* parent);
    // Shows a pair; folders and the name are shortened to fit once the window is shown (a hidden
    // window measures nothing), the target shows the source's name.
    void ShowPair(const UserInterface::PairTexts& pair);
};
