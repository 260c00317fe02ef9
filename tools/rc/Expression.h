// SPDX-License-Identifier: MIT
// Numbers and '|' expressions, shared by #define values and the resource statements.
#pragma once

#include <cstdint>

#include "Lexer.h"
#include "Symbols.h"

namespace rc {

class TokenStream {
public:
    virtual ~TokenStream() = default;
    virtual const Token& peek() = 0;
    virtual Token next() = 0;
};

// The value of a number token: decimal or 0x hex, with an optional U/L suffix, at most 32 bits.
int64_t parse_number(const Token& token);

// term ('|' term)*, where a term is an optional '-' before a number or a defined name. The '|'
// works on 32-bit patterns, so -1 | 0 is 0xFFFFFFFF; fitting the value to its field is the
// caller's business.
int64_t evaluate(TokenStream& tokens, const Symbols& symbols);

}  // namespace rc
