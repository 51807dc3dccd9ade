/*
 * Registers the main window's dialogs and windows with WindowCatalogue under display names, each
 * with an open function that gets an owner widget, an optional close function, and `context` to
 * bound how long the entry lasts. The `modal` helper wraps a dialog factory so that opening builds
 * the dialog, runs it with exec() and deletes it afterwards. The mail log and stop window are
 * non-modal: each keeps one instance in a pointer, deletes any earlier instance before making a
 * new one, and is deleted by its close function.
 */
#include "mainwindow/windows/MainWindowWindows.h"

#include "foundation/Parameters.h"
#include "foundation/windows/WindowCatalogue.h"
#include "mainwindow/windows/AppsDlg.h"
#include "mainwindow/windows/FillDlg.h"
#include "mainwindow/windows/LogDlg.h"
#include "mainwindow/windows/MailCommWnd.h"
#include "mainwindow/windows/NewDlg.h"
#include "mainwindow/windows/NoviceDlg.h"
#include "mainwindow/windows/StopWindow.h"
#include "mainwindow/windows/SummaryWnd.h"
#include "mainwindow/windows/Timed2Dlg.h"
#include "mainwindow/windows/TopTwelveDlg.h"
#include "mainwindow/windows/ViewLogDlg.h"

#include <QLabel>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <memory>

void ListMainWindowWindows(QObject* context)
{
    const auto modal = [context](const QString& name, std::function<QDialog*(QWidget * owner)> make) {
        WindowCatalogue::add(
            name,
            [make](QWidget* owner) {
                // The unique_ptr deletes the dialog once exec() returns, or if exec() throws, so
                // each opening makes and frees a fresh dialog.
                std::unique_ptr<QDialog> dlg(make(owner));
                dlg->exec();
            },
            {}, context);
    };
    modal(QStringLiteral("New File"), [](QWidget* o) { return new TNewDlg(o); });
    modal(QStringLiteral("Beginner's Warning"), [](QWidget* o) { return new TNoviceDlg(o); });
    modal(QStringLiteral("Log Viewer Settings"), [](QWidget* o) { return new TLogViewerDlg(o); });
    modal(QStringLiteral("Log E-Mail Settings"), [](QWidget* o) { return new TLogEmailDlg(o); });
    modal(QStringLiteral("Scheduler Fill"), [](QWidget* o) { return new TFillDlg(o); });
    modal(QStringLiteral("Applications"), [](QWidget* o) { return new TAppsDlg(QStringLiteral("Mail"), o); });
    modal(QStringLiteral("Top 12 Swap"), [](QWidget* o) {
        auto* editor = new TTopTwelveDlg(o);
        // The swap tool is parented to an editor dialog that is never shown here, not to `o`.
        auto* tool = new TTopTwelveSwapDlg(editor);
        // When the unique_ptr destroys the tool after exec(), the editor is scheduled for deletion
        // too, so neither outlives the opening.
        QObject::connect(tool, &QObject::destroyed, editor, &QObject::deleteLater);
        return tool;
    });
    modal(QStringLiteral("Error in Main Block"), [](QWidget* o) {
        auto* dlg = new TTimed2Dlg(o);
        dlg->Line1Lbl->setText(QStringLiteral("Error in main block:"));
        dlg->Line2Lbl->setText(QStringLiteral("The settings file could not be written: there is no space left on "
                                              "the device that holds the home folder."));
        return dlg;
    });
    // The log viewer shows the run's log, or reports in a box of its own that it cannot.
    WindowCatalogue::add(
        QStringLiteral("Log Viewer"),
        [](QWidget* owner) {
            // Built on the stack, so it is destroyed when the lambda returns; when CanShow is
            // false it is never executed.
            TViewLogDlg dlg(owner);
            if (dlg.CanShow)
                dlg.exec();
        },
        {}, context);
    WindowCatalogue::add(
        QStringLiteral("Summary"), [](QWidget*) { ShowSummaryDlg(); }, {}, context);
    WindowCatalogue::add(
        QStringLiteral("Mail Log"),
        [](QWidget* owner) {
            // Keeps at most one mail-log window; when MailCommWnd is null the delete does nothing,
            // so the first opening needs no check.
            delete MailCommWnd;
            MailCommWnd = new TMailCommWnd(owner);
            // Qt::Window makes it a top-level window despite having `owner` as parent, so show()
            // opens it beside the owner without blocking.
            MailCommWnd->setWindowFlag(Qt::Window);
            MailCommWnd->show();
        },
        [] { delete MailCommWnd; }, context);
    // QPointer clears itself when the window is destroyed elsewhere, so the later `delete stop`
    // then deletes nothing.
    static QPointer<TClickWnd> stop;
    WindowCatalogue::add(
        QStringLiteral("Stop Window"),
        [](QWidget*) {
            delete stop;
            // The stop window gets a plain grey square, TClickWnd::Size on each side, as its
            // picture.
            QPixmap picture(TClickWnd::Size, TClickWnd::Size);
            picture.fill(Qt::gray);
            stop = new TClickWnd(picture);
            stop->show();
        },
        [] { delete stop; }, context);
}
