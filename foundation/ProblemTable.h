#pragma once

#include "foundation/MessageValues.h"
#include "foundation/UserInterface.h"

#include <QString>

// The catalogue of keyed problems: how each key sounds and whether its box is shown, its answer,
// kind, buttons, help topic, caption and text.
namespace ProblemTable {

enum class Showing
{
    Always, // no sound; the box is always shown
    Group1, // sound and message switches of problem group 1 ... 4
    Group2,
    Group3,
    Group4,
    Group3Run,  // group 3 when the run asks (a second value given), else like Always
    Batch,      // the batch's group-3 switches, with the simple beep
    Group3Sound // the sound of group 3; the box always
};

enum class Caption
{
    Title, // the application title
    Run    // the profile's file name, " - " and "Dorvan 7"
};

struct Row
{
    const char16_t* key;
    Showing showing;
    bool answerIsBox;   // else the answer is always 1
    qint32 fixedAnswer; // when the box is not shown (for answerIsBox)
    UserInterface::MessageKind kind;
    unsigned buttons;
    UserInterface::Button defaultButton; // NoButton: the box's own rule
    const char16_t* topic;               // nullptr: the key itself
    Caption caption;
};

// The row of a key (compared exactly), nullptr when there is none.
const Row* find(const QString& key);
// Every row, in the catalogue's order.
const Row* begin();
const Row* end();

// The kind of the row's box: its own, but a warning where the run's errors are part of the text.
UserInterface::MessageKind kind(const Row& row);
// The text of the key's box.
QString text(const QString& key, const cValues& v, quint32 errorCode);

} // namespace ProblemTable
