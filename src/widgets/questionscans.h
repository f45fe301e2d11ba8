#pragma once

class QDialog;
class QLabel;

namespace shop {

class Language;

// Keeps a scanner's codes from answering a question: a dialog of buttons with no field for
// them, opened over a screen where codes are scanned. The keys of a code (told by their own
// stamps, see KeyPace) go to no button; the Enter that ends it, a second Enter a scanner sends
// with its codes, a held one and the Enter of the scan that opened the dialog answer nothing.
// `message`, shown then, names every product scanned as not added, from the catalogue as the
// server has it now, to be scanned again once the dialog is closed. An Enter typed alone by a
// hand still answers, unless `enterAnswers` is false: then only a click or the space bar does.
void guardQuestionFromScans(QDialog* dialog, QLabel* message, const Language& language,
                            bool enterAnswers = true);

} // namespace shop
