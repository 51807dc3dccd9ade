/*
 * Edits the pre- and post-run command list without any widget, keeping the selection and the
 * current entry attached to the same entries. The moves follow one pattern: markCurrent tags the
 * current entry, takeForMove tags and deselects each entry that moves, the list is reordered, and
 * finishMove turns the tags back into a selection and a current index.
 */
#include "config/ExecList.h"

namespace {

// Transient flags above the seconds while entries move.
constexpr qint32 StillToMove = 0x400;
constexpr qint32 WasSelected = 0x800;
constexpr qint32 WasCurrent = 0x1000;

// An index of -1 or past the end tags nothing, so current is -1 after the move.
void markCurrent(ExecListState& state)
{
    if (state.current >= 0 && state.current < state.entries.size())
        state.entries[state.current].object |= WasCurrent;
}

void takeForMove(ExecListEntry& e, qint32 flags)
{
    // Deselecting also ends the wrap-around loops once the end entry is no longer selected.
    e.selected = false;
    e.object |= flags;
}

// Reselects the moved entries, finds the current entry again and clears the flags.
void finishMove(ExecListState& state)
{
    state.current = -1;
    for (int i = 0; i < state.entries.size(); ++i) {
        ExecListEntry& e = state.entries[i];
        e.selected = (e.object & WasSelected) != 0;
        if (e.object & WasCurrent)
            state.current = i;
        // Keeps only the seconds, clearing the move flags.
        e.object &= ExecDelayMask;
    }
}

} // namespace

QString ExecEntryCaption(const QString& text, qint32 object)
{
    if (!text.isEmpty())
        return text;
    const qint32 seconds = object & ExecDelayMask;
    return QStringLiteral("- %1 second%2 delay - ").arg(seconds).arg(seconds == 1 ? QString() : QStringLiteral("s"));
}

int AddExecEntry(ExecListState& state, const QString& text, qint32 object)
{
    int place = static_cast<int>(state.entries.size());
    for (int i = place - 1; i >= 0; --i) {
        if (state.entries[i].selected) {
            place = i + 1;
            break;
        }
    }
    for (ExecListEntry& e : state.entries)
        e.selected = false;
    state.entries.insert(place, ExecListEntry{text, object, true});
    state.current = place;
    return place;
}

void RemoveSelectedExecEntries(ExecListState& state)
{
    // Runs from the end so that removals do not shift indices still to be checked; current is then
    // clamped, and it is -1 when the list is empty.
    for (qsizetype i = state.entries.size() - 1; i >= 0; --i)
        if (state.entries[i].selected)
            state.entries.removeAt(i);
    if (state.current >= state.entries.size())
        state.current = static_cast<int>(state.entries.size()) - 1;
}

void MoveExecEntriesUp(ExecListState& state)
{
    QList<ExecListEntry>& list = state.entries;
    markCurrent(state);
    // A selected block at the top wraps around to the bottom; a fully selected list rotates once
    // (each moved entry is deselected, so the loop ends).
    while (!list.isEmpty() && list.first().selected) {
        takeForMove(list.first(), WasSelected);
        list.move(0, list.size() - 1);
    }
    // Example: A B* C D* becomes B A D C.
    for (qsizetype i = 1; i < list.size(); ++i) {
        if (list[i].selected) {
            takeForMove(list[i], WasSelected);
            list.move(i, i - 1);
        }
    }
    finishMove(state);
}

void MoveExecEntriesDown(ExecListState& state)
{
    QList<ExecListEntry>& list = state.entries;
    markCurrent(state);
    while (!list.isEmpty() && list.last().selected) {
        takeForMove(list.last(), WasSelected);
        list.move(list.size() - 1, 0);
    }
    for (qsizetype i = list.size() - 2; i >= 0; --i) {
        if (list[i].selected) {
            takeForMove(list[i], WasSelected);
            list.move(i, i + 1);
        }
    }
    finishMove(state);
}

void DropExecEntries(ExecListState& state, int target)
{
    QList<ExecListEntry>& list = state.entries;
    if (list.isEmpty())
        return;
    // Example: with 4 entries, a target of -3 becomes 0 and a target of 9 becomes 3.
    qsizetype t = std::min<qsizetype>(std::max(target, 0), list.size() - 1);
    markCurrent(state);
    for (ExecListEntry& e : list)
        if (e.selected)
            takeForMove(e, WasSelected | StillToMove);
    bool moved = false;
    for (qsizetype i = 0; i < list.size();) {
        if ((list[i].object & StillToMove) && i < t) {
            list[i].object &= ~StillToMove;
            // The entries between i and t shift up by one, so the target ends at t-1 with the
            // moved entry right after it.
            list.move(i, t);
            moved = true;
            continue; // the next entry has moved into this place
        }
        ++i;
    }
    // After moves from above, t is one past the last entry moved down, so entries from below land
    // right after that group.
    if (moved)
        ++t;
    for (qsizetype i = list.size() - 1; i >= 0;) {
        if ((list[i].object & StillToMove) && i > t) {
            list[i].object &= ~StillToMove;
            // Example with nothing from above: A B(target) C* D* becomes A C D B, with C and D in
            // their old order.
            list.move(i, t);
            continue;
        }
        --i;
    }
    finishMove(state);
}
