// SPDX-License-Identifier: MIT
// Reads the bracketed command strings that Program Manager takes in execute transactions.
#include "platform/progman/ExecuteParser.h"

#include <string_view>

namespace platform::progman {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool is_name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    bool at_end() const { return m_pos >= m_text.size(); }
    char peek() const { return at_end() ? '\0' : m_text[m_pos]; }
    bool take(char c) {
        if (at_end() || m_text[m_pos] != c)
            return false;
        ++m_pos;
        return true;
    }
    void skip_blanks() {
        while (!at_end() && is_blank(m_text[m_pos]))
            ++m_pos;
    }
    void skip_spaces() {
        while (!at_end() && m_text[m_pos] == ' ')
            ++m_pos;
    }

    std::optional<ExecuteCommand> command() {
        if (!take('['))
            return std::nullopt;
        skip_spaces();
        ExecuteCommand command;
        while (!at_end() && is_name_char(peek()))
            command.name += m_text[m_pos++];
        if (command.name.empty())
            return std::nullopt;
        skip_spaces();
        // A command without arguments may leave out its parentheses.
        if (take('(')) {
            if (!arguments(command.arguments))
                return std::nullopt;
            skip_spaces();
        }
        if (!take(']'))
            return std::nullopt;
        return command;
    }

private:
    // Reads the arguments up to and including the closing parenthesis.
    bool arguments(std::vector<std::string>& out) {
        skip_spaces();
        if (take(')'))
            return true;
        for (;;) {
            std::optional<std::string> arg = argument();
            if (!arg)
                return false;
            out.push_back(std::move(*arg));
            if (take(')'))
                return true;
            if (!take(','))
                return false;
        }
    }

    std::optional<std::string> argument() {
        skip_spaces();
        std::string arg;
        if (take('"')) {
            // There is no escape for a quote inside quotes: the next one ends the argument.
            while (!at_end() && peek() != '"')
                arg += m_text[m_pos++];
            if (!take('"'))
                return std::nullopt;
            skip_spaces();
            return arg;
        }
        while (!at_end() && peek() != ',' && peek() != ')') {
            char c = m_text[m_pos];
            // These only make sense quoted; bare, they mean the command is not what it seems.
            if (c == '"' || c == '(' || c == '[' || c == ']')
                return std::nullopt;
            arg += c;
            ++m_pos;
        }
        while (!arg.empty() && arg.back() == ' ')
            arg.pop_back();
        return arg;
    }

    std::string_view m_text;
    size_t m_pos = 0;
};

}  // namespace

std::optional<std::vector<ExecuteCommand>> parse_execute(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), data == nullptr ? 0 : size);
    // Clients send the text with its terminating zero, and often one more.
    while (!text.empty() && text.back() == '\0')
        text.remove_suffix(1);
    if (text.find('\0') != std::string_view::npos)
        return std::nullopt;

    Reader reader(text);
    std::vector<ExecuteCommand> commands;
    reader.skip_blanks();
    while (!reader.at_end()) {
        std::optional<ExecuteCommand> command = reader.command();
        if (!command)
            return std::nullopt;
        commands.push_back(std::move(*command));
        reader.skip_blanks();
    }
    if (commands.empty())
        return std::nullopt;
    return commands;
}

}  // namespace platform::progman
