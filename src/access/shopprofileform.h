#pragma once

#include <QHash>
#include <QScrollArea>
#include <QString>

#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace shop {

class PreferenceStore;

// The shop profile card shared by the registration and the profile editor: the text fields
// with their labels, optionally the shop-kind drop-down, and "NEXT".
class ShopProfileForm : public QScrollArea
{
    Q_OBJECT
public:
    enum class Kind { WithShopKind, WithoutShopKind };
    explicit ShopProfileForm(Kind kind, QWidget* parent = nullptr);

    QLineEdit* field(const QString& key) const { return m_fields.value(key); }
    QComboBox* shopKind() const { return m_shopKind; }
    QPushButton* nextButton() const { return m_next; }

    // Starts every field with the stored value of its key.
    void fillFrom(const PreferenceStore& store);

signals:
    void shopKindChosen(const QString& kind);
    void next();

private:
    QHash<QString, QLineEdit*> m_fields;
    QComboBox* m_shopKind = nullptr;
    QPushButton* m_next = nullptr;
};

// The picture files offered for the logo.
const QStringList& logoExtensions();

// Stores the profile as "NEXT" does: boutique, telephone, facebook, logo (only when a picture
// was chosen), RCN, NIF, SIF, adrasse as typed, then vir "yes".
void storeShopProfile(PreferenceStore& store, const ShopProfileForm& form,
                      const std::optional<QString>& chosenLogo);

} // namespace shop
