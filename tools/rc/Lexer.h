// SPDX-License-Identifier: MIT
// Splits the text of one script or header file into tokens, dropping comments.
#pragma once

#include <string>
#include <string_view>

#include "ResourceScript.h"

namespace rc {

enum class TokenKind { Identifier, Number, String, Punct, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;  // for a string, its value with the escapes resolved
    SourceLocation where;
    bool first_on_line = false;  // a '#' starts a directive only here

    bool is(TokenKind k, std::string_view t) const { return kind == k && text == t; }
    bool is_punct(std::string_view t) const { return is(TokenKind::Punct, t); }
    bool is_word(std::string_view t) const { return is(TokenKind::Identifier, t); }
};

// How a token reads in a message: 'name', string "text" or end of file.
std::string describe(const Token& token);

// Whether the file is a resource script or a C header. A header may hold any C, so the lexer
// lets every character through as punctuation there instead of rejecting it.
enum class FileKind { Script, Header };

class Lexer {
public:
    Lexer(std::string text, std::string file_name, FileKind kind);

    const Token& peek() const { return m_next; }
    Token next();

private:
    Token scan();
    void skip_space_and_comments();
    Token scan_string(SourceLocation where);
    void skip_char_literal();

    std::string m_text;
    std::string m_file;
    FileKind m_kind;
    size_t m_pos = 0;
    int m_line = 1;
    int m_last_line = 1;
    bool m_at_line_start = true;
    Token m_next;
};

}  // namespace rc
