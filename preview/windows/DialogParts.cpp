/*
 * Provides two stateless helpers for the preview's dialogs. The first builds the OK, Cancel and
 * Help buttons with their connections and a right-aligned row layout. The second lets a dialog
 * claim the unmodified Del key for a list. The buttons belong to `parent`, while the returned
 * layout has no parent until the caller adds it.
 */
#include "preview/windows/DialogParts.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>

cDialogButtons MakeDialogButtons(QDialog* dialog, QWidget* parent, const std::function<void()>& help)
{
    // The icon comes from the dialog's style, while the button belongs to `parent`, which may be a
    // different widget.
    const auto button = [dialog, parent](QStyle::StandardPixmap icon, const QString& text, const QString& name) {
        auto* b = new QPushButton(text, parent);
        b->setObjectName(name);
        b->setIcon(dialog->style()->standardIcon(icon));
        return b;
    };
    cDialogButtons b;
    b.OK = button(QStyle::SP_DialogOkButton, QStringLiteral("OK"), QStringLiteral("OKBtn"));
    b.Cancel = button(QStyle::SP_DialogCancelButton, QStringLiteral("Cancel"), QStringLiteral("CancelBtn"));
    b.Help = button(QStyle::SP_DialogHelpButton, QStringLiteral("Help"), QStringLiteral("HelpBtn"));
    b.OK->setDefault(true);
    QObject::connect(b.OK, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(b.Cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The dialog is the context of these connections, so they end when the dialog is destroyed.
    QObject::connect(b.Help, &QPushButton::clicked, dialog, help);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), dialog);
    QObject::connect(f1, &QShortcut::activated, dialog, help);
    b.Row = new QHBoxLayout;
    b.Row->addStretch(1);
    b.Row->addWidget(b.OK);
    b.Row->addWidget(b.Cancel);
    b.Row->addWidget(b.Help);
    return b;
}

bool TakeDeleteKey(QEvent* event, bool enabled, const std::function<void()>& remove)
{
    // Qt sends ShortcutOverride before KeyPress. Accepting the override makes Del arrive as an
    // ordinary key instead of firing a shortcut.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Shift+Del or Ctrl+Del carry modifiers and pass through untouched.
    if (key->key() != Qt::Key_Delete || key->modifiers() != Qt::NoModifier || !enabled)
        return false;
    key->accept();
    // Only the KeyPress runs `remove`; the override is just claimed, so one press removes once.
    if (event->type() == QEvent::KeyPress)
        remove();
    return true;
}
