#pragma once

#include "config/windows/DrivePicker.h"

#include <QListWidget>

// The drive picker as a list box: the source and destination dialogs and the batch editor
// place one. Choosing the browse row keeps it highlighted while the browser is open.
class TDriveList : public QListWidget, public TDrivePicker
{
    Q_OBJECT

public:
    explicit TDriveList(QWidget* parent = nullptr);

signals:
    // The chosen drive changed (also from SetSelection and AddDrive).
    void Change();

protected:
    void ShowRows() override;
    int CurrentRow() const override { return currentRow(); }
    void SetCurrentRow(int row) override;
    bool IsCombo() const override { return false; }
    void RaiseChange() override { emit Change(); }

private:
    bool m_fromCode = false;
};
