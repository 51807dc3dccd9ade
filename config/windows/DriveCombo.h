#pragma once

#include "config/windows/DrivePicker.h"

#include <QComboBox>

// The drive picker as a drop-down list: the express setup places two. Choosing the browse row
// shows the previous drive again while the browser is open.
class TDriveCombo : public QComboBox, public TDrivePicker
{
    Q_OBJECT

public:
    explicit TDriveCombo(QWidget* parent = nullptr);

signals:
    // The chosen drive changed (also from SetSelection and AddDrive).
    void Change();

protected:
    void ShowRows() override;
    int CurrentRow() const override { return currentIndex(); }
    void SetCurrentRow(int row) override;
    bool IsCombo() const override { return true; }
    void RaiseChange() override { emit Change(); }
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_fromCode = false;
};
