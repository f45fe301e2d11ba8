#pragma once

#include "records/serverrow.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QTableView>

#include <functional>
#include <optional>

class QLabel;

namespace shop {

// One column of a list of server rows: its title, the text of a cell and, when set, the
// cell's background (its text then takes the ink that reads on it). The functions are called
// only for the cells being painted.
struct ListColumn {
    QString title;
    std::function<QString(const ServerRow& row, int position)> text;
    int stretch = 1; // share of the table's width
    std::function<QColor(const ServerRow& row)> background = {};
    // Never cut: the column is at least as wide as its widest text, and the table then
    // scrolls sideways.
    bool whole = false;
    // Whole while the table has room: the column takes, up to its widest text, the room the
    // columns that may be cut have beyond their headings; its text is cut only past that.
    bool roomy = false;
    // `stretch` times the other columns' usual (median) need, or what they leave when that is
    // a little less: a name crowded out by whole columns makes the table scroll sideways
    // rather than shrink below one usual column.
    bool keepShare = false;
    // The column a seller reads first (the product, the client, the problem, the date): it
    // keeps room for its whole usual text (a name of kUsualNameLength characters, a whole
    // date) before any other column grows past its own need, and takes, up to its widest
    // text, what the others have beyond theirs.
    bool lead = false;
    // An end a cut text keeps in sight (a return line's "(R)"): a text ending with it that must
    // be cut shows its start as far as the room goes, "…", then this end.
    QString keptEnd = {};
    // As wide as its heading and its widest text, never wider: a column of a mark (a ⋮, a "$")
    // or of a short count leaves the room beyond them to the columns that read longer.
    bool narrow = false;
};

// The characters of a usual name, the room a lead column keeps for its text.
inline constexpr int kUsualNameLength = 20;
// Pixels: the smallest text a list takes to fit its columns.
inline constexpr int kSmallestText = 11;

// The rows of one server list under columns declared once, with an optional checkbox in
// front. Rows are kept as given (shared, not copied) and read only when a cell is shown.
class ListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    ListModel(QList<ListColumn> columns, bool checkable, QObject* parent = nullptr);

    // Replaces every row; the checks are cleared.
    void setRows(QList<ServerRow> rows);
    const QList<ServerRow>& rows() const { return m_rows; }
    void replaceRow(int position, const ServerRow& row);
    void removeRowAt(int position);

    bool checkable() const { return m_checkable; }
    // Positions of the checked rows, ascending.
    QList<int> checkedRows() const;
    void setChecked(int position, bool checked);
    // The column of the first declared column (1 with the checkbox, else 0).
    int firstColumn() const { return m_checkable ? 1 : 0; }
    const QList<ListColumn>& columns() const { return m_columns; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QList<ListColumn> m_columns;
    bool m_checkable;
    QList<ServerRow> m_rows;
    QSet<int> m_checked;
};

// The view of a ListModel: a header that neither moves nor sorts, fixed row heights (so only
// the rows in sight are measured and painted), widths shared out by the columns' stretch.
// A click on a row's cell, outside its checkbox, reports the row and the declared column.
class ListTable : public QTableView
{
    Q_OBJECT
public:
    explicit ListTable(ListModel* model, QWidget* parent = nullptr);
    ListModel* listModel() const { return m_model; }
    // The headings' own face, larger than the rows' (a style sheet's size would hold them
    // there): when the rows' text must shrink for the columns to fit, the headings shrink by
    // as much and take the condensed face with them, never below kSmallestText.
    void setHeadingFont(const QFont& font);
    // The text of a cell as it is painted in the column's present width.
    QString shownText(const QModelIndex& index) const;

signals:
    void rowTapped(int position, int column);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // What each declared column needs: its heading whole, a whole or narrow column's widest
    // text and a lead column's usual text.
    QList<int> needs();
    // The rows' text one pixel smaller at a time (down to kSmallestText) while the columns' needs
    // are wider than the list: a list of many figures reads whole on a narrow screen rather
    // than hiding its last columns behind a sideways scroll.
    void fitText();
    void shareWidths();
    void measureWhole();
    QFont m_font;                       // the font the list was given, before fitText
    std::optional<QFont> m_headingFont; // the headings' own, when they have one
    bool m_fitting = false;
    bool m_remeasuring = false; // a measure is on its way for rows changed in place
    ListModel* m_model;
    QHash<int, int> m_widest; // declared column -> width of its widest text, for whole, narrow,
                              // roomy and lead columns
    QHash<int, int> m_usual;  // lead column -> width of the first kUsualNameLength letters of its
                              // texts, the widest
};

// What a list's place shows while its rows are not there (loading, or the local server is
// off): "actve votre exmp ou wapserveur", centred.
QLabel* makeServerMissingLabel(const QString& objectName);

} // namespace shop
