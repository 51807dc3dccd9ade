#pragma once

#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QTreeWidget;
class QWidget;
class cMatchItem;

// The multiple renaming: the one-sided files of both sides that match one to one by size and
// time, which OK renames, and those that do not. Matched rows can be opened or taken out
// before OK. Created for one command; remembers its place in MultiRenamePos.
class TMultiRenameDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TMultiRenameDlg(QWidget* parent = nullptr);

    // Whether the source gets the destination's names (else the destination the source's):
    // shows the matching label, and greys the names that will disappear.
    void SetRenameSource(bool renameSource);
    // Adds a row; `item`'s pair (and its match's) name the files that Open opens.
    void AddMatch(cMatchItem* item, const QString& source, const QString& destination);
    void AddMismatch(cMatchItem* item, const QString& source, const QString& destination);
    void SetMismatchLbl();
    void SetMatchLbl();
    // The items of the matched rows still listed, top to bottom.
    QList<cMatchItem*> Matches() const;

    QWidget *MismatchPnl, *MatchPnl, *ButtonPnl, *BottomLeftPnl, *BottomRightPnl;
    QLabel *MismatchLbl, *MatchLbl, *If1Lbl, *If2Lbl, *If3Lbl;
    QTreeWidget *MismatchLvw, *MatchLvw;
    QTreeWidget* CurrentLvw = nullptr;
    QPushButton *OpenBtn, *RemoveBtn, *OKBtn, *CancelBtn, *HelpBtn;
    QString MyHelpContext = QStringLiteral("List");

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidget* makeList(QWidget* panel, const char* name, const char* hint);
    void MismatchLvwClick();
    void MatchLvwClick();
    void OpenBtnClick();
    void RemoveBtnClick();
    void HelpBtnClick();
    bool m_renameSource = true;
};
