// SPDX-License-Identifier: MIT
// Number parsing and expression evaluation.
#include "Expression.h"

#include <cctype>
#include <cstring>

#include "Diagnostic.h"

namespace rc {

namespace {

int digit_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // 99 is above either base, so the caller's single d >= base test rejects both non-digits and
    // hex letters in a decimal number.
    return 99;
}

// Reads one operand and consumes just its tokens. A minus recurses, so it binds tighter than "|"
// and may repeat: "- - 5" gives 5.
int64_t evaluate_term(TokenStream& tokens, const Symbols& symbols) {
    Token t = tokens.next();
    if (t.is_punct("-"))
        return -evaluate_term(tokens, symbols);
    if (t.kind == TokenKind::Number)
        return parse_number(t);
    if (t.kind == TokenKind::Identifier) {
        if (auto v = symbols.lookup(t.text))
            return *v;
        if (auto skipped = symbols.skipped(t.text))
            throw ScriptError(t.where, "'" + t.text +
                                           "' is not an integer constant (its #define at " +
                                           skipped->file + ":" + std::to_string(skipped->line) +
                                           " has no integer value)");
        throw ScriptError(t.where, "undefined name '" + t.text + "'");
    }
    throw ScriptError(t.where, "expected a number or a name, found " + describe(t));
}

}  // namespace

int64_t parse_number(const Token& token) {
    const std::string& s = token.text;
    size_t end = s.size();
    // Up to three suffix letters, as in 0x80000000L or 10UL.
    while (end > 0 && s.size() - end < 3 && std::strchr("uUlL", s[end - 1]) != nullptr)
        --end;

    int base = 10;
    size_t pos = 0;
    // Requiring end > 2 means at least one character must follow the prefix; a bare "0x" is read
    // as decimal and fails on the x. A leading zero alone does not select octal: "010" is 10.
    if (end > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        pos = 2;
    }
    // Nothing is left when the token was all suffix, such as "UL".
    if (pos >= end)
        throw ScriptError(token.where, "bad number '" + s + "'");

    uint64_t value = 0;
    for (; pos < end; ++pos) {
        int d = digit_value(s[pos]);
        if (d >= base)
            throw ScriptError(token.where, "bad number '" + s + "'");
        value = value * base + d;
        // Checking after every digit keeps value within 32 bits before the next multiplication, so
        // the 64-bit arithmetic cannot wrap however long the number is.
        if (value > 0xFFFFFFFFu)
            throw ScriptError(token.where, "number '" + s + "' does not fit in 32 bits");
    }
    return static_cast<int64_t>(value);
}

int64_t evaluate(TokenStream& tokens, const Symbols& symbols) {
    int64_t value = evaluate_term(tokens, symbols);
    while (tokens.peek().is_punct("|")) {
        tokens.next();
        int64_t rhs = evaluate_term(tokens, symbols);
        // Both sides are cut to 32 bits, so a combined result is never negative: "-1 | 0" gives
        // 4294967295, whereas "-1" alone stays -1.
        value = static_cast<uint32_t>(value) | static_cast<uint32_t>(rhs);
    }
    return value;
}

}  // namespace rc
