#pragma once

#include "records/serverrow.h"

#include <QList>
#include <QString>

// The recall of a bon: the sale lines and the credit rows that share its number.
namespace shop::recall {

struct Bon {
    QList<ServerRow> lines; // the bon's lines, in list order
    double total = 0.0;     // the sum of `prixt` × `qt` over them
    QString error;          // a line without `prixt` or `qt` ended the gathering there
};

// The lines of `sales` whose `numbon` is `numbon`; a line whose amounts are not numbers is
// left out.
Bon gather(const QList<ServerRow>& sales, const QString& numbon);

// What is still owed on the bon: the sum of `prixt` − `cridii` over the credit rows of that
// `numbon`; a row whose amounts are not numbers adds nothing.
double owed(const QList<ServerRow>& creditRows, const QString& numbon);

} // namespace shop::recall
