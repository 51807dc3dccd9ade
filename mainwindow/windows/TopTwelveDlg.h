#pragma once

#include <QColor>
#include <QDialog>

#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// The quick-slot editor: a description and a file for each of the twelve keys F1 to F12. It
// edits copies; `TopDescription` and `TopFile` of `Parameters` change only when it closes with
// OK. The main window creates it through its dialog protocol.
class TTopTwelveDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TTopTwelveDlg(QWidget* parent = nullptr);

    static constexpr int Slots = 12;

    // Slot n (1 to 12) at index n; index 0 unused.
    std::array<QLabel*, Slots + 1> KeyLbls{};
    std::array<QLineEdit*, Slots + 1> DescriptionEdts{};
    std::array<QLineEdit*, Slots + 1> FileEdts{};
    QPushButton *BrowseBtn, *CurrentBtn, *TestBtn, *SwapBtn, *OKBtn, *CancelBtn, *HelpBtn;
    // The slot of the edit that last had the focus; -1 at first.
    int LastIndex = -1;
    QString MyHelpContext;

    // Seams: how a file is picked (host folder and name to start with; returns a host path, empty
    // when cancelled) and how the swap tool runs modally. Tests replace them.
    std::function<QString(const QString& directory, const QString& fileName)> ChooseFile;
    std::function<void(QDialog& tool)> ExecTool;

    // What entering an edit of slot n does (the focus handlers).
    void DescriptionEnter(int n);
    void FileEnter(int n);
    void UpdateTestBtn();
    void BrowseBtnClick();
    void CurrentBtnClick();
    void TestBtnClick();
    void SwapBtnClick();

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Puts `winPath` into the file edit of LastIndex, fills an empty description from its name
    // and makes the edit active with its caret at the end.
    void takeFile(const QString& winPath);
};

// The swap tool over the quick-slot editor: pressing two keys F1 to F12 swaps their slots in the
// editor's edits. Esc closes it.
class TTopTwelveSwapDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TTopTwelveSwapDlg(TTopTwelveDlg* editor);

    QLabel* Img = nullptr;
    QLabel* InfoLbl = nullptr;
    int Key1 = -1;
    int Key2 = -1;
    QColor Highlight;
    bool Started = false;

    // A key F1 to F12 with no modifier: the slot (1 to 12).
    void SlotKey(int n);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void paint(int n, bool highlighted);
    TTopTwelveDlg* m_editor;
};
