/*
 * The archive screen: a bar with back, export, import and restore buttons above a grid of tiles
 * that open other screens. Export copies picked files into the Documents folder through copyInto;
 * import and restore both end in importFrom, which refuses while a credit payment is in doubt and
 * then copies one file over the live database with the shop-database checks. Every pass goes
 * through startCopier, which keeps one Copier in m_copier, and copying() stops any second pass
 * from starting while one runs. Each refusal and each finished pass shows its text in the status
 * label and emits passEnded. If the screen goes during a copy, the destructor detaches the Copier
 * so that its result still appears in a window of its own.
 */
#include "admin/historique.h"

#include "admin/archiverules.h"
#include "admin/successdialog.h"
#include "platform/filedialogs.h"
#include "records/clock.h"
#include "records/creditrowturn.h"
#include "records/localserver.h"
#include "settings/outsidesettings.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "widgets/appbar.h"
#include "widgets/backdrop.h"
#include "widgets/dialogplacement.h"
#include "widgets/icons.h"
#include "widgets/language.h"
#include "widgets/navigator.h"
#include "widgets/theme.h"
#include "widgets/themecolour.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// Copy failures are logged here, both from the screen and from a copy that outlives it.
Q_LOGGING_CATEGORY(lcArchive, "shop.archive")

namespace shop {

using namespace Qt::StringLiterals;

namespace {

// One tile of the grid: its label in both languages and the screen it opens, which is also the
// tile's object name.
struct Tile {
    const char* icon;
    const char16_t* french;
    const char16_t* arabic;
    const char* screen; // pushed over the archive, with a back arrow to it
};
// The tiles go three to a row by index: row i / 3, column i % 3, so index 4 lands in row 1, column
// 1.
constexpr Tile kTiles[] = {
    {"point_of_sale", u"Vente", u"المبيعات", "vente_details"},
    {"inventory", u"Stock", u"المخزون", "stock"},
    {"build", u"réparations", u"الإصلاحات", "riparatione"},
    {"people", u"Clients", u"الزبائن", "ckientachat"},
    {"person_search", u"Utilisateur", u"المستخدمون", "sortie"},
    {"local_shipping", u"Fournisseur", u"الموردين", "fournisseur"},
};

// Base colours of the bar's icons; the followTheme callback in the constructor shifts them against
// the theme colour with readableOn.
const QColor kExportGreen(0x4caf50);
const QColor kImportRed(0xf44336);

// Builds an icon-only bar button in one fixed colour; the constructor redraws the icon when the
// theme changes.
QToolButton* barButton(const QString& name, const QString& icon, const QColor& colour,
                       const QString& tip)
{
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setIcon(icons::icon(icon, colour));
    button->setToolTip(tip);
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    return button;
}

} // namespace

// The shop name, theme colour and language are read once here; m_french then decides the language
// of every message for the screen's whole life.
historique::historique(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"historique"_s);
    const PreferenceStore& store = PreferenceStore::instance();
    // With no shop name stored, the counter is opened with an empty name.
    m_boutique = store.text(QLatin1String(keys::boutique)).value_or(QString());
    const QColor colour = ThemeColour::read(store).colour();
    const Language language = Language::read(store);
    m_french = language.isFrench();

