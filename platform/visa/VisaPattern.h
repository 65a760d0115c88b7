#pragma once
// Find expressions in VISA's pattern syntax, matched against whole resource names without
// regard to case:
//     ?        any one character
//     *  +     zero or more / one or more of the preceding character or group
//     [list]   one character of the list (ranges a-z allowed); [^list] one not in it
//     (exp)    grouping;  exp|exp  either
//     \c       the character c itself
// The attribute form "expr{VI_ATTR_...==value}" is not supported: Compile refuses it.
#include <memory>
#include <regex>
#include <string>

#include "platform/visa/Visa.h"

namespace plat {

class VisaPattern {
public:
    // VI_SUCCESS, or VI_ERROR_INV_EXPR for an empty, malformed or attribute expression.
    [[nodiscard]] ViStatus Compile(const std::string& expression);
    bool Matches(const std::string& name) const;

private:
    std::unique_ptr<std::regex> m_regex;
};

}  // namespace plat
