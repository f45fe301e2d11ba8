#pragma once

#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace shop {

// The persistent key-value store behind every preference of the program.
//
// The in-memory map is the truth during a run: a write is visible to every later read at once,
// and the file (one JSON object, each key behind a fixed prefix) is rewritten afterwards, on the
// event loop, so no caller waits for the disk. Rewrites replace the file atomically; a file that
// is not valid JSON is moved aside and kept, never overwritten.
class PreferenceStore : public QObject
{
    Q_OBJECT
public:
    // The store of this run, loaded from the per-user data folder at the first call.
    static PreferenceStore& instance();
    // Points instance() at another file (tests, or a portable setup). A store already open is
    // flushed and closed; references to it must not be used afterwards.
    static void useFile(const QString& path);

    explicit PreferenceStore(const QString& filePath, QObject* parent = nullptr);
    ~PreferenceStore() override;

    // Reads answer none when the key is unset, or when it holds another type (logged).
    std::optional<QString> text(const QString& key) const;
    std::optional<qint64> whole(const QString& key) const;
    std::optional<double> real(const QString& key) const;
    std::optional<QStringList> list(const QString& key) const; // a copy the caller may change

    void setText(const QString& key, const QString& value);
    void setWhole(const QString& key, qint64 value);
    void setReal(const QString& key, double value);
    void setList(const QString& key, const QStringList& value);

    bool contains(const QString& key) const { return m_values.contains(key); }
    QString filePath() const { return m_path; }

    // Writes the file now if a write is pending (at exit, and for tests). False when it could
    // not be written (a full disk, a read-only folder): the file keeps its last content, the
    // values stay in memory, and notWritten() tells it.
    bool flush();

    static constexpr char keyPrefix[] = "shop.";

signals:
    // A key changed; the theme switcher follows its own key through this.
    void changed(const QString& key);
    // The file at `path` could not be written: the changes since are kept for this run only.
    void notWritten(const QString& path);

private:
    void load();
    void store(const QString& key, const QJsonValue& value);
    void scheduleWrite();

    QString m_path;
    QHash<QString, QJsonValue> m_values;
    bool m_writePending = false;
    bool m_writeScheduled = false;
};

} // namespace shop
