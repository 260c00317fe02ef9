// SPDX-License-Identifier: MIT
// Includes, defines and the merging of files into one token stream.
#include "Preprocessor.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "Diagnostic.h"

namespace rc {

namespace fs = std::filesystem;

// Merges a script and the files it includes into one token stream. open() must come first: it puts
// the script on a stack of open files. peek() and next() read from the top file, after settle()
// has run pending directives and popped finished files. A quoted #include pushes another file, so
// its tokens appear in place of the directive. Headers contribute only their directives, and
// #define values go into the symbols that the parser looks up. The paths of the files read are
// collected as the list of inputs.
struct Preprocessor::OpenFile {
    fs::path path;
    FileKind kind;
    Lexer lexer;
};

namespace {

// Goes by the extension alone and ignores its case: RESOURCE.H is a header, while a file ending in
// .rc or without an extension is a script.
FileKind kind_of(const fs::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".h" || ext == ".hh" || ext == ".hpp" || ext == ".hxx")
        return FileKind::Header;
    return FileKind::Script;
}

// Serves data files as well as text, hence the binary mode: newline translation would change their
// bytes. An empty file gives an empty string, not nullopt. Directories are refused first because
// some systems let a stream open one.
std::optional<std::string> read_text(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool is_file(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Tokens collected from one directive line, offered to the expression evaluator.
class LineStream : public TokenStream {
public:
    // m_end keeps its default kind, End, and is returned as often as asked once the tokens run
    // out. Its location lets an error about a value that stops short point at the directive.
    LineStream(std::vector<Token> tokens, SourceLocation end_where) : m_tokens(std::move(tokens)) {
        m_end.where = std::move(end_where);
    }

    const Token& peek() override { return m_pos < m_tokens.size() ? m_tokens[m_pos] : m_end; }
    Token next() override { return m_pos < m_tokens.size() ? m_tokens[m_pos++] : m_end; }
    bool at_end() const { return m_pos >= m_tokens.size(); }

private:
    std::vector<Token> m_tokens;
    size_t m_pos = 0;
    Token m_end;
};

}  // namespace

Preprocessor::Preprocessor(std::vector<fs::path> include_dirs)
    : m_include_dirs(std::move(include_dirs)) {}

// Defined here because destroying the stack needs the complete OpenFile type.
Preprocessor::~Preprocessor() = default;

void Preprocessor::open(const fs::path& script) {
    m_script_dir = script.parent_path();
    m_end.where = {script.string(), 0};
    push_file(script, {script.string(), 0});
}

void Preprocessor::push_file(const fs::path& path, const SourceLocation& included_from) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(path, ec);
    // Only files still open count: including a header twice in a row is allowed, while a.h
    // including b.h including a.h throws. Canonical paths also catch one file reached by two
    // spellings, such as a.h and sub/../a.h.
    for (const auto& open : m_stack) {
        if (fs::weakly_canonical(open->path, ec) == canonical)
            throw ScriptError(included_from, "'" + path.string() + "' includes itself");
    }
    std::optional<std::string> text = read_text(path);
    if (!text)
        throw ScriptError(included_from, "cannot read '" + path.string() + "'");
    note_input(path);
    FileKind kind = kind_of(path);
    // Each OpenFile is held by pointer, so the references that settle() and the directive methods
    // hold stay valid when the stack grows.
    m_stack.push_back(std::make_unique<OpenFile>(
        OpenFile{path, kind, Lexer(std::move(*text), path.string(), kind)}));
}

// Keeps the order of first use and drops repeats, comparing paths only as they are spelled.
void Preprocessor::note_input(const fs::path& path) {
    std::string s = path.string();
    if (std::find(m_inputs.begin(), m_inputs.end(), s) == m_inputs.end())
        m_inputs.push_back(std::move(s));
}

// More than a look: settling may open files, record defines or throw. The reference should not be
// used after a later next(), which replaces the token.
const Token& Preprocessor::peek() {
    settle();
    return m_stack.empty() ? m_end : m_stack.back()->lexer.peek();
}

Token Preprocessor::next() {
    settle();
    return m_stack.empty() ? m_end : m_stack.back()->lexer.next();
}

// Brings the stream to the next token the parser should see: runs directives, skips what a
// header holds besides them, and steps back out of finished includes.
void Preprocessor::settle() {
    while (!m_stack.empty()) {
        OpenFile& file = *m_stack.back();
        const Token& t = file.lexer.peek();
        if (t.kind == TokenKind::End) {
            // Copied before pop_back() destroys the lexer that t refers to. Only the outermost
            // file's End is kept, so the end of an include is never seen by the parser.
            if (m_stack.size() == 1)
                m_end = t;
            m_stack.pop_back();
        } else if (t.is_punct("#") && t.first_on_line) {
            directive(file);
        } else if (file.kind == FileKind::Header) {
            file.lexer.next();
        } else {
            return;
        }
    }
}

// Stops before the token flagged first_on_line and leaves it unread for settle().
std::vector<Token> Preprocessor::rest_of_line(OpenFile& file) {
    std::vector<Token> tokens;
    while (file.lexer.peek().kind != TokenKind::End && !file.lexer.peek().first_on_line)
        tokens.push_back(file.lexer.next());
    return tokens;
}

void Preprocessor::directive(OpenFile& file) {
    Token hash = file.lexer.next();
    // In a header, directives other than #include and #define are dropped with their line. That
    // covers #if and #else, so the #defines of both branches are read.
    const bool header = file.kind == FileKind::Header;
    const Token& name = file.lexer.peek();
    // A flagged token belongs to the next line, which means the '#' stood alone, so it must not be
    // consumed as the directive's name.
    if (name.kind != TokenKind::Identifier || name.first_on_line) {
        if (header) {
            rest_of_line(file);
            return;
        }
        throw ScriptError(hash.where, "expected a directive name after '#'");
    }
    Token word = file.lexer.next();
    if (word.text == "include") {
        include_directive(file, word);
    } else if (word.text == "define") {
        define_directive(file, word);
    } else if (word.text == "pragma" || header) {
        // #pragma once needs nothing: reading a header twice repeats identical #defines.
        rest_of_line(file);
    } else {
        throw ScriptError(word.where, "#" + word.text + " is not supported in a resource script");
    }
}

void Preprocessor::include_directive(OpenFile& file, const Token& word) {
    std::vector<Token> args = rest_of_line(file);
    const bool header = file.kind == FileKind::Header;
    if (args.size() != 1 || args[0].kind != TokenKind::String) {
        // A header may include system headers with <...>; they hold nothing a script needs.
        if (header)
            return;
        const Token& at = args.empty() ? word : args[0];
        throw ScriptError(at.where, "#include needs one file name in double quotes");
    }
    const Token& name = args[0];
    fs::path wanted(name.text);
    fs::path found;
    if (wanted.is_absolute()) {
        found = wanted;
    } else {
        // Like the C preprocessor: beside the including file first, then the -I directories.
        fs::path beside = (file.path.parent_path() / wanted).lexically_normal();
        if (is_file(beside)) {
            found = beside;
        } else {
            // Searched in the order given, and the first match wins.
            for (const fs::path& dir : m_include_dirs) {
                fs::path candidate = (dir / wanted).lexically_normal();
                if (is_file(candidate)) {
                    found = candidate;
                    break;
                }
            }
        }
    }
    // Also covers absolute paths, which have not been checked yet. A quoted include that cannot be
    // found is an error even inside a header.
    if (found.empty() || !is_file(found))
        throw ScriptError(name.where, "cannot find include file '" + name.text + "'");
    push_file(found, name.where);
}

void Preprocessor::define_directive(OpenFile& file, const Token& word) {
    const bool header = file.kind == FileKind::Header;
    std::vector<Token> rest = rest_of_line(file);
    if (rest.empty() || rest[0].kind != TokenKind::Identifier) {
        if (header)
            return;
        throw ScriptError(rest.empty() ? word.where : rest[0].where,
                          "expected a name after #define");
    }
    Token name = rest[0];
    rest.erase(rest.begin());
    if (rest.empty()) {
        // A bare #define (an include guard, say) gives a name no value.
        m_symbols.note_skipped(name.text, name.where);
        return;
    }
    LineStream values(std::move(rest), name.where);
    int64_t value = 0;
    try {
        // Worked out now, not at each use as in C: after #define A 4, the line #define B A | 1
        // stores 5 for B, and a later change to A leaves it alone.
        value = evaluate(values, m_symbols);
        // Leftover tokens mean the value is more than an expression. In a header, 16 + 1 stops
        // before the plus sign and is skipped as a whole instead of being stored as 16.
        if (!values.at_end())
            throw ScriptError(values.peek().where, "unexpected " + describe(values.peek()) +
                                                       " in the value of " + name.text);
    } catch (const ScriptError&) {
        // A header's other macros (strings, function-like, casts) are not ours to judge.
        if (header) {
            m_symbols.note_skipped(name.text, name.where);
            return;
        }
        throw;
    }
    m_symbols.define(name.text, value, name.where);
}

// Tries the script's directory, then the include directories in order, and passes over a candidate
// it cannot read. Only the file actually read is noted as an input. An empty file returns an empty
// vector, while nullopt means no candidate could be read.
std::optional<std::vector<unsigned char>> Preprocessor::read_data_file(const std::string& name) {
    fs::path wanted(name);
    std::vector<fs::path> candidates;
    if (wanted.is_absolute()) {
        candidates.push_back(wanted);
    } else {
        candidates.push_back((m_script_dir / wanted).lexically_normal());
        for (const fs::path& dir : m_include_dirs)
            candidates.push_back((dir / wanted).lexically_normal());
    }
    for (const fs::path& path : candidates) {
        if (std::optional<std::string> text = read_text(path)) {
            note_input(path);
            return std::vector<unsigned char>(text->begin(), text->end());
        }
    }
    return std::nullopt;
}

}  // namespace rc
