/*
 * Shows a drive picker's rows as the items of a list box. Changes made by ShowRows and
 * SetCurrentRow are flagged so that only a user's change of row reaches Click.
 */
#include "config/windows/DriveList.h"

TDriveList::TDriveList(QWidget* parent) : QListWidget(parent), TDrivePicker(this)
{
    setObjectName(QStringLiteral("DriveLst"));
    resize(336, 196);
    setItemDelegate(new TDriveItemDelegate(*this, this));
    setUniformItemSizes(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::currentRowChanged, this, [this](int) {
        if (!m_fromCode)
            Click();
    });
}

void TDriveList::ShowRows()
{
    m_fromCode = true;
    clear();
    addItems(ItemTexts());
    m_fromCode = false;
}

void TDriveList::SetCurrentRow(int row)
{
    m_fromCode = true;
    setCurrentRow(row);
    // With no matching row (-1), any leftover highlight is removed as well.
    if (row < 0)
        clearSelection();
    m_fromCode = false;
}
