#include "inscription.h"

#include "platform/cloudstore.h"
#include "platform/loginnotice.h"
#include "platform/processlaunch.h"
#include "platform/sms.h"
#include "records/clock.h"
#include "records/localserver.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "widgets/backdrop.h"
#include "widgets/icons.h"
#include "widgets/navigator.h"

#include <QAction>
#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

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
    // Its texts are French in every shop: it reads left to right in an Arabic one too.
    setLayoutDirection(Qt::LeftToRight);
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
    m_personIcon = m_phone->addAction(QIcon(), QLineEdit::LeadingPosition);
    form->addWidget(m_phone);
    m_phoneLine = new QLabel(kPhoneLine);
    form->addWidget(m_phoneLine);

    form->addWidget(new QLabel(QStringLiteral("mot de pass")));
    m_password = new QLineEdit;
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setPlaceholderText(QStringLiteral("votre mot de pass"));
    m_password->setEchoMode(QLineEdit::Password);
    m_lockIcon = m_password->addAction(QIcon(), QLineEdit::LeadingPosition);
    m_eye = m_password->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_eye->setObjectName(QStringLiteral("eye"));
    m_eye->setCheckable(true);
    connect(m_eye, &QAction::toggled, this, [this](bool shown) {
        m_password->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        paintIcons();
    });
    paintIcons();
    form->addWidget(m_password);
    m_passwordLine = new QLabel(kPasswordLine);
    form->addWidget(m_passwordLine);

    m_next = new QPushButton(QStringLiteral("next"));
    m_next->setObjectName(QStringLiteral("next"));
    // A click or the space key on the focused button makes an attempt.
    connect(m_next, &QPushButton::clicked, this, &inscription::virifi);
    form->addWidget(m_next);
    // A quick-sale window covers the counter full screen: its login is where it is left
    // (Escape too), as a bare X server gives no title bar and no Alt+F4.
    if (isQuickSaleWindow()) {
        m_close = new QPushButton(QStringLiteral("fermer la vente rapide"));
        m_close->setObjectName(QStringLiteral("closeWindow"));
        connect(m_close, &QPushButton::clicked, this, [this] { window()->close(); });
        form->addWidget(m_close);
        paintIcons();
    }
    backdrop->place(card, QRectF(0.35, 0.33, 0.30, 0.0));

    if (Navigator* nav = Navigator::instance(); nav && nav->hasScreen(QStringLiteral("banner"))) {
        if (QWidget* banner = nav->create(QStringLiteral("banner")))
            backdrop->place(banner, QRectF(0.0, 0.80, 1.0, 0.19));
    }

    connect(&m_check, &QFutureWatcher<std::optional<LoginMatch>>::finished, this,
            &inscription::checked);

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

void inscription::paintIcons()
{
    if (!m_eye)
        return; // not built yet
    const QColor ink = palette().color(QPalette::PlaceholderText);
    m_personIcon->setIcon(icons::icon(QStringLiteral("person"), ink));
    m_lockIcon->setIcon(icons::icon(QStringLiteral("lock"), ink));
    // The eye shows what a press does: reveal the masked text, or mask it again.
    m_eye->setIcon(icons::icon(
        m_eye->isChecked() ? QStringLiteral("visibility_off") : QStringLiteral("visibility"), ink));
    if (m_close)
        m_close->setIcon(
            icons::icon(QStringLiteral("close"), palette().color(QPalette::ButtonText)));
}

void inscription::changeEvent(QEvent* event)
{
    // A theme switch while the screen is open repaints the icons in the new ink.
    if (event->type() == QEvent::PaletteChange)
        paintIcons();
    QWidget::changeEvent(event);
}

void inscription::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !event->isAutoRepeat()) {
        virifi();
        return;
    }
    if (event->key() == Qt::Key_Escape && m_close) {
        m_close->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void inscription::virifi()
{
    if (m_attempting)
        return; // one attempt at a time
    m_failed = false;
    setLine(m_phoneLine, kPhoneLine, false);
    setLine(m_passwordLine, kPasswordLine, false);
    getboutique();
    if (!m_test)
        return; // no user list: nothing happens
    m_attempting = true;
    const QString phone = m_phone->text();
    const QString password = m_password->text();
    m_emptyPhone = phone.isEmpty();
    m_emptyPassword = password.isEmpty();
    // Checking a password against its Argon2id hash takes a good part of a second: it runs
    // on a worker, with copies of the list and the texts, so that the window keeps drawing.
    m_check.setFuture(QtConcurrent::run(
        [users = *m_test, phone, password] { return findLogin(users, phone, password); }));
}

void inscription::checked()
{
    const std::optional<LoginMatch> who = m_check.result();
    if (!who) {
        m_attempting = false;
        m_failed = true;
        showMessages();
        return;
    }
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
                               QTextStream(stderr)
                                   << "login: login log not written: " << result.error << Qt::endl;
                               m_attempting = false;
                               return;
                           }
                           PreferenceStore& store = PreferenceStore::instance();
                           store.setText(QLatin1String(keys::motdepass), flag);
                           store.setText(QLatin1String(keys::user), m_signedInName);
                           // The new home alone: the screens of an earlier login (its carts among
                           // them) go.
                           if (Navigator* nav = Navigator::instance())
                               nav->setRoot(QStringLiteral("MyHomePage"));
                       });
}

void inscription::showMessages()
{
    setLine(m_phoneLine,
            m_emptyPhone ? QStringLiteral("enter votre  numéro  de telephone")
                         : QStringLiteral("le numéro de telephone est incorrect"),
            true);
    setLine(m_passwordLine,
            m_emptyPassword ? QStringLiteral("enter votre mot de pass")
                            : QStringLiteral("pass word incorect"),
            true);
}

} // namespace shop
