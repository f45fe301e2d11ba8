#pragma once

#include "records/serverrow.h"

#include <QList>
#include <QString>

class QObject;

namespace shop {

// A counter's plain load: the rows of `script` replace `*list`, a list of `owner`; a load that
// fails says so on the console and leaves the list as it was.
void loadRows(const QString& script, QObject* owner, QList<ServerRow>* list);

} // namespace shop
