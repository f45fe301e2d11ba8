#pragma once

#include "platform/pdfdocument.h"
#include "records/result.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>

// The pieces that recur on the printed documents.
namespace shop::docs {

// Roll paper: 210 points wide, as tall as its content, no margins.
inline constexpr double rollWidth = 210;
pdf::Page rollPage(pdf::Node content);

// The shop's contact card as its QR codes carry it. The sale ticket screen marks the phone
// as a work number; every other document as a mobile one.
enum class VCardPhone { Cell, Work };
QString shopVCard(const QString& name, const QString& phone, const QString& link,
                  VCardPhone type = VCardPhone::Cell);

// The shop's logo for a document. A shop may have registered without one: an unset path gives
// an empty picture, and so does a file that cannot be read (with a console line), so that the
// document is built with the logo's place left empty and still prints.
QImage shopLogo(const QString& logoPath);

// The logo read from `logoPath` in a box 60 points high, corners rounded with a radius of
// 20, then "---" + name + "---" at 13 points. Without a readable logo the box stays empty.
Result<std::vector<pdf::Node>> shopHeader(const QString& logoPath, const QString& shopName);

// 22 hyphens.
pdf::Node ruleLine(double size = 20);

// A row of cells sharing the width by their flex factors, each text centred at `size`.
struct Cell {
    QString text;
    double flex = 1;
};
pdf::Node cellRow(const QList<Cell>& cells, double size);

// An amount printed as a real: 250 -> "250.0", 12.5 -> "12.5".
QString amount(double value);

// year, month, day, hour and minute without leading zeros: "2024" + sep + "5" + sep + "7".
QString dateText(const QDateTime& when, QChar separator);
// "( 9:5)" for 09:05.
QString timeText(const QDateTime& when);

// A whole number read from a line's text, failing with the text that did not parse.
Result<qint64> wholeFrom(const QString& text);

} // namespace shop::docs