    // The bar's own back arrow points to the start of the line in the screen's direction (to
    // the right in Arabic); here it leads to the counter, opened over the archive. Leaving that
    // counter goes on back past the archive, whose arrow would only open the counter again.
    QToolButton* back = makeBackButton([this] {
        if (Navigator* navigator = Navigator::instance())
            navigator->pushAsWayBack(u"enter"_s,
                                     {{u"nomboutique"_s, m_boutique}, {u"back"_s, true}});
    });
    // Sized like the other bar buttons so the four line up.
    back->setIconSize(QSize(24, 24));
    auto* exporter = barButton(u"export"_s, u"upload_file"_s, kExportGreen, u"Export File"_s);
    auto* importer = barButton(u"import"_s, u"download"_s, kImportRed, u"Import File"_s);
    auto* restorer = barButton(
        u"restore"_s, u"history"_s, kImportRed,
        language.pick(u"Restaurer une ancienne base gardée", u"استرجاع قاعدة سابقة محفوظة"));
    // Green and red, made only as much darker or lighter as it takes to show on the bar.
    followTheme(exporter, [exporter, importer, restorer, colour] {
        exporter->setIcon(icons::icon(u"upload_file"_s, readableOn(kExportGreen, colour, 3.0)));
        importer->setIcon(icons::icon(u"download"_s, readableOn(kImportRed, colour, 3.0)));
        restorer->setIcon(icons::icon(u"history"_s, readableOn(kImportRed, colour, 3.0)));
    });
    connect(exporter, &QToolButton::clicked, this, &historique::exportFiles);
    connect(importer, &QToolButton::clicked, this, &historique::importFiles);
    connect(restorer, &QToolButton::clicked, this, &historique::restoreBackup);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeAppBar(language.pick(u"historique", u"الأرشيف"), colour,
                                 {back, exporter, importer, restorer}));
    // The status label is hidden until a refusal or a pass writes to it; refuse and startCopier
    // share it.
    m_status = new QLabel;
    m_status->setObjectName(u"status"_s);
    m_status->setWordWrap(true);
    m_status->hide();
    layout->addWidget(m_status);

    auto* backdrop = new Backdrop(QStringLiteral(":/image/archive.png"));
    layout->addWidget(backdrop, 1);
    auto* tiles = new QWidget;
    auto* grid = new QGridLayout(tiles);
    grid->setHorizontalSpacing(40);
    grid->setVerticalSpacing(40);
    // Each tile pushes its own screen with "back" set, so that screen offers a way back to the
    // archive.
    for (int i = 0; i < int(std::size(kTiles)); ++i) {
        const Tile& t = kTiles[i];
        auto* tile = new QToolButton;
        tile->setObjectName(QString::fromLatin1(t.screen));
        tile->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tile->setIcon(icons::icon(QString::fromLatin1(t.icon)));
        tile->setIconSize(QSize(96, 96));
        tile->setText(language.pick(t.french, t.arabic));
        QFont font = tile->font();
        font.setPointSize(20);
        tile->setFont(font);
        // The tile's background is the theme colour, written with its alpha, under fixed black
        // text.
        tile->setStyleSheet(
            u"QToolButton { background: %1; border-radius: 30px; padding: 12px; color: black; }"_s
                .arg(colour.name(QColor::HexArgb)));
        // The screen name is copied into the lambda as a QString, so the click handler does not
        // depend on the loop variable.
        const QString screen = QString::fromLatin1(t.screen);
        connect(tile, &QToolButton::clicked, this, [screen] {
            if (Navigator* navigator = Navigator::instance())
                navigator->push(screen, {{u"back"_s, true}});
        });
        grid->addWidget(tile, i / 3, i % 3);
        m_tiles.append(tile);
    }
    backdrop->place(tiles, QRectF(0.22, 0.15, 0.60, 0.70));
    // Set last so the bar, the status label and the tiles all take the language's direction.
    setLayoutDirection(language.direction());
}

// With no copy running, the Copier (a child of this widget) goes with it.
historique::~historique()
{
    if (!copying())
        return;
    // The copy goes on to its end; it is told in a window of its own, in the screen's language.
    archive::Copier* copier = m_copier;
    // Drops the progress and finished handlers bound to this widget, which would otherwise write
    // to a status label that no longer exists.
    disconnect(copier, nullptr, this, nullptr);
    // Without a parent the Copier is not destroyed with the screen; from here it deletes itself in
    // the handler below.
    copier->setParent(nullptr);
    // Copied because the lambda runs after this widget is gone.
    const bool french = m_french;
    // The Copier itself is the context, so this connection lasts exactly as long as the Copier
    // does.
    connect(copier, &archive::Copier::finished, copier,
            [copier, french](bool ok, int, const QString& error) {
                // deleteLater only takes effect once control returns to the event loop, so reading
                // backups() below is still valid.
                copier->deleteLater();
                // With no active window, the dialogs open without a parent.
                QWidget* window = QApplication::activeWindow();
                const QString backups = archive::shownPaths(copier->backups());
                if (ok) {
                    openDialog(new SuccessDialog(
                        window, backups.isEmpty() ? QString()
                                                  : (french ? u"Ancienne base gardée : "_s
                                                            : u"القاعدة السابقة محفوظة: "_s) +
                                                        backups));
                    return;
                }
                qCWarning(lcArchive).noquote() << "copy stopped:" << error;
                auto* box = new QMessageBox(QMessageBox::Warning, u"historique"_s, error,
                                            QMessageBox::Ok, window);
                box->setObjectName(u"copyStopped"_s);
                box->setAttribute(Qt::WA_DeleteOnClose);
                box->setLayoutDirection(french ? Qt::LeftToRight : Qt::RightToLeft);
                box->open();
            });
}

// Chooses between the two null-terminated literals by the screen's language.
QString historique::pick(const char16_t* french, const char16_t* arabic) const
{
    return QString::fromUtf16(m_french ? french : arabic);
}

// Checked at every entry point so only one pass runs at a time.
bool historique::copying() const
{
    return m_copier && m_copier->running();
}

