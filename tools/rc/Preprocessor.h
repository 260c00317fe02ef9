// SPDX-License-Identifier: MIT
// Feeds the parser one token stream from a script and everything it #includes.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Expression.h"
#include "Lexer.h"
#include "Symbols.h"

namespace rc {

// Handles the directives as the parser reaches them, so a #define is known from its line on.
// From a header (.h) only the directives count; the rest is C and is passed over.
class Preprocessor : public TokenStream {
public:
    explicit Preprocessor(std::vector<std::filesystem::path> include_dirs);
    ~Preprocessor() override;

    // Starts on the top-level script. A script that cannot be read is reported against its
    // own name with line 0.
    void open(const std::filesystem::path& script);

    const Token& peek() override;
    Token next() override;

    const Symbols& symbols() const { return m_symbols; }

    // Data files named by the script are looked for in the directory of the top-level script
    // (not of the file whose line names them) and then in each -I directory, in order. Reads
    // the file and records it as an input; nullopt if no such file exists.
    std::optional<std::vector<unsigned char>> read_data_file(const std::string& name);

    // Every file read so far, scripts, headers and data, each once, in the order first read.
    const std::vector<std::string>& inputs() const { return m_inputs; }

private:
    struct OpenFile;

    void push_file(const std::filesystem::path& path, const SourceLocation& included_from);
    void settle();
    void directive(OpenFile& file);
    void include_directive(OpenFile& file, const Token& name_token);
    void define_directive(OpenFile& file, const Token& name_token);
    std::vector<Token> rest_of_line(OpenFile& file);
    void note_input(const std::filesystem::path& path);

    std::vector<std::filesystem::path> m_include_dirs;
    std::filesystem::path m_script_dir;
    std::vector<std::unique_ptr<OpenFile>> m_stack;
    Token m_end;
    Symbols m_symbols;
    std::vector<std::string> m_inputs;
};

}  // namespace rc
