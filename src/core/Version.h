// The program's version, as the window caption shows it.
#pragma once

namespace zelvane {
inline constexpr const char* kVersion = "1.00";
}
