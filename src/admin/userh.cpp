/*
 * Shows the users read from user.php as a list under a search row, and lets the administrator
 * delete, edit or look at each one. getdata() fills m_rows, and redraw() filters them by phone
 * into the model, keeping in m_shown the m_rows index of each shown line so that a tap on a row's
 * delete, edit or details mark reaches the right user. Edits go through one UserForm moved into a
 * popup by openEdit. Deletions and edits post to the local server, and afterWrite reloads the list
 * only when the write succeeded, emitting written either way.
 */
#include "admin/userh.h"

#include "admin/userform.h"
#include "records/localserver.h"
#include "widgets/backdrop.h"
#include "widgets/dialogplacement.h"
#include "widgets/icons.h"
#include "widgets/listtable.h"
#include "widgets/readablecolour.h"
#include "widgets/theme.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcUserList, "shop.users")

namespace shop {

using namespace Qt::StringLiterals;

namespace {

constexpr auto kMissing = u"actve votre exmp ou wapserveur";

// The marks of a row (the user's picture, the delete, edit and details buttons) are glyphs of
// the icon font in their colour, darkened or lightened only as far as it takes to read on the
// list's ground; the name is the list's own text, cut with "…" before a mark is pushed away.
struct Mark {
    const char16_t* glyph;
    QColor colour;
};
// Indexed by column, so the entries follow userColumns' order; the second fills the name column's
// slot and data() never reads it.
const Mark kMarks[] = {{u"account_circle", QColor(0xff5722)},
                       {u"", QColor()},
                       {u"delete", QColor(0xf44336)},
                       {u"edit", QColor(0xff9800)},
                       {u"info", QColor(0x2196f3)}};
constexpr int kMarkSize = 26;

class UsersModel : public ListModel
{
public:
    using ListModel::ListModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        // The name column and invalid indexes keep the base model's text and style; mark columns
        // get the icon font, their colour made readable on the Base palette, and centring.
        if (!index.isValid() || index.column() == userh::Name)
            return ListModel::data(index, role);
        const Mark& mark = kMarks[index.column()];
        switch (role) {
        case Qt::FontRole:
            return icons::font(kMarkSize);
        case Qt::ForegroundRole:
            return readableOnTheme(mark.colour, QPalette::Base);
        case Qt::TextAlignmentRole:
            return int(Qt::AlignCenter);
        default:
            return ListModel::data(index, role);
        }
    }
};

QList<ListColumn> userColumns()
{
    const auto mark = [](int column) {
        const QString glyph = icons::glyph(QString::fromUtf16(kMarks[column].glyph));
        // Every row shows the same glyph in a mark column; only the tapped column tells the rows'
        // buttons apart.
        ListColumn marks{QString(), [glyph](const ServerRow&, int) { return glyph; }};
        marks.narrow = true;
        return marks;
    };
    ListColumn name{QString(), [](const ServerRow& row, int) -> QString {
                        return u"nom: "_s + row.value(u"nom") + u" prenom: "_s +
                               row.value(u"prenom");
                    }};
    name.lead = true;
    name.stretch = 8;
    return {mark(userh::Picture), name, mark(userh::Delete), mark(userh::Edit),
            mark(userh::Details)};
}

// A dialog that closes when the user taps outside it (sized and placed as it opens).
QDialog* popup(QWidget* owner)
{
    // Qt::Popup closes it on a click outside, and WA_DeleteOnClose then deletes it together with
    // its children.
    auto* dialog = new QDialog(owner, Qt::Popup);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog;
}

// The list's band: the left part of the window.
constexpr double kBand = 0.40;
// Pixels left between the band's right edge and the edit popup.
constexpr int kGap = 12;

} // namespace

