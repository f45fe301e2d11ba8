#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class QDialog;
class QShortcut;
class QStackedWidget;
class QWidget;

namespace shop {

// The stack of screens in the main window. Screens reach each other through it by name, so a
// screen never includes the header of a screen in a sibling folder; main() registers the
// factories. Only constructor values (the args map) cross between screens. Escape closes a
// pushed screen, as its back arrow does.
class Navigator : public QObject
{
    Q_OBJECT
public:
    using Factory = std::function<QWidget*(const QVariantMap& args)>;

    explicit Navigator(QStackedWidget* stack, QObject* parent = nullptr);

    // The navigator of the running program (set by the root application).
    static Navigator* instance();
    static void setInstance(Navigator* navigator);

    void registerScreen(const QString& name, Factory factory);
    bool hasScreen(const QString& name) const { return m_factories.contains(name); }
    // The names of every registered screen, sorted.
    QStringList screenNames() const;
    // A new screen of that name; nullptr (and a console line) when none is registered.
    QWidget* create(const QString& name, const QVariantMap& args = {}) const;

    // Shows a screen over the current one; the one beneath stays alive.
    void push(QWidget* screen);
    // The same, for a screen opened by the current one's back arrow: it stands over the
    // current one, and closing it closes that one too, so that the two never lead back to
    // each other and the way back goes on to what lay beneath them both.
    void pushAsWayBack(QWidget* screen);
    // Closes the top screen and shows the one beneath (the last screen is never popped).
    void pop();
    // Shows a screen in place of the current one, which is deleted.
    void replace(QWidget* screen);
    // Shows a screen alone at the root: every other screen is deleted, so nothing of them can
    // be gone back to (the login after a logout, the home after a login).
    void setRoot(QWidget* screen);
    // Shows a screen as the content of a modal dialog and returns the dialog (deleted on close).
    QDialog* showAsDialog(QWidget* screen, const QString& title = {});

    // Named forms of the same, for screens that open screens of another folder.
    QWidget* push(const QString& name, const QVariantMap& args = {});
    QWidget* pushAsWayBack(const QString& name, const QVariantMap& args = {});
    QWidget* replace(const QString& name, const QVariantMap& args = {});
    QWidget* setRoot(const QString& name, const QVariantMap& args = {});
    QDialog* showAsDialog(const QString& name, const QVariantMap& args = {},
                          const QString& title = {});

    QWidget* current() const;
    int depth() const;

signals:
    void currentChanged(QWidget* screen);

private:
    void changed();
    void giveKeysBack(QWidget* screen);

    QPointer<QStackedWidget> m_stack;
    QPointer<QShortcut> m_escape;
    QHash<QString, Factory> m_factories;
};

} // namespace shop
