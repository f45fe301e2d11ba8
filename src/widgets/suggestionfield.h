#pragma once

#include <QLineEdit>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QCompleter;
class QStandardItemModel;

namespace shop {

// One row of a suggestion field's drop-down.
struct Suggestion {
    QString title;
    QString subtitle; // a second, smaller line; empty for none
    QVariant value;   // what the screen gets back when the row is chosen
};

// A type-ahead text field: each edit of its text asks the source for suggestions, lists
// them under the field, and tells the screen which one was chosen. The typed text stays in
// the field after a choice.
//
// The source fetches asynchronously (a search loader). One request is in flight at a time:
// edits made meanwhile are merged into one request for the latest text, and an answer for a
// text that has changed since is dropped. A source that fails answers an empty list, so the
// field offers nothing.
class SuggestionField : public QLineEdit
{
    Q_OBJECT
public:
    using Answer = std::function<void(const QList<Suggestion>&)>;
    // Asks for the suggestions of text; answer may be called later, only while context lives.
    using Source = std::function<void(const QString& text, QObject* context, Answer answer)>;

    explicit SuggestionField(QWidget* parent = nullptr);

    void setSource(Source source) { m_source = std::move(source); }

    // The rows listed now.
    const QList<Suggestion>& suggestions() const { return m_suggestions; }
    // Chooses a listed row as a click would.
    void choose(int row);

signals:
    void picked(const QVariant& value);
    // The list was replaced by the answer for the current text.
    void suggestionsChanged();

private:
    void ask(const QString& text);
    void answered(const QString& text, const QList<Suggestion>& rows);

    Source m_source;
    QCompleter* m_completer;
    QStandardItemModel* m_model;
    QList<Suggestion> m_suggestions;
    bool m_asking = false;
    std::optional<QString> m_next; // the text to ask for when the current request ends
};

} // namespace shop