userh::userh(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"userh"_s);
    setLayoutDirection(Qt::LeftToRight); // French only, whatever the home's language
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* backdrop = new Backdrop(QStringLiteral(":/image/sans.png"));
    outer->addWidget(backdrop);

    auto* card = new QFrame;
    card->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(card);
    auto* searchRow = new QHBoxLayout;
    m_search = new QLineEdit;
    m_search->setObjectName(u"search"_s);
    m_search->setPlaceholderText(u"telephone"_s);
    auto* recherch = new QPushButton(u"recherch"_s);
    recherch->setObjectName(u"recherch"_s);
    recherch->setStyleSheet(filledButtonSheet(QColor(0x4caf50), Qt::white, u"padding: 6px;"_s));
    connect(recherch, &QPushButton::clicked, this, &userh::redraw);
    connect(m_search, &QLineEdit::returnPressed, this, &userh::redraw);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(recherch);
    layout->addLayout(searchRow);
    m_message = new QLabel;
    m_message->setObjectName(u"message"_s);
    followReadableText(m_message, QColor(0xd32f2f));
    m_message->hide();
    layout->addWidget(m_message);
    m_missing = new QLabel(QString::fromUtf16(kMissing));
    m_missing->setObjectName(u"missing"_s);
    layout->addWidget(m_missing);
    m_model = new UsersModel(userColumns(), false, this);
    m_table = new ListTable(m_model);
    m_table->setObjectName(u"users"_s);
    m_table->horizontalHeader()->hide();
    m_table->setShowGrid(false);
    // Rows are tall enough for whichever is higher, a line of text or a mark glyph at kMarkSize,
    // plus 14 pixels.
    m_table->verticalHeader()->setDefaultSectionSize(
        std::max(m_table->fontMetrics().height(), QFontMetrics(icons::font(kMarkSize)).height()) +
        14);
    connect(m_table, &ListTable::rowTapped, this, [this](int line, int column) {
        // Lines index m_shown, the filtered view, not m_rows; taps on the picture or the name do
        // nothing.
        if (line < 0 || line >= m_shown.size())
            return;
        const int index = m_shown.at(line);
        if (column == Delete)
            delet_user(m_rows.at(index).value(u"id_user"));
        else if (column == Edit)
            openEdit(index);
        else if (column == Details)
            openDetails(index);
    });
    layout->addWidget(m_table, 1);
    backdrop->place(card, QRectF(0.0, 0.0, kBand, 0.90));

    m_form = new UserForm(this);
    m_form->hide();
    // m_editedId is set by openEdit, so a submit posts the changes for the user last opened for
    // editing.
    connect(m_form, &UserForm::submitted, this,
            [this](const users::UserFields& fields) { edit_user(fields, m_editedId); });

    getdata();
}

void userh::getdata()
{
    LocalServer::read(u"user.php"_s, this, [this](const ReadResult& answer) {
        // A failed read leaves the earlier rows in m_rows, but m_loaded is set either way, so
        // redraw() hides the table and shows the missing-list text.
        m_failed = !answer.ok();
        if (m_failed)
            qCWarning(lcUserList).noquote() << "user.php not loaded:" << answer.error;
        else
            m_rows = answer.rows;
        m_loaded = true;
        redraw();
        emit listRead();
    });
}

void userh::redraw()
{
    // The missing-list text shows while no read has come back or the last one failed; the table
    // shows only after a successful read.
    m_missing->setVisible(!m_loaded || m_failed);
    m_table->setVisible(m_loaded && !m_failed);
    m_shown.clear();
    QList<ServerRow> shown;
    if (m_loaded && !m_failed) {
        // Each shown row is found again in m_rows by equality to fill m_shown.
        shown = users::filterByCard(m_rows, m_search->text());
        for (const ServerRow& row : std::as_const(shown))
            m_shown << int(m_rows.indexOf(row));
    }
    m_model->setRows(shown);
}

void userh::delet_user(const QString& idUser)
{
    // Deleting asks nothing: the administrator's press is the decision.
    LocalServer::write(u"supuser.php"_s, users::deleteForm(idUser), LocalServer::newWriteKey(),
                       this,
                       [this](const WriteResult& result) { afterWrite(result, "supuser.php"); });
}

