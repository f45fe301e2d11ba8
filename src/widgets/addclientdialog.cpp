#include "widgets/addclientdialog.h"

#include "records/localserver.h"
#include "widgets/digitsfilter.h"
#include "widgets/icons.h"
#include "widgets/mainwindow.h"

#include <QDebug>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace shop {
namespace {

struct FieldText {
    const char16_t* french;
    const char16_t* arabicLabel;
    const char16_t* arabicHelp; // hint and help text, where they differ from the label
    const char* icon;
};

// In the order shown.
constexpr std::array<FieldText, 6> kFields = {{
    {u"le nom et prenom", u"الاسم الأول والاسم الأخير", nullptr, "person"},
    {u"Telphone", u"الهاتف", nullptr, "phone"},
    {u"adrasse", u"مكان العمل", nullptr, "cabin"},
    {u"le Numéro d'Identification Fiscale de client", u"رقم التعريف الجبائي لي العميل", nullptr,
     "event_note"},
    {u" Numéro d’Identification Statistique de client", u" رقم التعريف الإحصائي  لي الزبون",
     u" رقم التعريف الإحصائي لي الزبون", "event_note"},
    {u" Numéro de registre de commerce national", u" رقم السجل التجاري الوطني لي الزبون", nullptr,
     "event_note"},
}};

} // namespace

AddClientDialog::AddClientDialog(ClientRow& texts, const Language& language, const QColor& accent,
                                 QWidget* parent, ClientRow::Form posted)
    : QDialog(parent), m_texts(texts), m_language(language), m_form(posted),
      m_count(posted == ClientRow::Form::NameAndPhone ? 2 : 6)
{
    setObjectName(QStringLiteral("addClientDialog"));
    setLayoutDirection(language.direction());
    const bool small = posted == ClientRow::Form::NameAndPhone;
    // The home screen's form is a share of the screen; the second counter's, of its window.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int screenHeight = small                ? mainWindowSize(parent).height()
                             : screen != nullptr ? screen->size().height()
                                                 : 800;
    const QString colour = QStringLiteral("rgba(%1,%2,%3,%4)")
                               .arg(accent.red())
                               .arg(accent.green())
                               .arg(accent.blue())
                               .arg(accent.alpha());

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(language.pick(u"Ajouter Client", u"أضف الزبون"));
    title->setObjectName(QStringLiteral("title"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(u"background: " + colour + u"; color: white; padding: 8px;");
    layout->addWidget(title);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFixedHeight(qRound(screenHeight * (small ? 0.38 : 0.8)));
    if (small)
        scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* form = new QVBoxLayout(content);
    form->addSpacing(small ? qRound(screenHeight * 0.005) : 8);
    for (int i = 0; i < m_count; ++i) {
        const FieldText& t = kFields[size_t(i)];
        const QString label = language.pick(t.french, t.arabicLabel);
        const QString help = language.pick(t.french, t.arabicHelp ? t.arabicHelp : t.arabicLabel);
        auto* caption = new QLabel(label);
        form->addWidget(caption);
        auto* edit = new QLineEdit(textOf(Field(i)));
        edit->setObjectName(QStringLiteral("field%1").arg(i + 1));
        edit->setPlaceholderText(help);
        edit->addAction(icons::icon(QString::fromLatin1(t.icon)), QLineEdit::LeadingPosition);
        if (i != Nom && i != Adrasse)
            DigitsFilter::attach(edit);
        if (small) {
            edit->setStyleSheet(QStringLiteral(
                "QLineEdit { background: #f44336; color: black; border: 1px solid black;"
                " border-radius: 7px; padding: 6px; }"));
            // The hint stays readable on the red fill.
            QPalette hint = edit->palette();
            hint.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 200));
            edit->setPalette(hint);
        }
        connect(edit, &QLineEdit::textChanged, this, [this, i](const QString& text) {
            textOf(Field(i)) = text;
            m_writeKey.clear();
        });
        form->addWidget(edit);
        m_fields[size_t(i)] = edit;
        if (i != Nom) {
            auto* helpLine = new QLabel(help);
            helpLine->setStyleSheet(QStringLiteral("color: gray;"));
            form->addWidget(helpLine);
        }
        auto* error = new QLabel(language.pick(u"Text est vide", u"النص فارغ"));
        error->setObjectName(QStringLiteral("error%1").arg(i + 1));
        error->setStyleSheet(QStringLiteral("color: #b00020;"));
        error->hide();
        form->addWidget(error);
        m_errors[size_t(i)] = error;
        form->addSpacing(qRound(screenHeight * (i == 0 ? 0.04 : 0.01)));
    }
    if (small)
        setMinimumWidth(qRound(mainWindowSize(parent).width() * 0.3));
    // Next on the keyboard moves to the following field.
    for (int i = 0; i + 1 < m_count; ++i) {
        QLineEdit* next = m_fields[size_t(i + 1)];
        connect(m_fields[size_t(i)], &QLineEdit::returnPressed, next, [next] { next->setFocus(); });
    }
    m_add = new QPushButton(language.pick(u"ajouter", u"إضافة"));
    m_add->setObjectName(QStringLiteral("ajouter"));
    m_add->setMinimumHeight(44);
    m_add->setAutoDefault(false);
    m_add->setStyleSheet(u"background: " + colour + u"; color: white;");
    connect(m_add, &QPushButton::clicked, this, &AddClientDialog::ajouter);
    form->addWidget(m_add);
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);
    m_status->hide();
    form->addWidget(m_status);
    form->addStretch();
    scroll->setWidget(content);
    layout->addWidget(scroll);
    m_fields[0]->setFocus(); // once it stands in the dialog
}

QString& AddClientDialog::textOf(Field which) const
{
    switch (which) {
    case Nom:
        return m_texts.nom;
    case Telephone:
        return m_texts.numtelephone;
    case Adrasse:
        return m_texts.adrasse;
    case Nif:
        return m_texts.NIF;
    case Nis:
        return m_texts.NIS;
    case Rcn:
        return m_texts.RCN;
    }
    Q_UNREACHABLE();
}

void AddClientDialog::ajouter()
{
    bool filled = true;
    for (int i = 0; i < m_count; ++i) {
        const bool empty = m_fields[size_t(i)]->text().isEmpty();
        m_errors[size_t(i)]->setVisible(empty);
        filled = filled && !empty;
    }
    if (filled && !m_posting)
        adddataaclient();
}

void AddClientDialog::adddataaclient()
{
    if (m_writeKey.isEmpty())
        m_writeKey = LocalServer::newWriteKey();
    m_posting = true;
    m_status->hide();
    LocalServer::write(QStringLiteral("addclient.php"), m_texts.addclientForm(m_form), m_writeKey, this,
                       [this](const WriteResult& result) {
                           m_posting = false;
                           if (result.ok) {
                               for (int i = 0; i < m_count; ++i)
                                   m_fields[size_t(i)]->clear();
                               m_writeKey.clear();
                           } else {
                               // The texts stay, so that "ajouter" can be pressed again.
                               qWarning().noquote() << "addclient.php:" << result.error;
                               m_status->setText(m_language.pick(
                                   u"Le client n'est pas enregistré sur le serveur local. "
                                   u"Réessayez.",
                                   u"لم يتم تسجيل الزبون في الخادم المحلي. أعد المحاولة."));
                               m_status->show();
                           }
                           emit posted(result.ok);
                       });
}

} // namespace shop
