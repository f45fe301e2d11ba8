#pragma once

#include <QWidget>

class QLabel;

namespace shop {

// The access-denied page shown in place of a page that only the administrator may open.
class stop : public QWidget
{
    Q_OBJECT
public:
    explicit stop(QWidget* parent = nullptr);
    QString message() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_text;
};

} // namespace shop
