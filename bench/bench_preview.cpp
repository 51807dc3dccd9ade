// The preview's benchmark: builds a run's lists of 200,000 pairs in 2,000 folders (as the run
// hands them over: sorted and grouped), shows the real preview window offscreen and times the
// hand-over and the commands a user gives on such a list, each until the list is painted again.
// Single-threaded and short; prints one line per step.
//
//   dorvan7_bench_preview [pairs] [folders]

#include "engine/Candidates.h"
#include "foundation/Parameters.h"
#include "preview/PreviewSort.h"
#include "preview/windows/ListDlg.h"
#include "preview/windows/PreviewListBox.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QToolButton>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

namespace {

// Fills the global profile and candidate list with a made-up run. The fixed seed gives the same
// list on every call, so timings from different builds can be compared. A folder index d becomes
// "Project d/40\Part d%40"; for example, d = 85 gives "Project 2\Part 5".
void buildRun(int pairs, int folders)
{
    cParameters& p = Parameters;
    p.InitProfile();
    p.ProfileName = QStringLiteral("C:\\bench\\Bench.dvp");
    p.SrcDrive0 = QStringLiteral("S:");
    p.DestDrive0 = QStringLiteral("D:");
    p.SrcFree = 200LL * 1024 * 1024 * 1024;
    p.DestFree = 100LL * 1024 * 1024 * 1024;
    p.ThisSortMode = smPath;
    p.ThisOneLineFiles = false;
    QRandomGenerator rng(20261213);
    for (int d = 0; d < folders; ++d) {
        const QString dir = QStringLiteral("\\Users\\ann\\Documents\\Project %1\\Part %2\\").arg(d / 40).arg(d % 40);
        p.SrcDirectories.add(dir);
        p.DestDirectories.add(dir);
    }
    const char* stems[] = {"IMG_2023", "report ", "Invoice-", "notes_", "Summary ", "scan", "DSC0", "draft "};
    const char* exts[] = {".jpg", ".docx", ".pdf", ".txt", ".png", ".xlsx", "."};
    const quint64 base = 133000000000000000ULL;
    for (int i = 0; i < pairs; ++i) {
        cFileInfo src, dest;
        src.LastWriteTime = base + rng.bounded(100000000) * 10000000ULL;
        src.Size = rng.bounded(5000000);
        // kind is uniform over 0..9. kind 0 (one in ten) leaves dest default and copies forward.
        // kinds 1..6 make equal pairs that are skipped. kinds 7..9 differ by one byte and copy
        // forward, and only kind 9 also carries cfSizeDifference, which is what the size filter
        // later selects.
        const int kind = int(rng.bounded(10));
        if (kind > 0)
            dest = src;
        if (kind > 6)
            dest.Size += 1;
        const quint16 flags = kind == 0  ? quint16(cfForward | cfContents)
                              : kind > 6 ? quint16(cfForward | cfContents | (kind == 9 ? cfSizeDifference : 0))
                                         : quint16(cfSkip);
        // The folder index is drawn at random, so the pairs arrive ungrouped. Only the sort below
        // puts them in folder order.
        Candidates.Emplace(int(rng.bounded(folders)),
                           QString::fromLatin1(stems[rng.bounded(8)]) + QString::number(rng.bounded(1000000)),
                           QString::fromLatin1(exts[rng.bounded(7)]), src, dest, flags);
    }
    // What the run does before the hand-over.
    SortCandidates();
    MakeFolders();
    CalculateFolders();
}

// Uses the calling thread's own CPU clock, so work done by other threads is not counted. For
// example, 1 s plus 500,000,000 ns gives 1500 ms.
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Wall-clock and CPU time of a step until the list is painted again. The CPU time of the
// user-interface thread is what the step costs on a machine that is otherwise idle.
struct Timing
{
    double wall, cpu;
};

// The repaint is forced and synchronous, so the cost of painting is part of the step.
// processEvents then runs whatever the step queued. The hand-over passes nullptr because the
// window does not exist until the step makes it, and its first paint comes through the processed
// events.
Timing timed(const std::function<void()>& step, TListDlg* dlg)
{
    QElapsedTimer t;
    const double cpu0 = cpuMs();
    t.start();
    step();
    if (dlg)
        dlg->List->viewport()->repaint();
    QCoreApplication::processEvents();
    return {double(t.nsecsElapsed()) / 1e6, cpuMs() - cpu0};
}

void report(const char* what, Timing t, double limit)
{
    // A step is marked OVER only when both wall and CPU time exceed the limit. For example, 250 ms
    // wall with 180 ms CPU against a 200 ms limit is not over.
    std::printf("%-34s %8.1f ms wall %8.1f ms CPU   (limit %.0f ms)%s\n", what, t.wall, t.cpu, limit,
                std::min(t.wall, t.cpu) > limit ? "  OVER" : "");
}

} // namespace

