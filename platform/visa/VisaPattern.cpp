/*
 * Translates a VISA find expression into an ECMAScript regular expression and matches whole names
 * with it. Compile walks the expression once, escaping whatever is not an operator, and hands
 * character lists to TranslateList. Matches needs a successful Compile first and answers false
 * without one.
 */
#include "platform/visa/VisaPattern.h"

#include <cstring>

namespace plat {
namespace {

// The null check matters because strchr also finds the terminating null of its list.
void AppendLiteral(std::string& out, char c) {
    if (c != '\0' && std::strchr(".^$|()[]{}*+?\\", c))
        out += '\\';
    out += c;
}

void AppendListLiteral(std::string& out, char c) {
    if (c != '\0' && std::strchr("\\]^-[", c))
        out += '\\';
    out += c;
}

// Copies a character list "[...]" starting at `i` (on the '['); false when it never closes.
bool TranslateList(const std::string& expression, size_t& i, std::string& out) {
    // On success `i` is left on the closing ']', which the caller writes; the caller's loop then
    // steps past it.
    out += '[';
    ++i;
    if (i < expression.size() && expression[i] == '^') {
        out += '^';
        ++i;
    }
    // A ']' in first place is a literal, so "[]a]" lists ']' and 'a', while "[]" never closes.
    bool first = true;
    for (; i < expression.size(); ++i) {
        char c = expression[i];
        if (c == ']' && !first)
            return true;
        if (c == '\\' && i + 1 < expression.size()) {
            AppendListLiteral(out, expression[++i]);
        } else if (c == '-' && !first && i + 1 < expression.size() && expression[i + 1] != ']') {
            // A '-' makes a range only between two members; first or last in the list, it is
            // escaped as a literal.
            out += '-';
        } else {
            AppendListLiteral(out, c);
        }
        first = false;
    }
    return false;
}

}  // namespace

ViStatus VisaPattern::Compile(const std::string& expression) {
    // Dropping the old pattern first means a refused expression matches nothing instead of what
    // was compiled before.
    m_regex.reset();
    if (expression.empty() || expression.find('{') != std::string::npos)
        return VI_ERROR_INV_EXPR;
    std::string translated;
    for (size_t i = 0; i < expression.size(); ++i) {
        char c = expression[i];
        switch (c) {
        // "VXI?*INSTR" becomes "VXI.*INSTR", which matches "vxi0::3::instr".
        case '?':
            translated += '.';
            break;
        case '*':
        case '+':
        case '|':
        case '(':
        case ')':
            translated += c;
            break;
        case '\\':
            if (i + 1 >= expression.size())
                return VI_ERROR_INV_EXPR;
            AppendLiteral(translated, expression[++i]);
            break;
        case '[':
            if (!TranslateList(expression, i, translated))
                return VI_ERROR_INV_EXPR;
            translated += ']';
            break;
        default:
            AppendLiteral(translated, c);
            break;
        }
    }
    // Unbalanced groups pass through the translation unnoticed and are caught here.
    try {
        m_regex = std::make_unique<std::regex>(translated, std::regex::ECMAScript | std::regex::icase |
                                                               std::regex::optimize);
    } catch (const std::regex_error&) {
        return VI_ERROR_INV_EXPR;
    }
    return VI_SUCCESS;
}

bool VisaPattern::Matches(const std::string& name) const {
    return m_regex && std::regex_match(name, *m_regex);
}

}  // namespace plat
