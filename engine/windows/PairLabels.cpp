/*
 * Builds the ten labels of a source and destination pair, each with an accessible name, and fills
 * them from a pair's texts. The directories and the name are shortened to fit by SetFittedCaption,
 * while size, date and time go in as given.
 */
#include "engine/windows/PairLabels.h"

#include "foundation/windows/TextFitting.h"
#include "foundation/windows/ValueLabel.h"

#include <QLabel>

#include <utility>

QLabel* MakeRunLabel(QWidget* parent, const char* name, Qt::Alignment align)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(align);
    // A minimum width of 1 keeps a long text from widening the layout; the fitting shortens the
    // text instead.
    label->setMinimumWidth(1);
    return label;
}

void PairLabels::CreatePairLabels(QWidget* parent)
{
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    FromDirLbl = MakeRunLabel(parent, "FromDirLbl");
    FromFileLbl = MakeRunLabel(parent, "FromFileLbl");
    // Size, date and time are right-aligned so the figures of the two rows line up.
    FromSizeLbl = MakeRunLabel(parent, "FromSizeLbl", right);
    FromDateLbl = MakeRunLabel(parent, "FromDateLbl", right);
    FromTimeLbl = MakeRunLabel(parent, "FromTimeLbl", right);
    ToDirLbl = MakeRunLabel(parent, "ToDirLbl");
    ToFileLbl = MakeRunLabel(parent, "ToFileLbl");
    ToSizeLbl = MakeRunLabel(parent, "ToSizeLbl", right);
    ToDateLbl = MakeRunLabel(parent, "ToDateLbl", right);
    ToTimeLbl = MakeRunLabel(parent, "ToTimeLbl", right);
    const std::pair<QLabel*, const char*> names[] = {{FromDirLbl, "Source folder"},   {FromFileLbl, "File name"},
                                                     {FromSizeLbl, "Source size"},    {FromDateLbl, "Source date"},
                                                     {FromTimeLbl, "Source time"},    {ToDirLbl, "Destination folder"},
                                                     {ToFileLbl, "Destination name"}, {ToSizeLbl, "Destination size"},
                                                     {ToDateLbl, "Destination date"}, {ToTimeLbl, "Destination time"}};
    for (const auto& [label, name] : names)
        NameValueLabel(label, QString::fromLatin1(name));
}

void PairLabels::ShowPair(const UserInterface::PairTexts& pair)
{
    SetFittedCaption(FromDirLbl, pair.fromDir);
    // Both names share one column: the target shows the source's name, fitted once.
    SetFittedCaption(FromFileLbl, pair.fromFile, ToFileLbl);
    FromSizeLbl->setText(pair.fromSize);
    FromDateLbl->setText(pair.fromDate);
    FromTimeLbl->setText(pair.fromTime);
    SetFittedCaption(ToDirLbl, pair.toDir);
    ToSizeLbl->setText(pair.toSize);
    ToDateLbl->setText(pair.toDate);
    ToTimeLbl->setText(pair.toTime);
}
