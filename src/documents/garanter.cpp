/*
 * Builds the Arabic warranty certificate. The constructor reads the logo preference and fixes the
 * sale and expiry dates once. `_generatePdf` first checks the Arabic font and loads the badge,
 * then lays out one marginless page. That page holds a single row: a conditions box, the seller's
 * coupon, the same conditions box again and the buyer's coupon. The helpers in the anonymous
 * namespace turn the fixed `CouponTexts` and the per-sale `CouponValues` into those boxes, and all
 * four boxes share the one strip height.
 */
#include "documents/garanter.h"

#include "documents/elements.h"
#include "records/clock.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "widgets/fonts.h"

#include <QScreen>

namespace shop {

QDate warrantyExpiry(QDate sold)
{
    // addMonths keeps the day where the month has it and takes the month's last day where not.
    return sold.addMonths(6);
}

namespace {

using pdf::Align;
using pdf::Node;

// The height of all four boxes; `outlined` frames each of them at this height, and `conditionsBox`
// shrinks its text to fit inside it.
constexpr double stripHeight = 335;
// Together with the spaces in `_generatePdf`, the row adds up to 15+142+2+135+5+142+2+135+3 = 581
// points.
constexpr double conditionsWidth = 142;
constexpr double couponWidth = 135;
constexpr double boxRadius = 8;
constexpr double pictureRadius = 10;

// Printed in this order in each conditions box; the padding spaces inside the strings are part of
// the printed text.
const QString conditions[] = {
    QStringLiteral(
        "الضمان الخاص بك صالح فقط في ظل الاستخدام العادي لجهازك، جميع الأضرار الناتجة عن "
        "الأشخاص أو من الحالات التالية مستبعدة من الضمان المجاني ولكن يظل بامكانك إجراء "
        "الإصلاح على نفقتك الخاصة"),
    QStringLiteral(" 1- انتهاء فترة الضمان.                "),
    QStringLiteral("2- الأضرار الناتجة من العوامل الغير واقعية بنما في ذلك الأضرار الناجمة عن "
                   "الاستخدام في ظل  بيئة  تشغيل غير مناسبة"),
    QStringLiteral("3- المستخدم الذي يقوم بإصلاح الجهاز خارج مركز ضماننا."),
    QStringLiteral("4-  الأضرار الناتجة عن قوة قاهرة( الفيضانات الحرائق .....)"),
    QStringLiteral("5-  عدم قدرة المستخدم على تقديم شهادة الضمان 6"),
};

// The labels and fixed texts of one coupon; the two coupons space some labels differently.
struct CouponTexts {
    // Aggregate initialisation below fills these fields in declaration order, so the strings of
    // `sellerTexts` and `buyerTexts` must follow this order.
    QString model, serial, invoice, amount, saleDate, validity, name, address, phone, coupon;
    bool sellerSpaces; // the two small spaces only the seller's coupon has
};

const CouponTexts sellerTexts{
    QStringLiteral("المديل:  "),
    QStringLiteral("الرقم التسلسلي:............................... "),
    QStringLiteral(" ر. الفتورة: "),
    QStringLiteral(" المبلغ:  "),
    QStringLiteral(" تاريخ البيع:    "),
    QStringLiteral(" الصلاحية:   "),
    QStringLiteral(" الإسم : "),
    QStringLiteral(" العنوان:    "),
    QStringLiteral(" ر. الهاتف:"),
    QStringLiteral("قسيمة البائع"),
    true,
};

const CouponTexts buyerTexts{
    QStringLiteral("  المديل:  "),
    QStringLiteral(" الرقم التسلسلي:............................... "),
    QStringLiteral("  ر.الفتورة: "),
    QStringLiteral("   مبلغ :  "),
    QStringLiteral(" تاريخ البيع:   "),
    QStringLiteral("   الصلاحية:   "),
    QStringLiteral("  الإسم :   "),
    QStringLiteral("  العنوان:    "),
    QStringLiteral("  ر. الهاتف:"),
    QStringLiteral("قسيمة المشتري"),
    false,
};

// "Left-aligned" for a right-to-left text: Qt mirrors alignment for such a text, so its
// physical left is its End.
Node leftAligned(Node node)
{
    return node.aligned(node.text.isRightToLeft() ? Align::End : Align::Start);
}

// A text that takes the whole width of its place, so that its alignment is its own.
Node wholeWidth(Node node)
{
    return pdf::row({node.flexed(1)});
}

double lineHeight(const QString& text, double size)
{
    // Measured at a width of 1e6 so that the text never wraps; the result is the height of a
    // single line at that size.
    return pdf::measure(pdf::text(text, size), 1e6).height();
}

// A label and its value side by side: the label in the right `labelShare` of the width, the
// value centred in the rest and kept within the label's height.
Node labelled(const QString& label, const QString& value, double size, double labelShare)
{
    // The value is bounded to the label's line height, so a long value cannot make its row taller
    // than the label.
    const Node labelNode = leftAligned(pdf::text(label, size));
    const Node valueNode = pdf::text(value, size).within(lineHeight(label, size));
    // The value comes first and the label last, so the label stands at the right. With a
    // `labelShare` of one third, the label takes 1/3 of the width and the value 2/3; with 0.25 the
    // value gets 3/4.
    return pdf::row({valueNode.flexed(1 - labelShare), labelNode.flexed(labelShare)});
}

Node outlined(Node content, double width)
{
    Node box = pdf::frame(std::move(content), width, stripHeight);
    box.border = Qt::black;
    box.borderWidth = 1;
    box.radius = boxRadius;
    // The content starts at the top of the fixed-height box rather than being centred in it.
    box.vertical = Align::Start;
    return box;
}

// The six paragraphs at 12 points, or as much smaller as keeps them inside their box (the
// Arabic face's lines are tall: 10 points fit).
Node conditionsBox()
{
    Node paragraphs;
    // Tries 12, 11.5 and so on down to 6 points, 13 sizes in all, and keeps the first that fits.
    // If none fits, `paragraphs` still holds the 6-point build.
    for (double size = 12; size >= 6; size -= 0.5) {
        std::vector<Node> children;
        for (const QString& paragraph : conditions)
            children.push_back(wholeWidth(leftAligned(pdf::text(paragraph, size))));
        // Kept off the border on either side.
        paragraphs = pdf::column(std::move(children)).padded(3, 0, 3, 0);
        // Measured at the box width with the padding included, because that is the width the box
        // gives it.
        if (pdf::measure(paragraphs, conditionsWidth).height() <= stripHeight)
            break;
    }
    return outlined(paragraphs, conditionsWidth);
}

struct CouponValues {
    // The aggregate at `_generatePdf` relies on this field order: badge, logo, shop, product,
    // invoice, price, sale date, expiry, name, address, phone.
    QImage badge, logo;
    QString shop, product, invoice, price, saleDate, expiry, name, address, phone;
};

Node coupon(const CouponTexts& texts, const CouponValues& v)
{
    const double third = 1.0 / 3;
    // The coupon's name is drawn as light text on a black rounded frame and closes the column.
    Node couponName = pdf::frame(pdf::text(texts.coupon, 15).coloured(QColor(0xee, 0xee, 0xee)));
    couponName.fill = Qt::black;
    couponName.radius = boxRadius;

    // The badge is 40 points high and the logo 30, with 15 points between them. The shop name is
    // held to the height of one line of the dashes and the name at 13 points.
    std::vector<Node> rows{
        pdf::row({pdf::picture(v.badge, 40, pictureRadius), pdf::hspace(15),
                  pdf::picture(v.logo, 30, pictureRadius)}),
        pdf::text(QStringLiteral("---") + v.shop + QStringLiteral("---"), 13)
            .within(lineHeight(QStringLiteral("---") + v.shop, 13)),
    };
    // Only the seller's coupon gets this 3-point space and the 1-point one further down, so the
    // two coupons' rows do not line up exactly.
    if (texts.sellerSpaces)
        rows.push_back(pdf::space(3));
    rows.insert(rows.end(),
                {
                    pdf::text(QStringLiteral(" شهادة ضمان                  "), 15),
                    pdf::space(1),
                    pdf::text(QStringLiteral(" المنتوج                                 "), 13),
                    labelled(texts.model, v.product, 9, 0.25),
                    leftAligned(pdf::text(texts.serial, 10)).within(lineHeight(texts.serial, 10)),
                    labelled(texts.invoice, QStringLiteral(" ") + v.invoice, 10, third),
                    labelled(texts.amount, QStringLiteral(" دج ") + v.price, 10, third),
                    labelled(texts.saleDate, v.saleDate, 10, third),
                    labelled(texts.validity, v.expiry, 10, third),
                });
    if (texts.sellerSpaces)
        rows.push_back(pdf::space(1));
    rows.insert(rows.end(),
                {
                    pdf::text(QStringLiteral(" المشتري                                 "), 13),
                    labelled(texts.name, v.name, 10, third),
                    labelled(texts.address, v.address, 10, third),
                    labelled(texts.phone, v.phone, 10, third),
                    pdf::space(15),
                    couponName,
                });
    // Each coupon is framed at `couponWidth` by `stripHeight`, the same height as the conditions
    // boxes.
    return outlined(pdf::column(std::move(rows)), couponWidth);
}

} // namespace

garanter::garanter(const QString& nomarticle, const QString& nomboutique, const QString& prixvente,
                   const QString& numfacture, const QString& nomclient,
                   const QString& adrasseclient, const QString& telclient, QWidget* parent)
    : DocumentScreen(ticketPreviewSettings(), parent), nomarticle(nomarticle),
      nomboutique(nomboutique), prixvente(prixvente), numfacture(numfacture), nomclient(nomclient),
      adrasseclient(adrasseclient), telclient(telclient)
{
    // A missing logo key gives an empty path, which is passed on to `docs::shopLogo` when the page
    // is built.
    m_logo = PreferenceStore::instance().text(QLatin1String(keys::logo)).value_or(QString());
    // Both date strings are fixed here, once, before any build.
    getdate();
}

QSize garanter::sizeHint() const
{
    // The size is 80% of the available area of the screen the widget is on.
    return screen()->availableSize() * 0.8;
}

void garanter::getdate()
{
    const QDate today = Clock::today();
    m_saleDate = docs::dateText(today.startOfDay(), QLatin1Char('/'));
    // Both dates come from the same `today`, so the expiry is always six months after the printed
    // sale date.
    m_dategarantie = docs::dateText(warrantyExpiry(today).startOfDay(), QLatin1Char('/'));
}

Result<pdf::Document> garanter::_generatePdf(const QPageLayout&) const
{
    // Checked before any layout, because every fixed text depends on the Arabic face; without it
    // the build fails with no document.
    if (!registerFonts().contains(QLatin1String(arabicFamily)))
        return Failure{QStringLiteral("cannot load the Arabic font")};
    // The badge is loaded at each build, and a load failure ends the build with its own error.
    const Result<QImage> badge = pdf::loadPicture(QString::fromLatin1(badgePath));
    if (!badge)
        return Failure{badge.error()};
    const QImage logo = docs::shopLogo(m_logo);

    // The screen's fields are placed in `CouponValues` order; the same values fill both coupons.
    const CouponValues values{*badge,     logo,          nomboutique, nomarticle,
                              numfacture, prixvente,     m_saleDate,  m_dategarantie,
                              nomclient,  adrasseclient, telclient};
    // Built once; the same node is placed twice in the row.
    const Node conditionsNode = conditionsBox();
    pdf::Page page;
    // With no margins, the 16-point space and the 15-point leading space are the only offsets from
    // the page edge.
    page.margins = QMarginsF();
    page.content = pdf::column(
        {
            pdf::space(16),
            pdf::row({pdf::hspace(15), conditionsNode, pdf::hspace(2), coupon(sellerTexts, values),
                      pdf::hspace(5), conditionsNode, pdf::hspace(2), coupon(buyerTexts, values),
                      pdf::hspace(3)}),
        },
        Align::Start);
    pdf::Document document;
    document.version = QPagedPaintDevice::PdfVersion_1_4;
    document.pages.push_back(std::move(page));
    return document;
}

} // namespace shop
