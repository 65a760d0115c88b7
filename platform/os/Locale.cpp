/*
 * Formats and parses numbers with a decimal point whatever locale the process has adopted.
 * Formatting switches the calling thread alone to one shared "C" locale object and restores the
 * former locale on leaving the scope; parsing hands that object straight to strtod_l and switches
 * nothing.
 */
#include "platform/os/Locale.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace plat {
namespace {

locale_t CLocale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// Switches the calling thread to the "C" locale for the lifetime of the object.
class CLocaleScope {
public:
    CLocaleScope() : m_previous(uselocale(CLocale())) {}
    ~CLocaleScope() { uselocale(m_previous); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_previous;
};

}  // namespace

std::string VFormatC(const char* fmt, va_list args) {
    CLocaleScope scope;
    va_list copy;
    // The first vsnprintf consumes the copy, so args is still unread when a result of 256
    // characters or more needs the second pass.
    va_copy(copy, args);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0)
        return std::string();
    if (static_cast<size_t>(n) < sizeof small)
        return std::string(small, static_cast<size_t>(n));
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), fmt, args);
    return std::string(big.data(), static_cast<size_t>(n));
}

std::string FormatC(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string s = VFormatC(fmt, args);
    va_end(args);
    return s;
}

double StrToDoubleC(const char* text, char** end) {
    return strtod_l(text, end, CLocale());
}

}  // namespace plat
