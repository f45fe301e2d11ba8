#pragma once

class QWidget;

namespace shop {

// The field that takes a screen's keys whenever nothing else asks for them: a counter's scan
// field, where the scanner types each code and its Enter. Every way back to the screen (a page
// closed, a panel hidden, a dialog closed, a click beside the fields) hands the keyboard to it,
// so that the next code scanned is never lost nor typed into a button.
void setKeyboardHome(QWidget* field);

// Gives the keyboard to the home field shown inside `within` (a screen, or a whole window);
// answers whether there was one to take it.
bool giveKeyboardHome(QWidget* within);

// Whether that widget is a keyboard home.
bool isKeyboardHome(const QWidget* widget);

} // namespace shop
