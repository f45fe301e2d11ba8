#pragma once

#include <QColor>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include "widgets/keypace.h"

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace shop {

class Language;

// Watches how a text field's text is typed, to tell a code that a scanner typed into it from
// an answer a hand typed: a field that opens over a counter gets the codes scanned while it
// has the keyboard, and a barcode must never become a quantity, a size or an amount.
class ScanWatch : public QObject
{
public:
    // `product` gives the name of the catalogue's product of a barcode; nothing when none.
    using ProductOf = std::function<std::optional<QString>(const QString& text)>;
    ScanWatch(QLineEdit* field, ProductOf product);

    struct Scan {
        QString code;
        QString product;    // the catalogue's name of the code; empty when the catalogue has none
        QString kept;       // what the field held before the code, as the hand typed it
        bool quick = false; // the code was typed at scanner speed, not only found whole
        // Where the cursor and the selection stood in `kept` before the code's first key.
        int keptCursor = -1;
        int keptSelectionStart = -1;
        int keptSelectionLength = 0;
    };
    // The code in the field: its whole text when that is a barcode of the catalogue, or the
    // run of keys typed at scanner speed at its end. Nothing when the text is neither.
    std::optional<Scan> scanned() const;
    // The field was emptied or set by the program: the next key starts afresh.
    void forget()
    {
        m_quickRun = 0;
        m_resumed = 0;
        m_pace.forget();
        m_fresh = true;
        m_beforeAfresh = {};
    }
    // The field as it was before the code's first key (a text selected stays selected, so
    // that the next key typed replaces it as before), and the next key starts afresh.
    void putBack(const Scan& scan);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_field;
    ProductOf m_product;
    KeyPace m_pace;
    bool m_fresh = true; // the next key starts afresh, whatever the field holds
    int m_quickRun = 0;  // the last characters typed, each at scanner speed after the one before
    // The quick run before the present one when a single late key parted them: a busy machine
    // (or a stalled sender) can hold one key of a scan back, up to kScanStallMs; the two runs
    // together may still be a catalogue code.
    int m_resumed = 0;
    // The field before the first key of the present run, and of the run before it: a scan's
    // first key may replace a selected text, which the code's refusal gives back.
    struct Before {
        QString text;
        int cursor = 0;
        int selectionStart = -1;
        int selectionLength = 0;
    };
    Before m_beforeRun, m_beforeResumed;
    // The field before the last key typed over an empty field or over all of its text: a code
    // that is the field's whole text replaced that, at whatever pace it came.
    Before m_beforeAfresh;
};

// A small dialog of the counters and the repair intake: one or more text fields, each with
// its label, a line under it that a message of its own replaces, a message line for the whole
// dialog, and one button. The button does not close the dialog by itself: the screen checks the
// texts, then closes it or shows a message and leaves it open. Opened window-modal without
// waiting (no nested event loop); deleted when closed.
class CounterPrompt : public QDialog
{
    Q_OBJECT
public:
    struct Field {
        QString label;
        QString text; // what the field holds when the dialog opens
        bool digitsOnly = false;
        QString hint{};   // the placeholder; the label when empty
        QString helper{}; // the line under the field; none when empty
        QString icon{};   // an icon-font name shown in front of the text; none when empty
    };

    CounterPrompt(QWidget* parent, const QString& name, const QString& title,
                  const QList<Field>& fields, const QString& button);

    QLineEdit* field(int i = 0) const { return m_fields.at(i); }
    QString text(int i = 0) const;
    QPushButton* button() const { return m_button; }
    // A message for the whole dialog, under the last field.
    void showMessage(const QString& message);
    // A message under field i, in place of its line; an empty one brings the line back.
    void showMessage(int i, const QString& message);
    // The dialog's message, or else the first field's message shown; empty when none shows.
    QString message() const;
    QString message(int i) const;
    // The text of the line under field i: its message when one shows, else its helper line.
    QString lineUnder(int i) const;
    // The button in that opaque colour with white text, `sides` pixels inside it left and right.
    void setButtonColour(const QColor& colour, int sides = 16);
    // The keyboard focus goes to field i when the dialog opens.
    void focusField(int i);

    // A prompt that opens over a counter gets the codes the scanner types while it is open:
    // a barcode must never become its answer. When field i holds a code (a barcode of the
    // catalogue, or a text of some length typed at scanner speed, also after what a hand
    // typed), Enter and the button
    // refuse it: the field is emptied, the code goes to `handOver`, which gives it to the cart
    // as a scan with no prompt open would, and the prompt stays open and says plainly whether
    // the product went to the cart or was not added.
    //
    // What became of a code handed over: whether its product went to the cart (false when it
    // would need a prompt of its own, or the catalogue has no such code), and its product's
    // name in the catalogue as the server has it then; empty when it has none.
    using Told = std::function<void(bool added, const QString& product)>;
    struct ScanGuard {
        // The name of the catalogue's product of that barcode; nothing when it is none.
        std::function<std::optional<QString>(const QString& text)> product;
        // Gives the code to the cart, then runs `told` (when given), at once or once the
        // catalogue the code waits for is in: a product added since the screen opened is
        // known only then.
        std::function<void(const QString& code, Told told)> handOver;
        QString answer; // what the field asks for, with its article: "une quantité", "un prix"
    };
    void guardScans(int i, const Language& language, ScanGuard guard);

    // Keys this close together or closer come from a scanner, not from a hand (see KeyPace).
    static constexpr int kScannerGapMs = KeyPace::kScannerGapMs;
    // The barcodes a scanner reads (EAN-8, EAN-13, UPC) are at least this long: a shorter run
    // of quick keys is a hand's. A shorter barcode of the catalogue is still caught, being the
    // field's whole text.
    static constexpr int kShortestQuickRun = 8;
    // The shortest text taken as a code at all: a quick run this long is a scan when it is a
    // barcode of the catalogue.
    static constexpr int kShortestScan = 4;
    // A key this late within a scan is a busy machine's, not a hand's pause: the runs on both
    // sides of it are read together when together they are a barcode of the catalogue.
    static constexpr int kScanHiccupMs = 75;
    // A run of quick keys after one this late (a sender or machine stalled for that long) is
    // still read together with the run before it, when together they are a barcode of the
    // catalogue and the late run alone is none: no hand types a catalogue code that way.
    static constexpr int kScanStallMs = 1000;
    // An Enter this soon after the prompt showed, before any other key reached it, ends the
    // scan that opened it: no seller reads a prompt and answers it faster.
    static constexpr int kOpeningScanEndMs = 150;

signals:
    void submitted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void answer();
    struct Under {
        QLabel* line = nullptr;
        QString helper;
        QString message;
    };
    void showUnder(int i);

    QList<QLineEdit*> m_fields;
    // The stamp of the last key before the prompt showed, or of the last Enter it let pass by.
    quint64 m_openedAfter = 0;
    bool m_keyed = false; // a key other than Enter reached a field
    QList<Under> m_under;
    QLabel* m_message;
    QPushButton* m_button;

    // The guard and what it knows of how the guarded field's text was typed.
    int m_guarded = -1;
    ScanGuard m_guard;
    // The refusals, %1 for the code's product or text: before the cart has told what became
    // of it; its product went to the cart, or not.
    QString m_refusal, m_added, m_notAdded;
    ScanWatch* m_watch = nullptr;
};

class CatalogueLoads;
class ServerRow;

// The guard of a screen whose prompts hand a code over as a scan made from the prompt (the
// second counter and the repair intake): `loads` names a code and, once the catalogue as the
// server has it now is in, `enter` takes it as that scan; it went to the cart when `cart`
// gained a line (a scan into a prompt only ever adds a line of its own).
CounterPrompt::ScanGuard scanIntoCart(CatalogueLoads& loads, const QList<ServerRow>& cart,
                                      std::function<void(const QString& code)> enter,
                                      const QString& answer);

// The price dialogs' message for a refused price: empty, too large a number, or below the
// purchase price, each said as it is.
QString priceRefusalMessage(const ServerRow& line, QStringView typed, const Language& language);

// The size prompt of both counters: the typed size goes to `apply` when the button is pressed,
// then the prompt closes; an empty size is refused with a message and the prompt stays. A pick's
// button reads "oki" in both languages; a scan's is translated. `guard`, when given, keeps scans
// out of the size (see CounterPrompt::guardScans). `product` is the name of the piece the size is
// for, shown above the field.
void openSizePrompt(QWidget* parent, const Language& language, bool picked, const QString& product,
                    std::function<void(const QString& size)> apply,
                    std::optional<CounterPrompt::ScanGuard> guard = std::nullopt);

// The quantity prompts' message for a quantity past the line's bound: no more than `most`
// pieces more, or, when the line may take no more, that it holds as many as it may.
QString quantityRefusalMessage(qint64 most, const Language& language);

// The products that scans left out of the cart, each named, then how many:
// "Produits non ajoutés : Jean, Casquette (2) : scannez-les de nouveau une fois la fenêtre
// fermée". A single one is named alone.
QString notAddedMessage(const QStringList& products, const Language& language);

// The notice that a code scanned into a prompt reached the cart as no product: it would
// have needed a prompt of its own while one was open. It names the product not added.
void showScanNotAdded(QWidget* screen, const Language& language, const QString& product);

} // namespace shop
