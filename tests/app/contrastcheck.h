#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

class QWidget;

// Reading what a window really shows: every visible text (labels, buttons, fields, table cells
// and headings) and every icon, each with the colour it is drawn in and the colour under it,
// sampled from a grab of the whole window.
namespace shop::testing {

struct ContrastFinding {
    QString what;      // class, object name and text of the item
    QColor foreground; // as drawn
    QColor background; // as drawn under it
    double ratio = 0;  // 0: nothing drawn at all (an empty icon)
    double required = 0;
};

// Texts need 4.5:1 against what is under them, icons (pictures that carry meaning) 3:1.
// An icon button or icon label that draws nothing is a finding too.
QList<ContrastFinding> lowContrast(QWidget* window, int* checked = nullptr);

QString describe(const ContrastFinding& finding);

} // namespace shop::testing
