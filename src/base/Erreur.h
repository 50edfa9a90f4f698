// The program's own error: its message is shown as it stands in the standard error box.
#pragma once

#include <stdexcept>
#include <string>

namespace zelvane {

// what() is UTF-8 text, in French, meant for the user.
class Erreur : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace zelvane
