#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// An edit with up and down arrows (an edit with its up-down control): the edit takes any text
// of at most `digits` characters, the arrows and the Up and Down keys step the number within
// `min` .. `max`. What the text means is the owner's business (NumberOf, SlowDownOf).
class TSpinEdit : public QWidget
{
    Q_OBJECT

public:
    TSpinEdit(int min, int max, int digits, int step = 1, QWidget* parent = nullptr);

    QLineEdit* Edit = nullptr;
    QToolButton* UpBtn = nullptr;
    QToolButton* DownBtn = nullptr;
    int Min, Max, Step;

    QString text() const;
    void setText(const QString& text);
    // The number of the text (0 when it is none).
    int value() const;
    void setValue(int value);
    // One step up (n > 0) or down, kept within the limits.
    void stepBy(int n);
    // Names the number for assistive technology (the edit is what it reads and works).
    void SetAccessibleName(const QString& name);

signals:
    void textChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
