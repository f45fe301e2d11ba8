#pragma once

#include "records/serverrow.h"

#include <QString>
#include <QTemporaryDir>

// Small fixtures shared by the document tests.
namespace shop::testing {

// A logo picture file in a temporary folder. A transparent logo leaves a code under it
// readable.
QString writeLogo(const QTemporaryDir& dir, bool transparent = false);

// A cart or sale line.
ServerRow line(const QString& name, const QString& price, const QString& quantity,
               const QString& size = {}, const QString& credit = QStringLiteral("0"));

// The text of a document with runs of spaces made single, so cells read "a b c".
QString squeezed(const QString& text);

} // namespace shop::testing
