/*
 * Builds the add-client form: a titled, scrolling column of line edits, each bound to one text of
 * the ClientDraft, each with a help line and a hidden "empty" error, and an "ajouter" button under
 * them. Every keystroke writes straight into the draft and drops its write key through edited().
 * ajouter() shows the error of each empty field and, when none is empty and no post is running,
 * asks the draft to post. The draft's posted signal reaches answered(), which clears the fields on
 * success or shows a retry message, then passes the result on. Because the texts live in the
 * draft, a new dialog opens with what the last one left.
 */
#include "widgets/addclientdialog.h"

#include "widgets/clientdraft.h"
#include "widgets/digitsfilter.h"
#include "widgets/icons.h"
#include "widgets/mainwindow.h"
#include "widgets/theme.h"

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

// One field's captions. language.pick chooses the French or the Arabic text; a null arabicHelp
// makes the Arabic hint and help line fall back to the Arabic label.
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

// m_count is 2 for the name-and-phone form and 6 otherwise; the loops below only ever touch the
// first m_count entries of kFields, m_fields and m_errors, so the small form shows name and phone
// only.
AddClientDialog::AddClientDialog(ClientDraft& draft, const Language& language, const QColor& accent,
                                 QWidget* parent)
    : QDialog(parent), m_draft(draft), m_language(language),
      m_count(draft.form == ClientRow::Form::NameAndPhone ? 2 : 6)
{
    setObjectName(QStringLiteral("addClientDialog"));
    setLayoutDirection(language.direction());
    const bool small = draft.form == ClientRow::Form::NameAndPhone;
    // The home screen's form is a share of the screen; the second counter's, of its window.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The basis of every height below. For example, a screen 1080 high gives the full form a
    // scroll area of 864 (0.8), and a main window 700 high gives the small form 266 (0.38).
    const int screenHeight = small               ? mainWindowSize(parent).height()
                             : screen != nullptr ? screen->size().height()
                                                 : 800;
    // The accent's alpha goes into the style sheet too, so a see-through accent stays see-through
    // behind the title.
    const QString colour = QStringLiteral("rgba(%1,%2,%3,%4)")
                               .arg(accent.red())
                               .arg(accent.green())
                               .arg(accent.blue())
                               .arg(accent.alpha());

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(language.pick(u"Ajouter Client", u"أضف الزبون"));
    title->setObjectName(QStringLiteral("title"));
    title->setAlignment(Qt::AlignCenter);
    // White on the accent where white reads on it, else the ink that does (a light accent,
    // or the see-through one over the light window); again when the theme changes.
    followInk(title, accent, [title, colour, accent](const QColor&) {
        title->setStyleSheet(u"background: " + colour + u"; color: " +
                             keptOrInk(Qt::white, accent).name() + u"; padding: 8px;");
    });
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
        // Starts from the draft's text, so reopening the dialog shows what was typed before.
        auto* edit = new QLineEdit(textOf(Field(i)));
        edit->setObjectName(QStringLiteral("field%1").arg(i + 1));
        edit->setPlaceholderText(help);
        edit->addAction(icons::icon(QString::fromLatin1(t.icon)), QLineEdit::LeadingPosition);
        // The name and the address take any text; the phone and the three identifiers get the
        // digits filter.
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
        // Each change lands in the draft at once; edited() clears the write key, so a retry after
        // an edit is posted as a new client rather than a repeat of the failed one.
        connect(edit, &QLineEdit::textChanged, this, [this, i](const QString& text) {
            textOf(Field(i)) = text;
            m_draft.edited();
        });
        form->addWidget(edit);
        m_fields[size_t(i)] = edit;
        // The name has no help line under it; every other field repeats its hint there.
        if (i != Nom) {
            auto* helpLine = new QLabel(help);
            // Grey, as dark or light as it takes to read on the dialog of either theme.
            followReadableText(helpLine, QColor(Qt::gray));
            form->addWidget(helpLine);
        }
        auto* error = new QLabel(language.pick(u"Text est vide", u"النص فارغ"));
        error->setObjectName(QStringLiteral("error%1").arg(i + 1));
        followReadableText(error, QColor(0xb00020));
        error->hide();
        form->addWidget(error);
        m_errors[size_t(i)] = error;
        // The gap under the first field is 4 % of the basis height, under the others 1 %.
        form->addSpacing(qRound(screenHeight * (i == 0 ? 0.04 : 0.01)));
    }
    if (small)
        setMinimumWidth(qRound(mainWindowSize(parent).width() * 0.3));
    // Next on the keyboard moves to the following field.
    for (int i = 0; i + 1 < m_count; ++i) {
        // The last field has no successor, so the loop stops one short of m_count.
        QLineEdit* next = m_fields[size_t(i + 1)];
        connect(m_fields[size_t(i)], &QLineEdit::returnPressed, next, [next] { next->setFocus(); });
    }
    m_add = new QPushButton(language.pick(u"ajouter", u"إضافة"));
    m_add->setObjectName(QStringLiteral("ajouter"));
    m_add->setMinimumHeight(44);
    // Kept from becoming the dialog's default button, so Enter in a field is not taken as a press
    // of "ajouter".
    m_add->setAutoDefault(false);
    // The accent as it shows over the window, filled flat: the style's raised button would
    // lighten it under the white text.
    QPushButton* add = m_add;
    followTheme(add, [add, accent] {
        const QColor fill = shownOver(accent, QGuiApplication::palette().color(QPalette::Window));
        add->setStyleSheet(filledButtonSheet(fill, Qt::white));
    });
    connect(m_add, &QPushButton::clicked, this, &AddClientDialog::ajouter);
    // Connected to the draft, not to the button, so a post started from an earlier dialog that
    // ends while this one is open still clears or reports here.
    connect(&m_draft, &ClientDraft::posted, this, &AddClientDialog::answered);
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