void historique::exportFiles()
{
    if (copying())
        return;
    // The file picker is given the archive folder and hides SQLite sidecars and in-progress
    // copies.
    const QString database = outsideValue(Outside::ArchiveFolder);
    const QStringList picked =
        chooseFilesToOpenExcept(this, u"Export File"_s, archive::isDatabaseSidecar, database);
    if (picked.isEmpty())
        return;
    // Exported files keep their names and land in the user's Documents folder.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A fresh account may have no Documents folder yet: the export makes it.
    if (!QDir().mkpath(documents)) {
        refuse(pick(u"Copie impossible : le dossier %1 ne peut pas être créé",
                    u"النسخ غير ممكن: تعذر إنشاء المجلد %1")
                   .arg(documents));
        return;
    }
    // Default options: no shop-database check, no fresh identity, no served check.
    copyInto(documents, picked, {});
}

void historique::importFiles()
{
    if (copying())
        return;
    const QString database = outsideValue(Outside::ArchiveFolder);
    // Refused before any picker opens, since there would be no database to replace.
    if (database.isEmpty()) {
        refuse(pick(u"Dossier de la base de données non réglé : indiquez-le sous archive/folder "
                    u"dans settings.ini, puis recommencez.",
                    u"مجلد قاعدة البيانات غير محدد: حدده في archive/folder في settings.ini ثم "
                    u"أعد المحاولة."));
        return;
    }
    const QStringList picked =
        chooseFilesToOpenExcept(this, u"Import File"_s, archive::isDatabaseSidecar);
    if (picked.isEmpty())
        return;
    // The shop has one database: two files picked cannot both take its place, and the first
    // would be taken in before the second was refused.
    if (picked.size() > 1) {
        refuse(pick(u"Importation refusée : %1 fichiers choisis, rien n'a été importé. "
                    u"Choisissez une seule base de données à importer.",
                    u"الاستيراد مرفوض: تم اختيار %1 ملفات، ولم يستورد شيء. اختر قاعدة بيانات "
                    u"واحدة للاستيراد.")
                   .arg(picked.size()));
        return;
    }
    // Exactly one file remains here; it replaces the live database.
    importFrom(database, picked.first());
}

