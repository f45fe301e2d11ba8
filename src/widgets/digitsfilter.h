#pragma once

#include <QValidator>

class QLineEdit;

namespace shop {

// Keeps only the decimal digits 0 to 9 of what is typed or pasted into a field, in their
// order: "06 61-ab 23" becomes "066123". Unlike a validator that refuses the whole edit, a
// mixed paste still brings its digits.
class DigitsFilter : public QValidator
{
    Q_OBJECT
public:
    using QValidator::QValidator;

    // Drops every other character; the cursor keeps its place among the digits.
    State validate(QString& input, int& position) const override;

    // Sets a filter of its own on the field.
    static void attach(QLineEdit* field);
};

} // namespace shop
