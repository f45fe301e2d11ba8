/*
 * Builds the shop profile card as a scrollable frame holding a labelled line edit for each kFields
 * entry, and registers each edit in m_fields under its preference key so that fillFrom and
 * storeShopProfile can reach it by that key. With Kind::WithShopKind, a shop-kind drop-down
 * follows the first field and reports each choice through shopKindChosen. NEXT only emits next.
 * storeShopProfile then writes the fields in its own fixed order and sets vir last.
 */
#include "shopprofileform.h"

#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shop {
namespace {

// The key serves as the line edit's object name and as its lookup key in m_fields, so field(key)
// finds the edit made here.
struct FieldSpec {
    const char* key;
    const char* text; // shown both as label and as hint
};

// The fields in the order they are shown.
constexpr FieldSpec kFields[] = {
    {keys::boutique, "le nom de boutique"},
    {keys::telephone, "telephone"},
    {keys::facebook, "le lien de facebook"},
    {keys::SIF, "le SIF de boutique"},
    {keys::NIF, "NIF de votre boutique"},
    {keys::adrasse, "votre adrasse "},
    {keys::RCN, "votre RCN "},
};

} // namespace

ShopProfileForm::ShopProfileForm(Kind kind, QWidget* parent) : QScrollArea(parent)
{
    // A resizable widget lets the card follow the scroll area's width instead of keeping its size
    // hint.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("profileCard"));
    card->setAutoFillBackground(true);
    card->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(6);

    bool first = true;
    for (const FieldSpec& spec : kFields) {
        const QString text = QString::fromUtf8(spec.text);
        auto* label = new QLabel(text);
        auto* edit = new QLineEdit;
        edit->setPlaceholderText(text);
        edit->setObjectName(QString::fromLatin1(spec.key));
        layout->addWidget(label);
        layout->addWidget(edit);
        m_fields.insert(QString::fromLatin1(spec.key), edit);
        // The drop-down goes right after the first field, and only for WithShopKind. Otherwise
        // m_shopKind stays nullptr, so shopKind() returns null and callers must check it.
        if (first && kind == Kind::WithShopKind) {
            m_shopKind = new QComboBox;
            m_shopKind->setObjectName(QStringLiteral("typedeboutique"));
            m_shopKind->addItems({QString::fromLatin1(values::shopPhone),
                                  QString::fromLatin1(values::shopClothing),
                                  QString::fromLatin1(values::shopCosmetics)});
            m_shopKind->setPlaceholderText(QStringLiteral("type de boutique                  "));
            // Index -1 with the placeholder leaves no kind chosen. This programmatic change does
            // not fire activated, which Qt emits only on a user's choice, so shopKindChosen
            // reports real picks only.
            m_shopKind->setCurrentIndex(-1);
            connect(m_shopKind, &QComboBox::activated, this,
                    [this](int index) { emit shopKindChosen(m_shopKind->itemText(index)); });
            layout->addSpacing(6);
            layout->addWidget(m_shopKind);
        }
        first = false;
    }
    layout->addSpacing(12);
    m_next = new QPushButton(QStringLiteral("NEXT"));
    m_next->setObjectName(QStringLiteral("next"));
    connect(m_next, &QPushButton::clicked, this, &ShopProfileForm::next);
    layout->addWidget(m_next);
    layout->addStretch();
    setWidget(card);
}

void ShopProfileForm::fillFrom(const PreferenceStore& store)
{
    // A key with no stored value clears its field rather than keeping what it showed. QHash order
    // is arbitrary, which is harmless because each edit is set on its own.
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        it.value()->setText(store.text(it.key()).value_or(QString()));
}

const QStringList& logoExtensions()
{
    static const QStringList extensions{QStringLiteral("jpg"), QStringLiteral("png"),
                                        QStringLiteral("gif")};
    return extensions;
}

void storeShopProfile(PreferenceStore& store, const ShopProfileForm& form,
                      const std::optional<QString>& chosenLogo)
{
    // field() returns nullptr for a key it does not hold, so each key passed to put must be one of
    // kFields.
    const auto put = [&](const char* key) {
        store.setText(QLatin1String(key), form.field(QLatin1String(key))->text());
    };
    put(keys::boutique);
    put(keys::telephone);
    put(keys::facebook);
    // With no picture chosen, the logo key is not written, so a previously stored logo stays.
    if (chosenLogo)
        store.setText(QLatin1String(keys::logo), *chosenLogo);
    put(keys::RCN);
    put(keys::NIF);
    put(keys::SIF);
    put(keys::adrasse);
    // vir is written after every field.
    store.setText(QLatin1String(keys::vir), QLatin1String(values::yes));
}

} // namespace shop
