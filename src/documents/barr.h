#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

namespace shop {

// The manual label screen: a barcode, a name and a price typed by hand, and "ajouter" to
// show their label sheet in a dialog. In French only.
class barr : public QWidget
{
    Q_OBJECT
public:
    explicit barr(QWidget* parent = nullptr);

    QLineEdit* codebar() const { return m_codebar; }
    QLineEdit* nom() const { return m_nom; }
    QLineEdit* prix() const { return m_prix; }
    QPushButton* ajouter() const { return m_ajouter; }
    // The label dialog while it is open.
    QDialog* dialog() const { return m_dialog; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showLabels();

    std::function<void()> m_resize;
    QLineEdit* m_codebar;
    QLineEdit* m_nom;
    QLineEdit* m_prix;
    QPushButton* m_ajouter;
    QPointer<QDialog> m_dialog;
};

} // namespace shop
