#include "inscription.h"

#include "access/backdrop.h"
#include "widgets/navigator.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "platform/cloudstore.h"
#include "platform/loginnotice.h"
#include "platform/sms.h"
#include "records/clock.h"
#include "records/localserver.h"

#include <QAction>
#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

namespace shop {
namespace {

// The cloud login record first, then the SMS; both run on after the login screen is gone,
// and a failure of either only reaches the console.
void startNotices(const LoginMatch& who, const QString& shopName, const QString& shopPhone)
{
    const LoginUser user{who.nom, who.prenom, who.card};
    CloudStore::add(kLoginRecordCollection, loginRecord(user, shopPhone, shopName, Clock::now()),
                    QCoreApplication::instance());
    SmsClient::send(loginSmsRecipient(shopPhone), loginSmsBody(shopName, user, Clock::now()),
                    QCoreApplication::instance());
}

inscription::NoticeStarter& noticeStarter()
{
    static inscription::NoticeStarter starter = startNotices;
    return starter;
}

const QString kPhoneLine = QStringLiteral("votre numero de telephone");
const QString kPasswordLine = QStringLiteral("votre mot de pass");

void setLine(QLabel* label, const QString& text, bool error)
{
    label->setText(text);
    label->setStyleSheet(error ? QStringLiteral("color: #d32f2f;") : QString());
}

} // namespace

void inscription::setNoticeStarter(NoticeStarter starter)
{
    noticeStarter() = std::move(starter);
}

inscription::inscription(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("inscription"));
    auto* backdrop = new Backdrop(QStringLiteral(":/image/unnamed.jpg"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(backdrop);

    auto* card = new QFrame;
    card->setAutoFillBackground(true);
    card->setFrameShape(QFrame::StyledPanel);
    auto* form = new QVBoxLayout(card);
    form->setContentsMargins(24, 24, 24, 24);

    form->addWidget(new QLabel(QStringLiteral("votre numero de telephone")));
    m_phone = new QLineEdit;
    m_phone->setObjectName(QStringLiteral("phone"));
    m_phone->setPlaceholderText(QStringLiteral("telephone"));
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_phone->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), QLineEdit::LeadingPosition);
    form->addWidget(m_phone);
    m_phoneLine = new QLabel(kPhoneLine);
    form->addWidget(m_phoneLine);

    form->addWidget(new QLabel(QStringLiteral("mot de pass")));
    m_password = new QLineEdit;
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setPlaceholderText(QStringLiteral("votre mot de pass"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->addAction(style()->standardIcon(QStyle::SP_DialogApplyButton), QLineEdit::LeadingPosition);
    QAction* eye = m_password->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                         QLineEdit::TrailingPosition);
    eye->setObjectName(QStringLiteral("eye"));
    eye->setCheckable(true);
    connect(eye, &QAction::toggled, this, [this](bool shown) {
        m_password->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });
    form->addWidget(m_password);
    m_passwordLine = new QLabel(kPasswordLine);
    form->addWidget(m_passwordLine);

    m_next = new QPushButton(QStringLiteral("next"));
    m_next->setObjectName(QStringLiteral("next"));
    // A click or the space key on the focused button makes an attempt.
    connect(m_next, &QPushButton::clicked, this, &inscription::virifi);
    form->addWidget(m_next);
    backdrop->place(card, QRectF(0.35, 0.33, 0.30, 0.0));

    if (Navigator* nav = Navigator::instance(); nav && nav->hasScreen(QStringLiteral("banner"))) {
        if (QWidget* banner = nav->create(QStringLiteral("banner")))
            backdrop->place(banner, QRectF(0.0, 0.80, 1.0, 0.19));
    }

    gedata();
    getboutique();
    QTimer::singleShot(0, m_phone, qOverload<>(&QWidget::setFocus));
}

void inscription::gedata()
{
    // The status is not looked at: any answer that decodes as rows is the user list.
    LocalServer::read(QStringLiteral("user.php"), this, [this](const ReadResult& result) {
        if (!result.ok()) {
            QTextStream(stderr) << "login: user list not loaded: " << result.error << Qt::endl;
            return;
        }
        m_test = result.rows;
    });
}

void inscription::getboutique()
{
    const PreferenceStore& store = PreferenceStore::instance();
    m_boutique = store.text(QLatin1String(keys::boutique)).value_or(QString());
    m_telephone = store.text(QLatin1String(keys::telephone)).value_or(QString());
}

void inscription::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        virifi();
        return;
    }
    QWidget::keyPressEvent(event);
}

void inscription::virifi()
{
    if (m_attempting)
        return;
    m_failed = false;
    getboutique();
    if (!m_test)
        return; // no user list: nothing happens
    const std::optional<LoginMatch> who = findLogin(*m_test, m_phone->text(), m_password->text());
    if (!who) {
        m_failed = true;
        showMessages();
        return;
    }
    setLine(m_phoneLine, kPhoneLine, false);
    setLine(m_passwordLine, kPasswordLine, false);
    m_attempting = true;
    m_signedInName = who->nom;
    if (noticeStarter())
        noticeStarter()(*who, m_boutique, m_telephone);
    adddata(*who);
}

void inscription::adddata(const LoginMatch& who)
{
    const FormFields fields{{QStringLiteral("nom"), who.nom},
                            {QStringLiteral("prenom"), who.prenom},
                            {QStringLiteral("card"), who.card}};
    const QString flag = adminFlagFor(who.role);
    LocalServer::write(QStringLiteral("historique.php"), fields, LocalServer::newWriteKey(), this,
                       [this, flag](const WriteResult& result) {
        if (!result.ok) {
            // The login completes only once the login log has taken it.
            QTextStream(stderr) << "login: login log not written: " << result.error << Qt::endl;
            m_attempting = false;
            return;
        }
        PreferenceStore& store = PreferenceStore::instance();
        store.setText(QLatin1String(keys::motdepass), flag);
        store.setText(QLatin1String(keys::user), m_signedInName);
        if (Navigator* nav = Navigator::instance())
            nav->replace(QStringLiteral("MyHomePage"));
    });
}

void inscription::showMessages()
{
    setLine(m_phoneLine,
            m_phone->text().isEmpty() ? QStringLiteral("enter votre  numéro  de telephone")
                                      : QStringLiteral("le numéro de telephone est incorrect"),
            true);
    setLine(m_passwordLine,
            m_password->text().isEmpty() ? QStringLiteral("enter votre mot de pass")
                                         : QStringLiteral("pass word incorect"),
            true);
}

} // namespace shop
