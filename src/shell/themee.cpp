/*
 * Builds the theme page: an app bar coloured from the stored theme colour, a night-mode button
 * that toggles the theme switcher, and a colour button filled with the picker colour. The picker
 * colour changes live while the dialog's colour moves, but reaches the preference store only when
 * "Got it" writes it channel by channel. The stored colour is read once, before the app bar is
 * built, so the page keeps the colour it opened with. At most one dialog is open, and the QPointer
 * clears itself when that dialog deletes itself on close.
 */
#include "themee.h"

#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "shell/screensize.h"
#include "widgets/appbar.h"
#include "widgets/dialogplacement.h"
#include "widgets/theme.h"
#include "widgets/themecolour.h"

#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace shop {
namespace {

// Alpha goes out as a whole number from 0 to 255, as the channels do; opaque red gives
// "rgba(255,0,0,255)".
QString rgba(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

// The caption is white on the button's colour, or black where white does not read on it (a
// light or see-through colour over the light window).
void inkCaption(QPushButton* button, const QColor& fill)
{
    // Finds the label that bigButton names "caption"; a button without one is left as it is.
    if (auto* caption = button->findChild<QLabel*>(QStringLiteral("caption")))
        caption->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                   .arg(keptOrInk(Qt::white, fill).name()));
}

QPushButton* bigButton(const QString& text, const QString& name)
{
    auto* button = new QPushButton;
    button->setObjectName(name);
    button->setAccessibleName(text);
    const QSize screen = screenSize();
    // One fifth of the screen's width by three tenths of its height: on a 1280x800 screen,
    // 256x240.
    button->setFixedSize(qRound(screen.width() * 0.20), qRound(screen.height() * 0.30));
    // A label of its own, so that a long text wraps inside the box instead of being cut.
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(20);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    // Clicks on the caption pass through to the button, so the whole box stays clickable.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setObjectName(QStringLiteral("caption"));
    auto* layout = new QVBoxLayout(button);
    layout->addWidget(label);
    return button;
}

} // namespace

themee::themee(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("themee"));
    // Must run before makeAppBar, which is given m_loaded.
    getall();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    layout->addWidget(makeAppBar(QStringLiteral("Theme"), m_loaded, {makeBackButton()}));

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    const QSize screen = screenSize();
    bodyLayout->addSpacing(qRound(screen.height() * 0.15));
    auto* row = new QHBoxLayout;
    row->addSpacing(qRound(screen.width() * 0.10));
    m_night = bigButton(QStringLiteral("Mode Nuit"), QStringLiteral("night"));
    // A flat box: the style's raised button would lighten the colour under the caption.
    m_night->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(rgba(m_loaded)));
    row->addWidget(m_night);
    row->addSpacing(qRound(screen.width() * 0.10));
    m_colourButton = bigButton(QStringLiteral("la Couleur du Theme"), QStringLiteral("colour"));
    row->addWidget(m_colourButton);
    row->addStretch();
    bodyLayout->addLayout(row);
    bodyLayout->addStretch();
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);
    // Both captions lie on see-through colours over the window of the theme shown.
    followTheme(this, [this] {
        // Re-inks both captions and redraws the colour button's fill from m_picker.
        inkCaption(m_night, m_loaded);
        showPickerColour();
    });

    connect(m_night, &QPushButton::clicked, this, [] {
        // With no switcher instance, the click does nothing.
        if (ThemeSwitcher* switcher = ThemeSwitcher::instance())
            switcher->toggle();
    });
    connect(m_colourButton, &QPushButton::clicked, this, &themee::pickColour);
}

void themee::getall()
{
    m_loaded = ThemeColour::read(PreferenceStore::instance()).colour();
}

void themee::changeColor(const QColor& colour)
{
    // Only the page is updated here; nothing is stored until gotIt.
    m_picker = colour;
    showPickerColour();
}

void themee::showPickerColour()
{
    m_colourButton->setStyleSheet(
        QStringLiteral("border-radius: 20px; background: %1;").arg(rgba(m_picker)));
    inkCaption(m_colourButton, m_picker);
}

void themee::pickColour()
{
    // A second click while the dialog is open does nothing; once the dialog deletes itself on
    // close, m_dialog is null and the next click opens a new one.
    if (m_dialog)
        return;
    m_dialog = new QDialog(this);
    m_dialog->setObjectName(QStringLiteral("pickColour"));
    m_dialog->setWindowTitle(QStringLiteral("Pick a color!"));
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(m_dialog);
    auto* picker = new QColorDialog(m_picker);
    picker->setObjectName(QStringLiteral("picker"));
    // The dialog's own buttons are hidden, so "Got it" is the only way to store the colour. The
    // non-native dialog is the one that can sit inside this dialog as a plain widget.
    picker->setOptions(QColorDialog::ShowAlphaChannel | QColorDialog::NoButtons |
                       QColorDialog::DontUseNativeDialog);
    picker->setWindowFlags(Qt::Widget);
    connect(picker, &QColorDialog::currentColorChanged, this, &themee::changeColor);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setWidget(picker);
    // The hint is capped at 80% of the screen, plus 24 px each way. A 520x420 hint on a 1280x800
    // screen stays under the 1024x640 cap, giving a 544x444 minimum.
    scroll->setMinimumSize(picker->sizeHint().boundedTo(screenSize() * 0.8) + QSize(24, 24));
    layout->addWidget(scroll);
    auto* buttons = new QDialogButtonBox;
    QPushButton* gotItButton =
        buttons->addButton(QStringLiteral("Got it"), QDialogButtonBox::AcceptRole);
    gotItButton->setObjectName(QStringLiteral("gotIt"));
    connect(gotItButton, &QPushButton::clicked, this, &themee::gotIt);
    layout->addWidget(buttons);
    openDialog(m_dialog);
}

void themee::gotIt()
{
    // Opacity is stored as a fraction: alpha 128 gives about 0.502. Red, blue and green are stored
    // as whole numbers from 0 to 255.
    setalphacolors(m_picker.alpha() / 255.0);
    setalredolors(m_picker.red());
    setblueolors(m_picker.blue());
    setgreencolors(m_picker.green());
    // The dialog may already be gone, in which case only the colour is stored.
    if (m_dialog)
        m_dialog->close();
}

void themee::setalphacolors(double opacity)
{
    // Each setter writes one preference key and nothing else.
    PreferenceStore::instance().setReal(QLatin1String(keys::alpha), opacity);
}

void themee::setalredolors(int red)
{
    PreferenceStore::instance().setWhole(QLatin1String(keys::red), red);
}

void themee::setblueolors(int blue)
{
    PreferenceStore::instance().setWhole(QLatin1String(keys::blue), blue);
}

void themee::setgreencolors(int green)
{
    PreferenceStore::instance().setWhole(QLatin1String(keys::green), green);
}

} // namespace shop
