#include "preview/windows/CurrentListDlg.h"

#include "foundation/Problems.h"
#include "foundation/windows/Help.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

TCurrentListDlg::TCurrentListDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CurrentListDlg"));
    setWindowTitle(QStringLiteral("Current List - ") + RunCaption());
    const auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    CountLbl = named(new QLabel(this), "CountLbl");
    NameLbl = named(new QLabel(this), "NameLbl");
    List = named(new QListWidget(this), "List");
    List->setSelectionMode(QAbstractItemView::ExtendedSelection);
    List->setSortingEnabled(false); // filled in the profile list's own order, which is sorted
    List->setMinimumSize(360, 220);
    NameLbl->setBuddy(List);
    QFont bold = CountLbl->font();
    bold.setBold(true);
    CountLbl->setFont(bold);

    RemoveBtn = named(new QPushButton(QStringLiteral("Remove"), this), "RemoveBtn");
    RemoveBtn->setEnabled(false);
    OKBtn = named(new QPushButton(QStringLiteral("OK"), this), "OKBtn");
    CancelBtn = named(new QPushButton(QStringLiteral("Cancel"), this), "CancelBtn");
    HelpBtn = named(new QPushButton(QStringLiteral("Help"), this), "HelpBtn");
    OKBtn->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    CancelBtn->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    HelpBtn->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, &TCurrentListDlg::HelpBtnClick);
    connect(RemoveBtn, &QPushButton::clicked, this, &TCurrentListDlg::RemoveBtnClick);
    connect(List, &QListWidget::itemSelectionChanged, this, &TCurrentListDlg::ListClick);
    List->installEventFilter(this);
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &TCurrentListDlg::HelpBtnClick);

    auto* side = new QVBoxLayout;
    side->addWidget(RemoveBtn);
    side->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(List, 1);
    middle->addLayout(side);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CountLbl);
    layout->addWidget(NameLbl);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);
    setTabOrder(List, RemoveBtn);
    setTabOrder(RemoveBtn, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
    setTabOrder(CancelBtn, HelpBtn);
    List->setFocus();
}

void TCurrentListDlg::SetEntries(const QStringList& entries)
{
    List->clear();
    List->addItems(entries);
    ListClick();
}

QStringList TCurrentListDlg::Entries() const
{
    QStringList entries;
    for (int i = 0; i < List->count(); ++i)
        entries << List->item(i)->text();
    return entries;
}

void TCurrentListDlg::ListClick()
{
    RemoveBtn->setEnabled(!List->selectedItems().isEmpty());
}

void TCurrentListDlg::RemoveBtnClick()
{
    List->setUpdatesEnabled(false);
    for (int i = List->count() - 1; i >= 0; --i) {
        if (List->item(i)->isSelected())
            delete List->takeItem(i);
    }
    List->setUpdatesEnabled(true);
    RemoveBtn->setEnabled(false);
}

bool TCurrentListDlg::eventFilter(QObject* watched, QEvent* event)
{
    const bool isKey = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
    if (watched == List && isKey) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier && RemoveBtn->isEnabled()) {
            // Del belongs to this list here, whatever shortcut the window behind has.
            key->accept();
            if (event->type() == QEvent::KeyPress)
                RemoveBtnClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TCurrentListDlg::HelpBtnClick()
{
    ShowHelp(MyHelpContext);
}
