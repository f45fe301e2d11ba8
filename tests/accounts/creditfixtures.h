#pragma once

#include "records/serverrow.h"

#include <QJsonObject>
#include <QString>

namespace shop::testing {

// A credit row as crid1.php answers it: one "Tapis <id>" sold on 2026-12-01 at a purchase
// cost of 600 and a profit of 300, with no payment date yet.
QJsonObject creditJson(const QString& id, const QString& telephone, const QString& prixt,
                       const QString& cridii, const QString& nom = {});

// An answer's object as the program holds it.
ServerRow toRow(const QJsonObject& object);

// creditJson as the program holds it.
ServerRow creditRow(const QString& id, const QString& telephone, const QString& prixt,
                    const QString& cridii, const QString& nom = {});

} // namespace shop::testing