void historique::restoreBackup()
{
    if (copying())
        return;
    const QString folder = outsideValue(Outside::ArchiveFolder);
    // Backups are only looked up when a folder is set; backupsOf lists them newest first.
    const QStringList backups =
        folder.isEmpty() ? QStringList() : archive::backupsOf(archive::liveDatabaseIn(folder));
    if (backups.isEmpty()) {
        refuse(pick(u"Aucune ancienne base n'est gardée : une importation garde la base qu'elle "
                    u"remplace, et elle apparaît ici.",
                    u"لا توجد قاعدة سابقة محفوظة: يحفظ الاستيراد القاعدة التي يستبدلها، وتظهر "
                    u"هنا."));
        return;
    }
    auto* dialog = new QDialog(this);
    dialog->setObjectName(u"backups"_s);
    dialog->setWindowTitle(pick(u"Anciennes bases gardées", u"القواعد السابقة المحفوظة"));
    dialog->setLayoutDirection(m_french ? Qt::LeftToRight : Qt::RightToLeft);
    auto* layout = new QVBoxLayout(dialog);
    auto* list = new QListWidget;
    list->setObjectName(u"backupList"_s);
    // Each row shows the file name and its modification time; the full path is kept under
    // Qt::UserRole for the import.
    for (const QString& backup : backups) {
        const QFileInfo info(backup);
        auto* item = new QListWidgetItem(
            pick(u"%1 — gardée le %2", u"%1 — محفوظة في %2")
                .arg(info.fileName(), info.lastModified().toString(u"dd/MM/yyyy HH:mm"_s)));
        item->setData(Qt::UserRole, backup);
        list->addItem(item);
    }
    // The newest backup is preselected, so OK with no choice restores it.
    list->setCurrentRow(0);
    layout->addWidget(new QLabel(pick(u"La base choisie remplace la base en service, qui est "
                                      u"gardée à son tour.",
                                      u"تحل القاعدة المختارة محل القاعدة المستعملة، التي تحفظ "
                                      u"بدورها.")));
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(pick(u"Restaurer", u"استرجاع"));
    buttons->button(QDialogButtonBox::Cancel)->setText(pick(u"Annuler", u"إلغاء"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    // Double-clicking a row or pressing Enter on it restores it directly.
    connect(list, &QListWidget::itemActivated, dialog, &QDialog::accept);
    // A restore is an ordinary import of the chosen backup, so the database it replaces is kept as
    // a backup in turn.
    connect(dialog, &QDialog::accepted, this, [this, folder, list] {
        if (QListWidgetItem* item = list->currentItem())
            importFrom(folder, item->data(Qt::UserRole).toString());
    });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    openDialog(dialog);
}

void historique::importFrom(const QString& folder, const QString& file)
{
    // Checked again because a pass may have started while the backup dialog was open.
    if (copying())
        return;
    // A credit payment not stored whole was reckoned on the database in service: taken in
    // under it, the import would leave that payment half in one database and half in another.
    const QList<sale::PaymentInDoubt> inDoubt = sale::paymentsInDoubt();
    if (!inDoubt.isEmpty()) {
        QStringList named;
        for (const sale::PaymentInDoubt& payment : inDoubt)
            named << pick(u"crédit n° %1, client %2, %3 DA", u"الدين رقم %1، الزبون %2، %3 دج")
                         .arg(payment.rowId,
                              payment.client.isEmpty() ? pick(u"inconnu", u"غير معروف")
                                                       : payment.client,
                              payment.amount);
        refuse(pick(u"Importation refusée : un versement n'est pas encore enregistré en entier "
                    u"(%1). Terminez-le dans l'écran des crédits (« OK » l'envoie), puis "
                    u"recommencez l'importation.",
                    u"الاستيراد مرفوض: دفع لم يسجل بالكامل بعد (%1). أكمله في شاشة الديون "
                    u"(«OK» يرسله)، ثم أعد الاستيراد.")
                   .arg(named.join(u"; "_s)));
        return;
    }
    // The picked file, whatever it is called, takes the place of the shop's database: the
    // one the running server holds in the folder.
    const QString target = archive::liveDatabaseIn(folder);
    // Only whole shop databases come in, each as one consistent file with an identity of its
    // own; whether it is one is checked before anything is written. A running server is seen
    // serving the imported database before the import says it succeeded.
    const Result<QUrl> check = LocalServer::scriptUrl(u"client.php"_s);
    // Shop databases only, each with a fresh identity; arabic is set again in startCopier.
    startCopier({{file, target}}, {.shopDatabasesOnly = true,
                                   .freshIdentity = true,
                                   .servedCheck = check ? *check : QUrl(),
                                   .now = Clock::now(),
                                   .arabic = !m_french});
}

// Shows the reason and reports the pass as failed; nothing has been written at this point.
void historique::refuse(const QString& why)
{
    m_status->setText(why);
    m_status->show();
    emit passEnded(false);
}

// Every name is checked before any copy starts; the first name that fails refuses the whole batch,
// so nothing is copied in part.
void historique::copyInto(const QString& folder, const QStringList& picked,
                          archive::Copier::Options options)
{
    QList<archive::Copy> copies;
    for (const QString& path : picked) {
        const QString name = QFileInfo(path).fileName();
        const std::optional<QString> target = archive::destination(folder, name);
        // Sidecar names are refused even when their destination is valid, because such files
        // belong to a database open elsewhere.
        if (!target || archive::isDatabaseSidecar(name)) {
            refuse(pick(u"Copie refusée : « %1 » ne peut pas aller dans %2",
                        u"نسخ مرفوض: لا يمكن وضع « %1 » في %2")
                       .arg(name, folder));
            return;
        }
        copies.append({path, *target});
    }
    startCopier(copies, options);
}

void historique::startCopier(const QList<archive::Copy>& copies, archive::Copier::Options options)
{
    // Always follows the screen's language, whatever the caller passed.
    options.arabic = !m_french;
    // Parented to this widget so it is destroyed with the screen unless the destructor detaches
    // it.
    m_copier = new archive::Copier(copies, options, this);
    // Numbers count from 1 for display.
    const auto counting = [this](qsizetype at, qsizetype total) {
        return pick(u"Copie %1/%2…", u"نسخ %1/%2…").arg(at).arg(total);
    };
    m_status->setText(counting(1, copies.size()));
    m_status->show();
    // With three files, a report for index 0 shows "2/3", index 1 shows "3/3", and index 2 changes
    // nothing.
    connect(m_copier, &archive::Copier::progress, this,
            [this, counting, total = copies.size()](int index, qint64, qint64) {
                if (index + 1 < total)
                    m_status->setText(counting(index + 2, total));
            });
    connect(m_copier, &archive::Copier::finished, this, [this](bool ok, int, const QString& error) {
        // The backup paths are read before the Copier is released.
        const QString backups = archive::shownPaths(m_copier->backups());
        m_copier->deleteLater();
        // On success the status label is cleared and the dialog mentions a kept backup only when
        // the pass replaced a database.
        if (ok) {
            m_status->hide();
            auto* dialog = new SuccessDialog(
                this,
                backups.isEmpty()
                    ? QString()
                    : pick(u"Ancienne base gardée : ", u"القاعدة السابقة محفوظة: ") + backups);
            openDialog(dialog);
        } else {
            // On failure the error stays in the status label until the next pass or refusal
            // replaces it.
            qCWarning(lcArchive).noquote() << "copy stopped:" << error;
            m_status->setText(error);
            m_status->show();
        }
        // Emitted after the dialog or the error is shown.
        emit passEnded(ok);
    });
    // Started only once both handlers are connected, so no signal is missed.
    m_copier->start();
}

} // namespace shop
