#pragma once

#include <QDialog>
#include <QWidget>

class QVariantAnimation;

namespace shop {

// "Succès" filling with black liquid: the level rises from empty to full over six seconds
// while a wave crosses the box every two seconds; the wave stops when the text is full.
class LiquidText : public QWidget
{
    Q_OBJECT
public:
    explicit LiquidText(const QString& text, QWidget* parent = nullptr);

    double level() const { return m_level; }
    bool waving() const;
    QSize sizeHint() const override { return {400, 300}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    double m_level = 0.0;
    double m_phase = 0.0;
    QVariantAnimation* m_fill = nullptr;
    QVariantAnimation* m_wave = nullptr;
};

// The dialog shown after the last file of an export or an import is copied, with `note` under
// it when given (where a replaced database is kept).
class SuccessDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SuccessDialog(QWidget* parent = nullptr, const QString& note = {});
};

} // namespace shop
