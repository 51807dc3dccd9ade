/*
 * Shows a drive picker's rows as the items of a drop-down box and paints the closed box itself.
 * ShowRows and SetCurrentRow set m_fromCode around their changes, so only a user's choice of an
 * item reaches Click, and through it the picker's DoChange.
 */
#include "config/windows/DriveCombo.h"

#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

TDriveCombo::TDriveCombo(QWidget* parent) : QComboBox(parent), TDrivePicker(this)
{
    setObjectName(QStringLiteral("DriveCbo"));
    resize(336, 38);
    setMaxVisibleItems(8);
    setItemDelegate(new TDriveItemDelegate(*this, this));
    connect(this, &QComboBox::activated, this, [this](int) {
        if (!m_fromCode)
            Click();
    });
}

void TDriveCombo::ShowRows()
{
    m_fromCode = true;
    clear();
    addItems(ItemTexts());
    m_fromCode = false;
}

void TDriveCombo::SetCurrentRow(int row)
{
    m_fromCode = true;
    setCurrentIndex(row);
    m_fromCode = false;
}

void TDriveCombo::paintEvent(QPaintEvent*)
{
    // The closed box shows the current row without its group header.
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // The field's rectangle comes from the style, so the drive row is drawn where the style would
    // put the text.
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    QRect row = field;
    // The row is centred vertically in the edit field at the plain row height. It is painted with
    // grouped false, so neither a group header nor the browse band is drawn in the closed box.
    row.setTop(field.center().y() - TDriveItemDelegate::RowHeight(*this, -1) / 2);
    row.setHeight(TDriveItemDelegate::RowHeight(*this, -1));
    TDriveItemDelegate::PaintRow(&painter, row, this, *this, currentIndex(), false, false);
}
