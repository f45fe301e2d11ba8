#pragma once

#include "access/loginrules.h"
#include "records/serverrow.h"

#include <QFutureWatcher>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shop {

// The login: the typed phone and password are compared with the local server's user list. A
// match starts the login notices, posts the login to the login log and, once that post is
// taken, stores the administrator flag and the user and shows the home screen.
class inscription : public QWidget
{
    Q_OBJECT
public:
    // Starts the cloud login record and the SMS for a signed-in user; neither is awaited.
    using NoticeStarter = std::function<void(const LoginMatch& who, const QString& shopName,
                                             const QString& shopPhone)>;
    static void setNoticeStarter(NoticeStarter starter);

    explicit inscription(QWidget* parent = nullptr);

    QLineEdit* phoneField() const { return m_phone; }
    QLineEdit* passwordField() const { return m_password; }
    QLabel* phoneMessage() const { return m_phoneLine; }
    QLabel* passwordMessage() const { return m_passwordLine; }
    QPushButton* nextButton() const { return m_next; }
    // The way out of a quick-sale window; nullptr in the shop's main window.
    QPushButton* closeButton() const { return m_close; }
    bool userListLoaded() const { return m_test.has_value(); }
    bool failed() const { return m_failed; }

    // One login attempt. The password check runs on a worker; its outcome (the home screen,
    // or the field messages) follows once it is done.
    void virifi();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void gedata();
    void getboutique();
    void adddata(const LoginMatch& who);
    void checked();
    void showMessages();
    void paintIcons();

    std::optional<QList<ServerRow>> m_test;
    QString m_boutique;
    QString m_telephone;
    QString m_signedInName;
    bool m_failed = false;
    bool m_attempting = false; // an attempt is being checked or completing: presses are ignored
    bool m_emptyPhone = false; // the fields as the attempt found them, for its messages
    bool m_emptyPassword = false;
    QFutureWatcher<std::optional<LoginMatch>> m_check;

    QLineEdit* m_phone;
    QLineEdit* m_password;
    QLabel* m_phoneLine;
    QLabel* m_passwordLine;
    QPushButton* m_next;
    QPushButton* m_close = nullptr;
    QAction* m_personIcon = nullptr;
    QAction* m_lockIcon = nullptr;
    QAction* m_eye = nullptr;
};

} // namespace shop
