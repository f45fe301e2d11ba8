#pragma once

#include <QString>

namespace shop {

// The software vendor's contact card carried by the clothing sale ticket's QR code. Its
// values are outside settings: settings.ini [vendor] card_name, card_mobile, card_email,
// card_street, card_locality, card_region, card_postcode, card_country and card_url, each
// overridden by SHOP_VENDOR_CARD_NAME, SHOP_VENDOR_CARD_MOBILE, ... when set.
QString vendorVCard();

} // namespace shop