int main(int argc, char** argv)
{
    // Defaults to the offscreen platform so the window can be shown without a display, but a
    // platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int pairs = argc > 1 ? std::atoi(argv[1]) : 200000;
    const int folders = argc > 2 ? std::atoi(argv[2]) : 2000;
    buildRun(pairs, folders);
    std::printf("%d pairs in %d folders, locale %s, collation table %s\n", Candidates.Count(), Folders.Count(),
                qPrintable(QLocale::system().name()), CollationTableUsable() ? "in use" : "not usable");

    std::unique_ptr<TListDlg> dlg;
    report("hand-over to painted window",
           timed(
               [&] {
                   dlg = std::make_unique<TListDlg>();
                   dlg->resize(1280, 900);
                   dlg->show();
               },
               nullptr),
           300);
    TListDlg* d = dlg.get();
    // The model's total memory divided by its row count, giving the average cost of one row.
    std::printf("%-34s %8.1f bytes per row (%d rows)\n", "rows' memory",
                double(d->Model.MemoryBytes()) / d->Model.Count(), d->Model.Count());

    // Sort by path comes last, which returns the list to smPath, the order the run handed it over
    // in.
    const std::pair<QAction*, const char*> sorts[] = {{d->Sort2Btn, "sort by name"},     {d->Sort3Btn, "sort by type"},
                                                      {d->Sort4Btn, "sort by size"},     {d->Sort5Btn, "sort by date"},
                                                      {d->Sort6Btn, "sort by category"}, {d->Sort1Btn, "sort by path"}};
    for (const auto& [button, name] : sorts)
        report(name, timed([b = button] { b->trigger(); }, d), 200);
    report("reverse order", timed([&] { d->ReverseBtn->trigger(); }, d), 200);
    // The same action is triggered twice: the first call turns the filter on, the second turns it
    // off again.
    report("filter on (size differences)", timed([&] { d->FiltersA2Btn->trigger(); }, d), 200);
    report("filter off", timed([&] { d->FiltersA2Btn->trigger(); }, d), 200);
    report("close all folders", timed([&] { d->CloseAllItm->trigger(); }, d), 200);
    report("open all folders", timed([&] { d->OpenAllItm->trigger(); }, d), 200);
    report("select all, then skip",
           timed(
               [&] {
                   // Selects every row, then calls ListClick as a click on the list would, before
                   // Skip acts on the selection.
                   d->Model.SelectAll(true);
                   d->ListClick();
                   d->SkipBtn->click();
               },
               d),
           200);
    report("one-line layout", timed([&] { d->Lines1Btn->trigger(); }, d), 200);
    // Scrolling and paging get a 50 ms limit rather than 200, since they only repaint the visible
    // rows.
    report("scroll to the middle and paint", timed([&] { d->List->SetTopIndex(d->Model.Count() / 2); }, d), 50);
    report("page down and paint",
           timed([&] { d->List->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd); }, d), 50);
    // The window is destroyed first, then the global lists it was built from are cleared.
    dlg.reset();
    Folders.Clear();
    Candidates.Clear();
    return 0;
}
