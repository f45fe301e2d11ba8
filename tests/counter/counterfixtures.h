#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QDialog;
class QWidget;

namespace shop {
class enter;
}

namespace shop::testing {

// A catalogue row as vessale.php answers it.
QJsonObject lot(const QString& codebar, const QString& nomproduit, const QString& prixt,
                const QString& stock = QStringLiteral("10"));
// A sale line as venteh.php answers it.
QJsonObject soldLine(const QString& codebar, const QString& etat = QStringLiteral("treu"));
QByteArray jsonArray(const QList<QJsonObject>& rows);

// A first counter of `shopName` once its catalogue and sale lines are in, with `codes` scanned
// one after the other into its cart (each scan waited for), and the reloads they started done.
std::unique_ptr<enter> counterWithScans(const QString& shopName, const QStringList& codes);

// `text` (and Enter) typed as a scanner types them: one key after the other with no pause,
// each landing where the keyboard's focus is when it comes.
// `paceMs` apart (a scanner's pace is a few milliseconds).
void typeAtFocus(const QString& text, bool withEnter = true, int paceMs = 0);

// What the notice inside a bon's list says, when it is in sight: shown in the list, clear of
// its scrolled rows and wholly within the list. Empty otherwise.
QString bonNoticeInSight(const QDialog* list);

// A product (`code`, named `product`) scanned while the bon's list has the keys is named as not
// added, each time; the bon's own number scanned again changes nothing.
void scanIntoBonList(QWidget* screen, QDialog* list, const QString& bon, const QString& code,
                     const QString& product);

} // namespace shop::testing
