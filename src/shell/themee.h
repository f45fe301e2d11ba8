#pragma once

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QWidget>

class QPushButton;

namespace shop {

// The theme page: the night-mode button toggles the root application's theme switcher, the
// colour button picks the theme colour that screens build their app bar from the next time
// they open. "Got it" in the colour dialog is the only writer of `alpha`, `red`, `blue` and
// `green`.
class themee : public QWidget
{
    Q_OBJECT
public:
    explicit themee(QWidget* parent = nullptr);

    QColor pickerColour() const { return m_picker; }
    // The colour the app bar was built from (the stored one, or the defaults).
    QColor loadedColour() const { return m_loaded; }
    QPushButton* nightButton() const { return m_night; }
    QPushButton* colourButton() const { return m_colourButton; }
    // The open colour dialog, if any.
    QDialog* colourDialog() const { return m_dialog; }

    void changeColor(const QColor& colour);
    // Opens the "Pick a color!" dialog at the picker colour.
    void pickColour();
    // "Got it": stores the picker colour, opacity first, and closes the dialog.
    void gotIt();

private:
    void getall();
    void setalphacolors(double opacity);
    void setalredolors(int red);
    void setblueolors(int blue);
    void setgreencolors(int green);
    void showPickerColour();

    QColor m_picker{QColor::fromRgba(0xFF443A49)};
    QColor m_loaded;
    QPushButton* m_night = nullptr;
    QPushButton* m_colourButton = nullptr;
    QPointer<QDialog> m_dialog;
};

} // namespace shop
