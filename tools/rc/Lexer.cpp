// SPDX-License-Identifier: MIT
// Tokenizer for resource scripts and the C headers they include.
#include "Lexer.h"

#include <cctype>
#include <cstdio>

#include "Diagnostic.h"

namespace rc {

namespace {

// Turns the text of one file into tokens, keeping one token scanned ahead: peeking shows it, and
// next() hands it over before scanning another. A scan skips spaces and comments, then picks the
// kind of token from its first character and cuts the text out of the buffer. The position, the
// line counter and the line-start flag are shared by the helpers, so these must run in source
// order. Malformed text throws a ScriptError when it is scanned, which is one token before the
// caller would take it.
bool is_ident_start(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool is_ident_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Visible ASCII is quoted as itself. Control and non-ASCII bytes could not be read in a message,
// so byte 0xE9 is shown as: character 0xE9.
std::string describe_char(char c) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x21 && u < 0x7f)
        return std::string("'") + c + "'";
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%02X", u);
    return std::string("character ") + buf;
}

}  // namespace

std::string describe(const Token& token) {
    switch (token.kind) {
        case TokenKind::End:
            return "end of file";
        case TokenKind::String:
            return "string \"" + token.text + "\"";
        default:
            return "'" + token.text + "'";
    }
}

Lexer::Lexer(std::string text, std::string file_name, FileKind kind)
    : m_text(std::move(text)), m_file(std::move(file_name)), m_kind(kind) {
    m_next = scan();
}

Token Lexer::next() {
    Token t = std::move(m_next);
    // End is put back once taken, so a caller may go on calling next() at the end of the file and
    // gets End each time.
    if (t.kind != TokenKind::End)
        m_next = scan();
    else
        m_next = t;
    return t;
}

// Only a newline outside a block comment sets the line-start flag. As in C, a block comment counts
// as a space, so a directive goes on after a comment that spans lines.
void Lexer::skip_space_and_comments() {
    while (m_pos < m_text.size()) {
        char c = m_text[m_pos];
        if (c == '\n') {
            ++m_line;
            ++m_pos;
            m_at_line_start = true;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++m_pos;
        } else if (c == '/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '/') {
            // Stops on the newline, not past it, so that the outer loop counts the line and sets
            // the flag.
            while (m_pos < m_text.size() && m_text[m_pos] != '\n')
                ++m_pos;
        } else if (c == '/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '*') {
            // Kept because m_line moves on inside the comment, while the error has to point at its
            // opening.
            int start_line = m_line;
            m_pos += 2;
            for (;;) {
                if (m_pos + 1 >= m_text.size())
                    throw ScriptError({m_file, start_line}, "unterminated comment: no closing */");
                if (m_text[m_pos] == '*' && m_text[m_pos + 1] == '/') {
                    m_pos += 2;
                    break;
                }
                if (m_text[m_pos] == '\n')
                    ++m_line;
                ++m_pos;
            }
        } else {
            return;
        }
    }
}

Token Lexer::scan() {
    skip_space_and_comments();

    Token t;
    t.where = {m_file, m_line};
    t.first_on_line = m_at_line_start;
    m_at_line_start = false;
    if (m_pos >= m_text.size()) {
        // "Found end of file" belongs to the line where the text stopped, not the empty lines
        // after it.
        t.where.line = m_last_line;
        return t;
    }

    char c = m_text[m_pos];
    if (c == '"')
        return scan_string(t.where);

    size_t start = m_pos;
    if (is_ident_start(c)) {
        while (m_pos < m_text.size() && is_ident_char(m_text[m_pos]))
            ++m_pos;
        t.kind = TokenKind::Identifier;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
        // Take the whole run of letters and digits so that "12abc" is one bad number rather
        // than a number followed by a name.
        while (m_pos < m_text.size() && is_ident_char(m_text[m_pos]))
            ++m_pos;
        t.kind = TokenKind::Number;
    } else if (m_kind == FileKind::Header && c == '\'') {
        // Taken as one unit so that a double quote inside the literal does not start a string.
        skip_char_literal();
        t.kind = TokenKind::Punct;
    } else {
        static constexpr std::string_view kScriptPunct = ",|{}#-";
        if (m_kind == FileKind::Script && kScriptPunct.find(c) == std::string_view::npos)
            throw ScriptError(t.where, "unexpected " + describe_char(c));
        ++m_pos;
        t.kind = TokenKind::Punct;
    }
    t.text = m_text.substr(start, m_pos - start);
    m_last_line = t.where.line;
    return t;
}

// Expects m_pos on the opening quote. The value is built character by character because it can be
// shorter than its source: "a""b" gives a"b.
Token Lexer::scan_string(SourceLocation where) {
    Token t;
    t.kind = TokenKind::String;
    t.where = where;
    t.first_on_line = false;
    m_last_line = where.line;
    ++m_pos;  // the opening quote
    for (;;) {
        if (m_pos >= m_text.size() || m_text[m_pos] == '\n')
            throw ScriptError(where, "unterminated string: no closing quote on this line");
        char c = m_text[m_pos++];
        if (c == '"') {
            // A doubled quote is the script's own way of writing a quote inside a string.
            if (m_pos < m_text.size() && m_text[m_pos] == '"') {
                t.text += '"';
                ++m_pos;
                continue;
            }
            return t;
        }
        if (c == '\\' && m_pos < m_text.size()) {
            char e = m_text[m_pos];
            switch (e) {
                case '"':
                case '\\':
                    t.text += e;
                    ++m_pos;
                    continue;
                case 'n':
                    t.text += '\n';
                    ++m_pos;
                    continue;
                case 't':
                    t.text += '\t';
                    ++m_pos;
                    continue;
                default:
                    // Anything else keeps its backslash, so a path like "c:\dir" survives.
                    break;
            }
        }
        t.text += c;
    }
}

// Starts on the opening quote and steps over an escaped character, so '\'' ends at its third
// quote. With no closing quote it stops before the newline, so a stray apostrophe in a header
// costs only the rest of its line.
void Lexer::skip_char_literal() {
    ++m_pos;
    while (m_pos < m_text.size() && m_text[m_pos] != '\n') {
        char c = m_text[m_pos++];
        if (c == '\\' && m_pos < m_text.size() && m_text[m_pos] != '\n')
            ++m_pos;
        else if (c == '\'')
            return;
    }
}

}  // namespace rc
