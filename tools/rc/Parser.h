// SPDX-License-Identifier: MIT
// Reads resource statements from the preprocessed token stream into a ResourceScript.
#pragma once

#include <string>

#include "Preprocessor.h"
#include "ResourceScript.h"

namespace rc {

class Parser {
public:
    explicit Parser(Preprocessor& tokens) : m_tokens(tokens) {}

    // Throws ScriptError at the first fault; the script is all or nothing.
    ResourceScript parse();

private:
    void parse_resource();
    void parse_file_data(Resource& res, const char* what);
    void parse_menu(Resource& res);
    void parse_menu_item(Resource& res);
    void parse_dialog(Resource& res);
    void parse_control(Dialog& dialog);
    Token open_block(const char* what);
    bool at_block_end(const Token& opener);

    void skip_memory_options();
    Token expect(TokenKind kind, const char* what);
    void expect_comma();
    bool accept_comma();
    int64_t expression();
    uint16_t u16_id(const char* what);
    int16_t i16_id(const char* what);
    int16_t coordinate(const char* what);
    uint32_t style();
    std::string text_or_name(const char* what);

    Preprocessor& m_tokens;
    ResourceScript m_script;
};

}  // namespace rc
