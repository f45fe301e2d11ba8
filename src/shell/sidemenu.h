#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace shop {

class Language;

// The home screen's side menu: twelve items under a header, open (300 wide, icons and labels)
// while the window is wider than 600, compact (50 wide, icons with tooltips) otherwise.
class SideMenu : public QWidget
{
    Q_OBJECT
public:
    SideMenu(const Language& language, const QColor& accent, QWidget* parent = nullptr);

    // The header over the items while the menu is open, and the narrow one (or none) shown in
    // its place while it is compact.
    void setHeader(QWidget* header, QWidget* compactHeader = nullptr);
    int selectedIndex() const { return m_selected; }
    bool isCompact() const { return m_compact; }
    QToolButton* item(int index) const { return m_items.value(index); }
    // The colour of item i's label and icon in the theme shown now.
    QColor ink(int index) const;

    // Highlights item i and announces it.
    void select(int index);
    // Shows the items' labels in `language`.
    void setLanguage(const Language& language);
    // Follows the width of the window the menu is shown in.
    void setCompact(bool compact);

signals:
    void selected(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Inks {
        QColor selected;
        QColor other;
    };
    // The label and icon colours that read on the menu's ground in the theme shown now.
    Inks inks() const;
    // Paints each item's icon in the colour of its label.
    void recolour();
    void restyle();
    // The items share the height the header leaves, from kItemHeight down to kLeastItemHeight:
    // on a 768-pixel screen every item shows at once, and only a shorter one scrolls.
    void fitItems();

    QList<QToolButton*> m_items;
    QVBoxLayout* m_layout;
    QScrollArea* m_scroll;
    QWidget* m_header = nullptr;
    QWidget* m_compactHeader = nullptr;
    QColor m_accent;
    int m_selected = 0;
    bool m_compact = false;
    bool m_rightToLeft = false;
};

} // namespace shop
