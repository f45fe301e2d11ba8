#pragma once

#include "records/localserver.h"
#include "sales/lineedits.h"
#include "sales/salehistory.h"
#include "widgets/language.h"
#include "widgets/listtable.h"
#include "widgets/themecolour.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shop {

class DayPicker;
class FigureCard;

// The sales table's rows: a row's checkbox shows whether its `idd` is selected, and a tap on
// it asks the screen to change that, so the selection belongs to the lines, not to positions.
class SaleLinesModel : public ListModel
{
    Q_OBJECT
public:
    SaleLinesModel(QList<ListColumn> columns, std::function<bool(const ServerRow&)> selected,
                   QObject* parent);
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // Repaints every checkbox, after the selection changed.
    void selectionChanged();

signals:
    void toggled(int position, bool selected);

private:
    std::function<bool(const ServerRow&)> m_selected;
};

// The sales history: every sale line, searched by day, month or year with the period's
// figures and best seller, then narrowed by a text search. Lines are selected by `idd`, so a
// selection outlives searches and reloads.
class vente_details : public QWidget
{
    Q_OBJECT
public:
    explicit vente_details(QWidget* parent = nullptr);

    // Loads: every sale line into `test`, every credit row into `cridit`. A load that fails
    // keeps the list as it was.
    void gedata();
    void getcridi();

    // The green button: the period of `date_search_input`.
    void searchPeriod();
    // The text field "la recherche".
    void filter_list(const QString& text);
    // A row's selection handler.
    void onSelectedRow(bool selected, const QString& idd);
    // The heading checkbox: selects every row shown unless all are, then clears them.
    void toggleAllShown();
    // A tap on the date-search field empties the shown period.
    void clearPeriod();
    // The deep-purple button: the day picker of the date search.
    DayPicker* openDatePicker();

    // The line actions on the selected lines. Each sends one post per line and waits for all
    // of them: the lines whose post failed stay selected and a message says how many; a
    // dialog closes only when every post succeeded.
    // Amber: the line edit dialog (fields "purchase", "sale", "return", "quantity", button
    // "modifier"), which asks for a confirmation before posting.
    QDialog* openLineEdit();
    // Indigo: the re-date dialog (field "day", buttons "calendar", "modifie", "anuler").
    QDialog* openRedate();
    // Red: asks, then deletes the selected lines.
    void deleteSelected();
    // Blue: the sales sheet of the last period search, in a dialog.
    QDialog* openSalesSheet();

    const QList<ServerRow>& lines() const { return test; }
    const QList<ServerRow>& shown() const { return fil; }
    const QList<ServerRow>& periodLines() const { return nom_de_produit; }
    const QStringList& selection() const { return idd_user; }
    const history::CardFigures& figures() const { return m_figures; }
    QLineEdit* dateSearchField() const { return date_search_input; }
    QLineEdit* textSearchField() const { return m_textSearch; }
    QComboBox* searchFieldBox() const { return m_searchFields; }
    QPushButton* searchButton() const { return m_searchButton; }
    QPushButton* datePickerButton() const { return m_datePickerButton; }
    ListTable* table() const { return m_table; }
    QCheckBox* headingCheckBox() const { return m_headingBox; }
    const QList<FigureCard*>& cards() const { return m_cards; }

signals:
    // After each load's answer was handled (for tests and the benchmark).
    void linesLoaded();
    void creditsLoaded();
    // A period search stopped at a line it could not read; the message names it.
    void searchStopped(const QString& message);
    // Every post of a line action has answered.
    void actionDone();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    QWidget* titleRow();
    QWidget* searchRow();
    QWidget* cardGrid();
    void showRows(const QList<ServerRow>& rows);
    // The period shown, searched again over the lines as they now stand.
    void refreshPeriod();
    void redrawCards();
    void redrawHeadingBox();
    void pickDay(const QDate& day);
    void setPeriodText(const QDate& day);
    bool isSelected(const ServerRow& line) const;
    // After a line action's posts: the lines posted leave the selection, those that failed
    // stay and are counted in a message; true when none failed.
    bool settle(const QList<history::LinePost>& posts, const QStringList& failed,
                const QStringList& changed);
    QList<history::LinePost> postsFor(const std::function<FormFields(const QString&)>& body) const;
    void removeLine(const QString& idd);

    // State, as the screen reads it when it opens.
    Language m_language = Language::arabic();
    bool m_rereadQueued = false; // a read again after a stored write is on its way
    bool m_administrator = false;
    QString shop_name;
    ThemeColour m_theme;

    QList<ServerRow> test;
    QList<ServerRow> cridit;
    QList<ServerRow> nom_de_produit;
    QList<ServerRow> fil;
    QStringList idd_user;
    QHash<QString, int> m_selectedCount; // idd -> entries in idd_user
    history::CardFigures m_figures;
    QString search_field = QStringLiteral("nomproduit");
    std::optional<QDate> m_searchPick;
    std::optional<QString> m_period; // the period of the last complete search, while shown

    QLineEdit* date_search_input = nullptr;
    QLineEdit* m_textSearch = nullptr;
    QComboBox* m_searchFields = nullptr;
    QPushButton* m_searchButton = nullptr;
    QPushButton* m_datePickerButton = nullptr;
    QLabel* m_title = nullptr;
    SaleLinesModel* m_model = nullptr;
    ListTable* m_table = nullptr;
    QCheckBox* m_headingBox = nullptr;
    QList<FigureCard*> m_cards;
    QPointer<DayPicker> m_picker;
    history::EditTexts m_editTexts; // kept from one opening of the line edit to the next
    QString m_redateDay;
};

} // namespace shop
