#include "records/salemoney.h"

#include "records/numbers.h"

namespace shop::sale {

LineKind lineKind(const ServerRow& line, double retour)
{
    if (!(retour > 0))
        return LineKind::Sale;
    // A return line carries the barcode where a sale carries its bon number, and the "(R)"
    // mark on the name; a sold line has a drawn bon number.
    const std::optional<QString> name = line.text(u"nomproduit");
    const std::optional<QString> bon = line.text(u"numbon");
    const std::optional<QString> codebar = line.text(u"codebar");
    const bool returnLine = name && name->endsWith(u"(R)") && bon && codebar && *bon == *codebar;
    return returnLine ? LineKind::ReturnLine : LineKind::Returned;
}

LineReturn lineReturn(const ServerRow& line, double retour, double qt)
{
    const LineKind kind = lineKind(line, retour);
    return {kind, kind == LineKind::Returned ? retour * qt : 0.0};
}

Result<LineReturn> lineReturn(const ServerRow& line)
{
    if (!line.contains(u"retour"))
        return LineReturn{}; // older lines carry no return at all
    const Result<double> retour = parseReal(line.value(u"retour"));
    if (!retour)
        return Failure{retour.error()};
    if (lineKind(line, *retour) != LineKind::Returned)
        return LineReturn{lineKind(line, *retour), 0.0};
    const Result<double> qt = parseReal(line.value(u"qt"));
    if (!qt)
        return Failure{qt.error()};
    return lineReturn(line, *retour, *qt);
}

} // namespace shop::sale
