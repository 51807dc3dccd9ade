#pragma once

#include <QString>

class QLabel;

// A label that shows a value (a count, a path, a time) is named after that value for assistive
// technology ("Files copied forward"), while the shown text stays readable as its value and
// description: a plain label that is given a name would hide its text behind the name.
void NameValueLabel(QLabel* label, const QString& name);
