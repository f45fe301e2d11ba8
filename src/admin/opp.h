#pragma once

#include <QWidget>

class QPushButton;

namespace shop {

// The users menu: one button opens the add-user form, the other the users list. French only.
class opp : public QWidget
{
    Q_OBJECT
public:
    explicit opp(QWidget* parent = nullptr);

    QPushButton* addButton() const { return m_add; }
    QPushButton* listButton() const { return m_list; }

private:
    QPushButton* m_add = nullptr;
    QPushButton* m_list = nullptr;
};

} // namespace shop
