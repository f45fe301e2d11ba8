#include "platform/barcode.h"

#include <zint.h>

#include <memory>

namespace shop::barcode {
namespace {

struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

Result<Shape> encode(Symbol symbol, const QByteArray& data, bool square)
{
    if (!symbol)
        return Failure{QStringLiteral("barcode: out of memory")};
    symbol->show_hrt = 0; // the text under a Code 128 is set by the document, not by zint
    int error = ZBarcode_Encode(
        symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
    if (error < ZINT_ERROR)
        error = ZBarcode_Buffer_Vector(symbol.get(), 0);
    if (error >= ZINT_ERROR)
        return Failure{QStringLiteral("barcode: ") + QString::fromLatin1(symbol->errtxt)};

    Shape shape;
    shape.square = square;
    shape.width = symbol->vector->width;
    shape.height = symbol->vector->height;
    for (auto* rect = symbol->vector->rectangles; rect; rect = rect->next)
        shape.bars.append(QRectF(rect->x, rect->y, rect->width, rect->height));
    return shape;
}

} // namespace

Result<Shape> code128(const QString& text)
{
    Symbol symbol(ZBarcode_Create());
    if (symbol) {
        symbol->symbology = BARCODE_CODE128;
        symbol->input_mode = UNICODE_MODE; // zint turns UTF-8 into Latin-1 or refuses it
    }
    return encode(std::move(symbol), text.toUtf8(), false);
}

Result<Shape> qrCode(const QString& text)
{
    Symbol symbol(ZBarcode_Create());
    if (symbol) {
        symbol->symbology = BARCODE_QRCODE;
        symbol->input_mode = DATA_MODE; // the UTF-8 bytes as they are, no conversion
        symbol->option_1 = 1;           // error correction level L
    }
    return encode(std::move(symbol), text.toUtf8(), true);
}

} // namespace shop::barcode
