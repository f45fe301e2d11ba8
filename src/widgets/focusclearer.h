#pragma once

#include <QObject>

namespace shop {

// A click on a spot that no control takes for itself removes the keyboard focus from the
// focused field, so no text field keeps its caret after the user clicks away. A click inside
// the focused field (on its own buttons) leaves the focus where it is. On a screen with a
// keyboard home (keyboardhome.h), such a click leaves the keys, or gives them back, to it.
class FocusClearer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace shop
