#pragma once

#include <QWidget>

class QRadioButton;

namespace shop {

// The language choice: two radio buttons, none marked when it opens, storing `langage`.
class rd : public QWidget
{
    Q_OBJECT
public:
    explicit rd(QWidget* parent = nullptr);

    QRadioButton* arabic() const { return m_arabic; }
    QRadioButton* french() const { return m_french; }

    static void getlangage(const QString& value);

private:
    QRadioButton* m_arabic;
    QRadioButton* m_french;
};

} // namespace shop
