#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace shop {

class LogoButton;
class ShopProfileForm;

// First-run shop registration: asks for the shop profile and kind once, then gives way to the
// login at every later start.
class ins : public QWidget
{
    Q_OBJECT
public:
    explicit ins(QWidget* parent = nullptr);

    ShopProfileForm* form() const { return m_form; }
    LogoButton* logoButton() const { return m_logo; }
    std::optional<QString> chosenLogo() const { return m_chosenLogo; }

    // Opens the picture dialog; files chosen make the first one the logo, a cancel clears it.
    void chooseLogo();
    // "NEXT": stores the profile and `vir`, then shows the login.
    void submit();

private:
    QString m_vir;
    ShopProfileForm* m_form;
    LogoButton* m_logo;
    std::optional<QString> m_chosenLogo;
};

} // namespace shop
