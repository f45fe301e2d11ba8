#include "admin/uploadrun.h"

#include "widgets/dialogplacement.h"

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace shop::uploads {

using namespace Qt::StringLiterals;

namespace {

QHash<QString, QPointer<UploadRun>>& runs()
{
    static QHash<QString, QPointer<UploadRun>> byCollection;
    return byCollection;
}

// Ends that no one watched, in the order they came.
struct KeptEnd {
    Counts counts;
    Language language;
};
QList<KeptEnd>& keptEnds()
{
    static QList<KeptEnd> kept;
    return kept;
}

} // namespace

UploadRun* UploadRun::running(const QString& collection)
{
    return runs().value(collection);
}

void UploadRun::showKeptEnds(QWidget* page)
{
    const QList<KeptEnd> kept = std::exchange(keptEnds(), {});
    for (const KeptEnd& end : kept)
        openEnd(page->window(), end.counts, end.language);
}

UploadRun* UploadRun::start(QWidget* page, const QString& collection, QList<ServerRow> rows,
                            Uploader::Mapping mapping, const Language& language)
{
    if (running(collection))
        return nullptr;
    auto* run = new UploadRun(page, collection, std::move(rows), std::move(mapping), language);
    runs().insert(collection, run);
    run->m_uploader->start();
    return run;
}

UploadRun::UploadRun(QWidget* page, const QString& collection, QList<ServerRow> rows,
                     Uploader::Mapping mapping, const Language& language)
    : QObject(page->window()), m_window(page->window()), m_page(page), m_collection(collection),
      m_language(language),
      m_uploader(new Uploader(collection, std::move(rows), std::move(mapping), this))
{
    connect(m_uploader, &Uploader::progressed, this, &UploadRun::showProgress);
    connect(m_uploader, &Uploader::finished, this, &UploadRun::end);

    // A window of its own over the program, not modal: the shop goes on working meanwhile.
    auto* dialog = new QDialog(m_window);
    dialog->setObjectName(u"uploadProgress"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(false);
    dialog->setLayoutDirection(m_language.direction());
    dialog->setWindowTitle(m_collection == u"vente"
                               ? m_language.pick(u"telecharger vente", u"إرسال المبيعات")
                               : m_language.pick(u"telecharger Stock", u"إرسال المخزون"));
    auto* layout = new QVBoxLayout(dialog);
    m_progressText = new QLabel;
    m_progressText->setObjectName(u"progressText"_s);
    layout->addWidget(m_progressText);
    m_bar = new QProgressBar;
    m_bar->setObjectName(u"progressBar"_s);
    m_bar->setRange(0, int(qMax<qsizetype>(1, m_uploader->total())));
    m_bar->setValue(0);
    layout->addWidget(m_bar);
    // Put out of the way without a window manager too; the end dialog still comes.
    auto* hide = new QPushButton(m_language.pick(u"Masquer", u"إخفاء"));
    hide->setObjectName(u"hide"_s);
    layout->addWidget(hide);
    connect(hide, &QPushButton::clicked, dialog, &QDialog::close);
    m_progress = dialog;
    showProgress(0, m_uploader->total());
    openDialog(dialog, {}, DialogOpening::Modeless);
    // The keyboard goes to it, so that Escape puts it away even without a window manager.
    dialog->raise();
    dialog->activateWindow();
}

void UploadRun::showProgress(qsizetype settled, qsizetype total)
{
    if (!m_progress)
        return; // put away by its user
    m_bar->setValue(int(settled));
    m_progressText->setText(m_language.pick(u"%1 / %2 lignes envoyées"_s, u"%1 / %2 سطر أرسل"_s)
                                .arg(settled)
                                .arg(total));
}

// Opens once every line has settled, with what was added, what failed and what was skipped
// (a sale line whose stamp is not a whole number).
void UploadRun::end(const Counts& counts)
{
    runs().remove(m_collection);
    const bool watched = (m_progress && m_progress->isVisible()) || (m_page && m_page->isVisible());
    if (m_progress)
        m_progress->close();
    emit finished(counts);
    if (!watched) {
        keptEnds().append({counts, m_language});
        deleteLater();
        return;
    }
    QDialog* dialog = openEnd(m_window, counts, m_language);
    // The run goes with its end dialog.
    connect(dialog, &QObject::destroyed, this, &QObject::deleteLater);
    m_end = dialog;
}

QDialog* UploadRun::openEnd(QWidget* window, const Counts& counts, const Language& language)
{
    auto* dialog = new QDialog(window);
    dialog->setObjectName(u"uploadEnd"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setLayoutDirection(language.direction());
    auto* layout = new QVBoxLayout(dialog);
    auto* picture = new QLabel;
    picture->setObjectName(u"uploadPicture"_s);
    picture->setPixmap(QIcon(u":/image/upload.png"_s).pixmap(80, 80));
    picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);
    auto* text = new QLabel(summary(counts, language.isFrench()));
    text->setObjectName(u"counts"_s);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    auto* oki = new QPushButton(language.pick(u"OKI", u"نعم"));
    oki->setObjectName(u"oki"_s);
    layout->addWidget(oki);
    connect(oki, &QPushButton::clicked, dialog, &QDialog::accept);
    openDialog(dialog);
    return dialog;
}

} // namespace shop::uploads
