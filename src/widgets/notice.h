#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

namespace shop {

// A short notice laid over a screen that never takes the keyboard: the seller reads it while
// the keys go on to the screen's own field, so a barcode scanned right after it still reaches
// the cart. Its button closes it, a newer notice over the same screen takes its place, and it
// goes by itself after a while.
class Notice : public QFrame
{
    Q_OBJECT
public:
    // Shows the notice over `screen`, at the top and centred; returns it.
    static Notice* show(QWidget* screen, const QString& title, const QString& text,
                        const QString& button);

    QPushButton* button() const { return m_button; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Notice(QWidget* screen, const QString& title, const QString& text, const QString& button);
    void place();

    QPushButton* m_button = nullptr;
};

} // namespace shop
