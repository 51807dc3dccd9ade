#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

// Shows one of the profile's search lists as the preview's list commands left it; entries can
// be removed before OK hands the list back. Created for one command.
class TCurrentListDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TCurrentListDlg(QWidget* parent = nullptr);

    void SetEntries(const QStringList& entries);
    QStringList Entries() const;

    QLabel* CountLbl;
    QLabel* NameLbl;
    QListWidget* List;
    QPushButton *RemoveBtn, *OKBtn, *CancelBtn, *HelpBtn;
    QString MyHelpContext = QStringLiteral("List");

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ListClick();
    void RemoveBtnClick();
    void HelpBtnClick();
};
