// Reading whole numbers typed by the user or stored in the configuration file.
// One routine for the whole program, so a number reads the same everywhere.
#pragma once

#include <QStringView>
#include <optional>

namespace zelvane {

// Optional leading blanks (spaces or tabs), an optional sign, then either decimal digits or
// "$" followed by hexadecimal digits, and nothing after them. Decimal text must lie within
// the 32-bit signed range. Hexadecimal text is a 32-bit pattern (up to FFFFFFFF, so "$FFFFFFFF"
// is -1), negated when a "-" precedes it. Anything else gives no value.
std::optional<int> ConvertirEntier(QStringView texte);

// The configuration file's form: the same, plus "0x" or "0X" followed by hexadecimal digits,
// recognised only when the whole text is longer than 2 characters and begins with that prefix
// (read as "$" followed by the rest).
std::optional<int> ConvertirEntierIni(QStringView texte);

} // namespace zelvane
