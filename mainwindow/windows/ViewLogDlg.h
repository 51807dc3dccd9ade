#pragma once

#include <QDialog>
#include <QFont>
#include <QPointer>
#include <QTimer>

#include <functional>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class TLogMemo;

// The built-in log viewer (global `ViewLogDlg`): the log in an editable memo, a font, reading
// and writing other files, a search both ways with preset texts, jumps to the previous or next
// run and error, and line counters. Created by the View Log command for one modal showing.
class TViewLogDlg : public QDialog
{
    Q_OBJECT
public:
    // FormCreate: loads `Parameters.Log.lThisFileName`; `CanShow` tells whether that worked.
    explicit TViewLogDlg(QWidget* parent = nullptr);
    // FormDestroy: the font and the search text go back to `Parameters`.
    ~TViewLogDlg() override;

    TLogMemo* Memo = nullptr;
    QString FileName;
    bool CanShow = false;
    QString MyHelpContext;
    QString t1, t2;
    QComboBox* SearchCbo = nullptr;
    QPushButton *SearchUpBtn, *SearchDownBtn, *RunUpBtn, *RunDownBtn, *ErrorUpBtn, *ErrorDownBtn;
    QPushButton *FontBtn, *ReadBtn, *WriteBtn, *CloseBtn, *HelpBtn;
    QLabel *Total1Lbl, *Total2Lbl, *Current1Lbl, *Current2Lbl;
    QTimer MemoTmr;

    // Seams: how a file is chosen (host folder and name to start with; a host path, empty when
    // cancelled) and how a font is chosen (false when cancelled). Tests replace them.
    std::function<QString(bool save, const QString& directory, const QString& fileName)> ChooseFile;
    std::function<bool(QFont& font)> ChooseFont;

    void SearchUp(const QString& text, const QString& wrapQuestion, const QString& notFound);
    void SearchDown(const QString& text, const QString& wrapQuestion, const QString& notFound);
    void SetCaption();
    void FontBtnClick();
    void ReadBtnClick();
    void WriteBtnClick();
    // Refreshes "Current line:".
    void UpdateCurrentLine();

    static constexpr int MinWidth = 930;
    static constexpr int MinHeight = 600;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void search(const QString& text, const QString& wrapQuestion, const QString& notFound, bool down);
    // Loads a file into the memo; false (after the count-down box) when it could not be read.
    bool load(const QString& winPath);
    QString startFolder(QString& name) const;
    void textChanged();

    QFont m_font;
    // The search row and the bottom row, each of two halves side by side.
    QHBoxLayout* m_topRow = nullptr;
    QHBoxLayout* m_bottomRow = nullptr;
};

extern QPointer<TViewLogDlg> ViewLogDlg;

// "%.0n": a whole number with the locale's thousands separators.
QString FormatThousands(qint64 n);
