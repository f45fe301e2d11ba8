#include "admin/paramaitre.h"

#include "admin/userform.h"
#include "records/localserver.h"
#include "settings/preferencestore.h"
#include "widgets/appbar.h"
#include "widgets/backdrop.h"
#include "widgets/themecolour.h"

#include <QFrame>
#include <QLoggingCategory>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcUsers, "shop.users")

namespace shop {

using namespace Qt::StringLiterals;

paramaitre::paramaitre(bool withBack, QWidget* parent) : QWidget(parent)
{
    setObjectName(u"paramaitre"_s);
    setLayoutDirection(Qt::LeftToRight); // French only, whatever the home's language
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (withBack) {
        const QColor colour = ThemeColour::read(PreferenceStore::instance()).colour();
        layout->addWidget(makeAppBar(QString(), colour, {makeBackButton()}));
    }
    auto* backdrop = new Backdrop(QStringLiteral(":/image/work.png"));
    layout->addWidget(backdrop, 1);
    auto* card = new QFrame;
    card->setFrameShape(QFrame::StyledPanel);
    // A raised card has a ground of its own, the theme's: the texts on it are written in the
    // theme's text colour, which the light picture behind would not show in the dark theme.
    card->setAutoFillBackground(true);
    auto* cardLayout = new QVBoxLayout(card);
    m_form = new UserForm;
    cardLayout->addWidget(m_form);
    // 40 % wide, centred in what remains after 3 % of the height on top and 40 % of the width
    // on the right.
    backdrop->place(card, QRectF(0.10, 0.03, 0.40, 0));
    connect(m_form, &UserForm::submitted, this, &paramaitre::adddata);
}

void paramaitre::adddata(const users::UserFields& fields)
{
    if (m_posting || users::check(fields) != users::Refusal::None)
        return;
    const std::optional<FormFields> form = users::addForm(fields);
    if (!form) {
        qCWarning(lcUsers) << "utulisateur.php not posted: the password could not be hashed";
        m_form->showMessage(u"Utilisateur non ajouté : le mot de passe n'a pas pu être protégé. "
                            "Rien n'a été envoyé."_s);
        emit posted(false);
        return;
    }
    m_posting = true;
    m_form->setBusy(true);
    LocalServer::write(u"utulisateur.php"_s, *form, LocalServer::newWriteKey(), this,
                       [this](const WriteResult& result) {
                           m_posting = false;
                           m_form->setBusy(false);
                           if (result.ok) {
                               m_form->clear();
                           } else {
                               qCWarning(lcUsers).noquote() << "utulisateur.php:" << result.error;
                               m_form->showMessage(
                                   u"Utilisateur non ajouté : le serveur n'a pas répondu"_s);
                           }
                           emit posted(result.ok);
                       });
}

} // namespace shop
