#pragma once

#include <QString>
#include <QWidget>

class QToolButton;

namespace shop {

class Backdrop;

// The tile menu: eight picture tiles over the animated background. It is the only road to
// the archive hub and the users menu, both for administrators only: for anyone else those two
// tiles open the sales counter. Every tile pushes its screen over the menu, which stays below.
class enter2 : public QWidget
{
    Q_OBJECT
public:
    explicit enter2(QWidget* parent = nullptr);

    // The tile whose label is `label` ("historique", "La caisse" ...), or nullptr.
    QToolButton* tile(const QString& label) const;
    Backdrop* backdrop() const { return m_backdrop; }

private:
    void getboutique();
    void getmotdepass();
    // What a tile opens; the gate is tested here, at each press, on the flag read at opening.
    void open(const QString& screen, bool gated);

    QString m_boutique;
    QString m_motdepass;
    Backdrop* m_backdrop = nullptr;
};

} // namespace shop