void userh::edit_user(const users::UserFields& fields, const QString& idUser)
{
    // A refused form, or no user opened for editing, posts nothing and emits no written signal.
    if (users::check(fields) != users::Refusal::None || idUser.isEmpty())
        return;
    const std::optional<FormFields> form = users::editForm(fields, idUser);
    // When the password cannot be hashed, nothing is posted; the form says so and written(false)
    // still goes out.
    if (!form) {
        qCWarning(lcUserList) << "modefie_user.php not posted: the password could not be hashed";
        m_form->showMessage(u"Utilisateur non modifié : le mot de passe n'a pas pu être protégé. "
                            "Rien n'a été envoyé."_s);
        emit written(false);
        return;
    }
    // The button stays disabled until the server answers, so one press posts once; success empties
    // the form.
    m_form->setBusy(true);
    LocalServer::write(u"modefie_user.php"_s, *form, LocalServer::newWriteKey(), this,
                       [this](const WriteResult& result) {
                           m_form->setBusy(false);
                           if (result.ok)
                               m_form->clear();
                           else
                               m_form->showMessage(
                                   u"Utilisateur non modifié : le serveur n'a pas répondu"_s);
                           afterWrite(result, "modefie_user.php");
                       });
}

void userh::afterWrite(const WriteResult& result, const char* script)
{
    if (result.ok) {
        m_message->hide();
        getdata(); // only once the change is stored, so the list never shows it undone
    } else {
        qCWarning(lcUserList).noquote() << script << result.error;
        m_message->setText(u"Modification non enregistrée : le serveur n'a pas répondu"_s);
        m_message->show();
    }
    emit written(result.ok);
}

QDialog* userh::openEdit(int row)
{
    if (row < 0 || row >= m_rows.size())
        return nullptr;
    // Takes an index into m_rows; the tap handler has already mapped the line through m_shown.
    m_editedId = m_rows.at(row).value(u"id_user");
    QDialog* dialog = popup(this);
    auto* layout = new QVBoxLayout(dialog);
    // The one UserForm moves into each popup; its texts stay as last typed unless a successful
    // edit cleared them.
    layout->addWidget(m_form);
    m_form->show();
    // The texts typed stay with the screen when the dialog closes.
    connect(dialog, &QDialog::finished, this, [this] {
        m_form->hide();
        // Moving it back to this screen keeps it from being deleted along with the popup.
        m_form->setParent(this);
    });
    m_editDialog = dialog;
    openDialog(dialog, {0.40, 0}, DialogOpening::Modeless);
    // Beside the list's band (the window's left 40 %), not over its rows and their icons: once
    // the opening has centred it, it moves to the right of the band.
    QTimer::singleShot(0, dialog, [this, dialog] {
        const QRect window = this->window()->frameGeometry();
        const QRect frame = dialog->frameGeometry();
        // With the window at x 0 and 1000 wide, left is 0 + 400 + 12 = 412. A popup 700 wide would
        // then pass the right edge (999), so it goes to 999 - 700 = 299 instead.
        const int left = window.left() + qRound(window.width() * kBand) + kGap;
        dialog->move(std::min(left, window.right() - frame.width()), frame.top());
    });
    return dialog;
}

QDialog* userh::openDetails(int row)
{
    if (row < 0 || row >= m_rows.size())
        return nullptr;
    const ServerRow& user = m_rows.at(row);
    QDialog* dialog = popup(this);
    dialog->setObjectName(u"details"_s);
    auto* layout = new QVBoxLayout(dialog);
    auto* icon = new QLabel;
    // Picture and text scale with the window: a window 600 pixels high gives a 102-pixel icon and
    // 21-pixel text, and the text never goes below 10 pixels.
    const int iconSize = int(window()->height() * 0.17);
    icon->setPixmap(
        icons::icon(u"account_circle"_s, readableOn(QColor(0x2196f3), Qt::transparent, 3.0))
            .pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    // The password itself is never shown, only users::passwordMask().
    const QStringList lines = {
        u"Nom: "_s + user.value(u"nom") + u" Prenom: "_s + user.value(u"prenom"),
        u"téléphone: "_s + user.value(u"card") + u" Mot de pass: "_s + users::passwordMask(),
        u"Role: "_s + user.value(u"role"),
    };
    for (const QString& text : lines) {
        auto* label = new QLabel(text);
        QFont font = label->font();
        font.setPixelSize(qMax(10, int(window()->height() * 0.035)));
        label->setFont(font);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    openDialog(dialog, {0.45, 0.45}, DialogOpening::Modeless);
    return dialog;
}

} // namespace shop
