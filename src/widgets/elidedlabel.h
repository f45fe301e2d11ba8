#pragma once

#include <QLabel>

namespace shop {

// A one-line label that asks its layout for no more than a few characters: a long text (a
// client's whole name) is cut with "…" where the room ends, never making its page, and so the
// window, wider than the screen. The whole text stays its text and its tooltip.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    // The letters of its start it keeps room for (a usual name's), the whole text when
    // shorter; a few by default.
    void setKeptLetters(int count);
    // The text as painted in the label's present width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_keptLetters = 0;
};

} // namespace shop
