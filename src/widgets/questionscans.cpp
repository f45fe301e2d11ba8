#include "widgets/questionscans.h"

#include "records/cartrules.h"
#include "records/localserver.h"
#include "widgets/counterprompt.h"
#include "widgets/keypace.h"
#include "widgets/language.h"

#include <QDialog>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>

#include <functional>
#include <memory>
#include <utility>

namespace shop {

namespace {

class ScanKeysAnswerNothing : public QObject
{
public:
    ScanKeysAnswerNothing(QDialog* dialog, bool enterAnswers,
                          std::function<void(const QString& code)> scanned)
        : QObject(dialog), m_dialog(dialog), m_enterAnswers(enterAnswers),
          m_scanned(std::move(scanned)), m_lastEnd(KeyPace::lastPress())
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == m_dialog) {
            // The last key before it showed may be the one of a scan that opened it.
            m_lastEnd = KeyPace::lastPress();
            return QObject::eventFilter(watched, event);
        }
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) {
            if (key->key() == Qt::Key_Space || !m_run.add(*key))
                return QObject::eventFilter(watched, event);
            m_pace.next(*key);
            return true;
        }
        // A held Enter answers nothing: a scanner's may repeat.
        if (key->isAutoRepeat())
            return true;
        const qint64 gap = m_pace.next(*key);
        const QString run = m_run.take();
        const quint64 stamp = key->timestamp();
        // An Enter right after a run of keys ends it; one right after an Enter that ended a
        // code (CR LF), or after the scan that opened the dialog, is that scan's too.
        const bool endsRun = !run.isEmpty() && (gap < 0 || gap <= CounterPrompt::kScanHiccupMs);
        const bool afterScan = stamp != 0 && m_lastEnd != 0 && stamp >= m_lastEnd &&
                               stamp - m_lastEnd < quint64(CounterPrompt::kOpeningScanEndMs);
        if (endsRun && run.size() >= CounterPrompt::kShortestScan)
            m_scanned(run);
        if (!endsRun && !afterScan && m_enterAnswers)
            return QObject::eventFilter(watched, event);
        if (stamp != 0)
            m_lastEnd = stamp;
        return true;
    }

private:
    QDialog* m_dialog;
    bool m_enterAnswers;
    std::function<void(const QString& code)> m_scanned;
    // A late key within a scan (a busy machine's) keeps the run whole.
    KeyRun m_run{CounterPrompt::kScanHiccupMs};
    KeyPace m_pace;
    quint64 m_lastEnd; // the stamp of the last Enter that ended a scan, or of the opening key
};

} // namespace

void guardQuestionFromScans(QDialog* dialog, QLabel* message, const Language& language,
                            bool enterAnswers)
{
    // Every code of a burst is named, in the order scanned: each read of the catalogue names
    // those whose answer is in, the others by their code until theirs comes.
    auto codes = std::make_shared<QStringList>();
    auto names = std::make_shared<QHash<QString, QString>>();
    const auto scanned = [dialog = QPointer(dialog), message = QPointer(message), language, codes,
                          names](const QString& code) {
        if (!dialog)
            return;
        LocalServer::read(
            QStringLiteral("vessale.php"), dialog,
            [message, language, code, codes, names](const ReadResult& answer) {
                if (!message)
                    return;
                const qsizetype at = answer.ok() ? cart::findProduct(answer.rows, code) : -1;
                // A few quick keys the catalogue does not know are a hand's, not a code.
                if (at < 0 && code.size() < CounterPrompt::kShortestQuickRun)
                    return;
                codes->append(code);
                names->insert(code, at < 0 ? code : answer.rows.at(at).value(u"nomproduit"));
                QStringList named;
                for (const QString& each : std::as_const(*codes))
                    named << names->value(each, each);
                message->setText(notAddedMessage(named, language));
                message->show();
            });
    };
    auto* filter = new ScanKeysAnswerNothing(dialog, enterAnswers, scanned);
    dialog->installEventFilter(filter);
    for (QWidget* child : dialog->findChildren<QWidget*>())
        child->installEventFilter(filter);
}

} // namespace shop
