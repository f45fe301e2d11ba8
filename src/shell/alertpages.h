#pragma once

#include "records/serverrow.h"

#include <QList>
#include <QWidget>

#include <optional>

class QLabel;
class QListWidget;

namespace shop {

// A page listing the products one alert rule selects (French only). When it opens it reads its
// preference, loads the catalogue, then the sale lines, then runs the rule once. Each drawing
// (the first showing, every resize) loads the catalogue again, one load at a time: while that
// load is pending or after it failed, the page shows only the server message; once it has
// answered, the rows found at opening, never recomputed.
class AlertPage : public QWidget
{
    Q_OBJECT
public:
    static QString serverMessage();

    QLabel* message() const { return m_message; }
    QListWidget* list() const { return m_list; }
    const QList<ServerRow>& rest() const { return m_rest; }
    bool isLoading() const { return m_loading; }

protected:
    // `title` heads the page, beside its back arrow.
    AlertPage(const QString& name, const QString& title, std::optional<qint64> setting,
              QWidget* parent);

    // The rule over the catalogue and the sale lines; the row text of a selected product.
    virtual QList<ServerRow> select(const QList<ServerRow>& catalogue,
                                    const QList<ServerRow>& sales) const = 0;
    virtual QString rowText(const ServerRow& product) const = 0;

    std::optional<qint64> setting() const { return m_setting; }

    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ged();
    void getvente();
    void calcule(const QList<ServerRow>& sales);
    void showRows();

    std::optional<qint64> m_setting;
    QList<ServerRow> m_test;
    QList<ServerRow> m_rest;
    bool m_loading = false;
    bool m_chainStarted = false;
    QLabel* m_message = nullptr;
    QListWidget* m_list = nullptr;
};

// The low-stock page: products with at most the threshold `stock` of units left.
class notifc : public AlertPage
{
    Q_OBJECT
public:
    explicit notifc(QWidget* parent = nullptr);

protected:
    QList<ServerRow> select(const QList<ServerRow>& catalogue,
                            const QList<ServerRow>& sales) const override;
    QString rowText(const ServerRow& product) const override;
};

// The expiry page: products whose expiry date lies `date` months ahead of today.
class notifc1 : public AlertPage
{
    Q_OBJECT
public:
    explicit notifc1(QWidget* parent = nullptr);

protected:
    QList<ServerRow> select(const QList<ServerRow>& catalogue,
                            const QList<ServerRow>& sales) const override;
    QString rowText(const ServerRow& product) const override;
};

} // namespace shop
