/*
 * Strips everything but the digits 0 to 9 from the field's text in place, and moves the cursor
 * back one place for each character dropped before it.
 */
#include "widgets/digitsfilter.h"

#include <QLineEdit>

namespace shop {

QValidator::State DigitsFilter::validate(QString& input, int& position) const
{
    qsizetype kept = 0;
    int cursor = position;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const char16_t c = input.at(i).unicode();
        if (c >= u'0' && c <= u'9')
            input[kept++] = input.at(i);
        else if (i < position)
            --cursor;
    }
    input.truncate(kept);
    position = cursor;
    // Never Invalid or Intermediate, so no edit is refused; it is only stripped.
    return Acceptable;
}

void DigitsFilter::attach(QLineEdit* field)
{
    field->setValidator(new DigitsFilter(field));
}

} // namespace shop