// Maps each field to its member of the draft's ClientRow by reference, so writing the result edits
// the draft. The switch covers every enumerator, which makes the end unreachable.
QString& AddClientDialog::textOf(Field which) const
{
    ClientRow& texts = m_draft.texts;
    switch (which) {
    case Nom:
        return texts.nom;
    case Telephone:
        return texts.numtelephone;
    case Adrasse:
        return texts.adrasse;
    case Nif:
        return texts.NIF;
    case Nis:
        return texts.NIS;
    case Rcn:
        return texts.RCN;
    }
    Q_UNREACHABLE();
}

// Checks every shown field without stopping at the first empty one, so all their errors show at
// once, and hides the errors of fields since filled. A click while a post runs does nothing, so
// two quick clicks cannot post twice.
void AddClientDialog::ajouter()
{
    bool filled = true;
    for (int i = 0; i < m_count; ++i) {
        const bool empty = m_fields[size_t(i)]->text().isEmpty();
        m_errors[size_t(i)]->setVisible(empty);
        filled = filled && !empty;
    }
    if (filled && !m_draft.posting())
        adddataaclient();
}

void AddClientDialog::adddataaclient()
{
    // A failure message from the last attempt goes away as the new post starts.
    m_status->hide();
    m_draft.post();
}

void AddClientDialog::answered(bool ok)
{
    if (ok) {
        // Clearing fires textChanged, which writes empty texts into the draft (already emptied by
        // the successful post) and clears its key again.
        for (int i = 0; i < m_count; ++i)
            m_fields[size_t(i)]->clear();
    } else {
        // The texts stay, so that "ajouter" can be pressed again.
        m_status->setText(
            m_language.pick(u"Le client n'est pas enregistré sur le serveur local. Réessayez.",
                            u"لم يتم تسجيل الزبون في الخادم المحلي. أعد المحاولة."));
        m_status->show();
    }
    // Emitted on both outcomes, after the fields or the message are updated.
    emit posted(ok);
}

} // namespace shop
