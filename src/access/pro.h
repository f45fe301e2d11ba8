#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace shop {

class LogoButton;
class ShopProfileForm;

// The shop profile editor: the registration's fields (without the shop kind), started from the
// stored profile so that untouched fields keep their values. "NEXT" stores and sends the user
// back through the login.
class pro : public QWidget
{
    Q_OBJECT
public:
    explicit pro(QWidget* parent = nullptr);

    ShopProfileForm* form() const { return m_form; }
    LogoButton* logoButton() const { return m_logo; }

    void chooseLogo();
    void submit();

private:
    ShopProfileForm* m_form;
    LogoButton* m_logo;
    std::optional<QString> m_chosenLogo;
};

} // namespace shop
