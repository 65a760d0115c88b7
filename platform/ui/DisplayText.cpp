/*
 * Copies a control's text in one pass, resolving ampersand markers: "&File && Co" is shown as
 * "File & Co".
 */
#include "platform/ui/DisplayText.h"

#include <string>

namespace plat {

CString DisplayTextOf(const CString& text) {
    std::string out;
    const std::string& s = text.str();
    for (size_t i = 0; i < s.size(); ++i) {
        // An "&" at the very end has nothing to mark, so it stays.
        if (s[i] == '&' && i + 1 < s.size()) {
            ++i;
            if (s[i] == '&') {
                out += '&';
                continue;
            }
        }
        out += s[i];
    }
    return CString(out);
}

}  // namespace plat
