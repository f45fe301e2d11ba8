#pragma once

#include "admin/uploads.h"
#include "records/serverrow.h"
#include "widgets/language.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace shop {

// The administrator's settings page: ten picture tiles, for the expiry months and the
// low-stock threshold, the product kinds, the shop QR card, the theme page, the language,
// the manual label screen, the uploads of every sale line and lot to the cloud, and the update
// check. Its texts follow the language read when it opens.
class para : public QWidget
{
    Q_OBJECT
public:
    explicit para(QWidget* parent = nullptr);

    // The tiles in reading order, three rows of 4, 4 and 2.
    const QList<QToolButton*>& tiles() const { return m_tiles; }
    // The one input the expiry and the low-stock dialogs share, and the kinds input.
    QLineEdit* thresholdInput() const { return m_threshold; }
    QLineEdit* kindInput() const { return m_kind; }
    // The dialog this page has open, if any.
    QDialog* dialog() const { return m_dialog; }
    const Language& language() const { return m_language; }

    static void adddate(qint64 months);
    static void adddstock(qint64 quantity);
    // Appends the kinds input's text to the kinds as stored now and stores the list.
    void addListt();

    // The uploads copy the lists read when the page opened; a press before they arrived, or
    // during a run of the same upload, does nothing. An upload belongs to the window: it goes
    // on, with its progress and its end dialog, when the page is left (uploadrun.h).
    void uploadSales();
    void uploadStock();
    bool listsLoaded() const { return m_salesIn && m_stockIn; }

signals:
    // An upload this page started has ended (while the page still lives).
    void uploadEnded(const shop::uploads::Counts& counts);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void thresholdDialog(const QString& title, const QString& label,
                         const std::function<void(qint64)>& store);
    void kindsDialog();
    void languageDialog();
    void showQrCard();
    // A modal dialog over the page with its title as a heading (none when empty).
    QDialog* newDialog(const QString& title);
    QPushButton* addButton(QDialog* dialog, const QString& text, const QString& name);
    QPushButton* addInputAndButton(QDialog* dialog, QLineEdit* input, const QString& text,
                                   const QString& name);
    void resizeTiles();
    void getvente();
    void getstock();
    void upload(const QString& collection, const QList<ServerRow>& rows,
                uploads::Uploader::Mapping mapping);

    Language m_language;
    QList<QToolButton*> m_tiles;
    QList<QWidget*> m_rows;
    QList<QWidget*> m_gaps; // between the rows
    QWidget* m_top = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLineEdit* m_threshold;
    QLineEdit* m_kind;
    QPointer<QDialog> m_dialog;
    QString m_shop, m_phone;
    QList<ServerRow> test, test1; // every sale line, every lot
    bool m_salesIn = false, m_stockIn = false;
};

} // namespace shop
