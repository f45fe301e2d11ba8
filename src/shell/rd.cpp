#include "rd.h"

#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace shop {

rd::rd(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("rd"));
    auto* layout = new QVBoxLayout(this);
    m_arabic = new QRadioButton(QStringLiteral("العربية"));
    m_french = new QRadioButton(QStringLiteral("Francais"));
    auto* group = new QButtonGroup(this);
    group->addButton(m_arabic);
    group->addButton(m_french);
    layout->addWidget(m_arabic);
    layout->addWidget(m_french);
    connect(m_arabic, &QRadioButton::clicked, this, [] { getlangage(QLatin1String(values::arabe)); });
    connect(m_french, &QRadioButton::clicked, this, [] { getlangage(QLatin1String(values::francer)); });
}

void rd::getlangage(const QString& value)
{
    PreferenceStore::instance().setText(QLatin1String(keys::langage), value);
}

} // namespace shop
