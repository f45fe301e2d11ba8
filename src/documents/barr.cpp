/*
 * Builds the manual label screen: three outlined fields and an "ajouter" button in a scroll area
 * under an app bar, sized from the window's size. The constructor stores a sizing lambda in
 * m_resize and runs it once, and resizeEvent() runs it again after the base handler. Pressing
 * "ajouter" calls showLabels(), which puts the three typed texts on a labelsheet::MyApp inside a
 * dialog that deletes itself on close. m_dialog, a QPointer, follows that dialog.
 */
#include "documents/barr.h"

#include "documents/labelsheet.h"
#include "widgets/appbar.h"
#include "widgets/dialogplacement.h"
#include "widgets/icons.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace shop {
namespace {

// A field in the outlined style: label over it, hint inside, help line under it.
QWidget* field(QLineEdit* edit, const QString& label, const QString& hint, const QString& help,
               const QString& icon)
{
    // The returned box owns the label, the edit and the help line through its layout, so adding
    // `edit` here reparents the caller's line edit into the box.
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(2);
    layout->addWidget(new QLabel(label));
    edit->setPlaceholderText(hint);
    // The icon is shown inside the field, before the typed text.
    edit->addAction(icons::icon(icon), QLineEdit::LeadingPosition);
    edit->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid gray; border-radius: 7px; padding: 8px; }"));
    layout->addWidget(edit);
    auto* helpLabel = new QLabel(help);
    helpLabel->setStyleSheet(QStringLiteral(
        "font-size: 11px;")); // in the theme's text colour: grey does not read on either ground
    layout->addWidget(helpLabel);
    return box;
}

} // namespace

barr::barr(QWidget* parent)
    : QWidget(parent), m_codebar(new QLineEdit), m_nom(new QLineEdit), m_prix(new QLineEdit),
      m_ajouter(new QPushButton(QStringLiteral("ajouter")))
{
    m_codebar->setObjectName(QStringLiteral("codebar"));
    m_nom->setObjectName(QStringLiteral("nom"));
    m_prix->setObjectName(QStringLiteral("prix"));
    // Only ASCII digits are accepted, and the empty text still passes, so the price may stay
    // blank: "120" is accepted, while "12.5" and "-3" are refused as they are typed. The validator
    // is parented to the field and is deleted with it.
    m_prix->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_prix));

    QWidget* bar = makeAppBar(QStringLiteral("Code bar"), QColor(0xFF5722), {makeBackButton()});

    m_ajouter->setStyleSheet(
        QStringLiteral("QPushButton { background: black; color: white; padding: 10px; }"));
    // "ajouter" only opens the label dialog; nothing is stored.
    connect(m_ajouter, &QPushButton::clicked, this, &barr::showLabels);

    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("form"));
    auto* formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->addWidget(field(
        m_codebar, QStringLiteral("code bar de produit"), QStringLiteral("code bar de produit"),
        QStringLiteral("code bar produit "), QStringLiteral("content_paste")));
    formLayout->addWidget(
        field(m_nom, QStringLiteral("le nom de produit"), QStringLiteral("le nom de produit"),
              QStringLiteral("le nom de produit"), QStringLiteral("content_paste")));
    formLayout->addWidget(field(
        m_prix, QStringLiteral("le prix avec benefice"), QStringLiteral("le prix avec benefice"),
        QStringLiteral("le prix avec benefice"), QStringLiteral("attach_money")));
    // An empty widget whose height the sizing lambda sets, so there is a space between the last
    // field and the button.
    auto* gap = new QWidget;
    gap->setObjectName(QStringLiteral("gap"));
    formLayout->addWidget(gap);
    formLayout->addWidget(m_ajouter);

    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    // An empty spacer whose fixed height pushes the form down by a fifth of the window's height.
    auto* top = new QWidget;
    top->setObjectName(QStringLiteral("top"));
    bodyLayout->addWidget(top);
    bodyLayout->addWidget(form, 0, Qt::AlignHCenter);
    bodyLayout->addStretch(1);
    auto* scroll = new QScrollArea;
    // A resizable widget lets the body follow the viewport's width, so the form stays centred; a
    // short window scrolls instead of squeezing the fields.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(body);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(scroll, 1);

    // Sizes follow the window: a gap of 20% of its height, a form 40% of its width.
    const auto follow = [this, top, form, gap] {
        // The lambda reads the top-level window's size, not this widget's. In a 1000x800 window,
        // top gets 160, gap gets 16 and the form gets 400 wide. Below 500 wide, the form keeps its
        // 200 minimum.
        const QSize window = this->window()->size();
        top->setFixedHeight(window.height() / 5);
        gap->setFixedHeight(window.height() / 50);
        form->setFixedWidth(std::max(200, window.width() * 2 / 5));
    };
    // It runs once now so the first layout already has sizes, then it is kept for resizeEvent().
    // The captured widgets are children of this screen, so they live as long as the lambda is
    // used.
    follow();
    m_resize = follow;
}

void barr::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The check guards the empty std::function, which would throw bad_function_call if it were
    // called.
    if (m_resize)
        m_resize();
}

void barr::showLabels()
{
    // Nothing is checked: an empty field gives an empty text on the label.
    auto* sheet =
        new labelsheet::MyApp(m_nom->text(), QString(), m_codebar->text(), m_prix->text(), 1, 1);
    auto* dialog = new QDialog(this);
    // Closing deletes the dialog and the sheet, and m_dialog then reads null.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(sheet, 1);
    auto* anuler = new QPushButton(QStringLiteral("anuler"));
    anuler->setObjectName(QStringLiteral("anuler"));
    anuler->setStyleSheet(
        QStringLiteral("QPushButton { background: #673AB7; color: white; padding: 8px; }"));
    // Through done(), rejecting a dialog that has WA_DeleteOnClose also deletes it.
    connect(anuler, &QPushButton::clicked, dialog, &QDialog::reject);
    layout->addWidget(anuler, 0, Qt::AlignRight);
    // The dialog is 80% of the window's size: a 1000x800 window gives 800x640.
    dialog->resize(window()->size() * 0.8);
    m_dialog = dialog;
    openDialog(dialog);
}

} // namespace shop
