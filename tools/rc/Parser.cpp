// SPDX-License-Identifier: MIT
// The resource statements: file resources, MENU and DIALOG.
#include "Parser.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "Diagnostic.h"
#include "platform/resource_table.h"

namespace rc {

namespace {

// Builds a ResourceScript by recursive descent with one token of lookahead. parse() calls
// parse_resource() until the stream ends; that reads a name and a type, has the file, menu or
// dialog reader fill the Resource, and appends it only when it is complete and not a duplicate.
// Numbers inside statements go through expression(), and small wrappers check them against the
// width of the field they fill. The first fault throws, so no reader has to undo partial work. The
// constants here are Win32 style bits and menu flags with their standard values.
constexpr uint32_t kWsChild = 0x40000000;
constexpr uint32_t kWsVisible = 0x10000000;
constexpr uint32_t kWsBorder = 0x00800000;
constexpr uint32_t kWsVscroll = 0x00200000;
constexpr uint32_t kWsSysmenu = 0x00080000;
constexpr uint32_t kWsPopup = 0x80000000;
constexpr uint32_t kWsGroup = 0x00020000;
constexpr uint32_t kWsTabstop = 0x00010000;
constexpr uint32_t kDsSetfont = 0x40;
constexpr uint32_t kSsLeft = 0, kSsCenter = 1, kSsRight = 2, kSsIcon = 3;
constexpr uint32_t kBsPushbutton = 0, kBsDefpushbutton = 1;
constexpr uint32_t kLbsNotify = 1;
constexpr uint16_t kMfEnd = 0x80;
constexpr uint16_t kMfSeparator = 0x800;

// Option words match in upper case only. Their flags are ORed together, so GRAYED CHECKED gives
// 0x0009.
struct MenuOption {
    std::string_view name;
    uint16_t flags;
};

// The classic option words a MENUITEM may carry instead of MF_ names.
constexpr MenuOption kMenuOptions[] = {
    {"GRAYED", 0x0001},       {"INACTIVE", 0x0002},  {"CHECKED", 0x0008},
    {"MENUBARBREAK", 0x0020}, {"MENUBREAK", 0x0040}, {"HELP", 0x4000},
};

// Loading and memory options of 16-bit resources; they mean nothing here and are passed over.
constexpr std::string_view kMemoryOptions[] = {"PRELOAD",  "LOADONCALL",  "FIXED",
                                               "MOVEABLE", "DISCARDABLE", "PURE",
                                               "IMPURE",   "SHARED",      "NONSHARED"};

// Selects the order of operands that parse_control reads. A new control that fits one of these
// layouts needs only a row in kControls.
enum class ControlForm {
    Text,     // KIND "text", id, x, y, cx, cy [, style]
    Icon,     // ICON name, id, x, y [, cx, cy [, style]]
    NoText,   // KIND id, x, y, cx, cy [, style]
    Generic,  // CONTROL "text", id, class, style, x, y, cx, cy
};

struct ControlKind {
    std::string_view keyword;
    ControlForm form;
    // Left blank for CONTROL, which reads its class from the statement.
    std::string_view class_name;
    uint32_t style;  // added to WS_CHILD | WS_VISIBLE and whatever the script gives
};

constexpr ControlKind kControls[] = {
    {"LTEXT", ControlForm::Text, "STATIC", kSsLeft | kWsGroup},
    {"CTEXT", ControlForm::Text, "STATIC", kSsCenter | kWsGroup},
    {"RTEXT", ControlForm::Text, "STATIC", kSsRight | kWsGroup},
    {"PUSHBUTTON", ControlForm::Text, "BUTTON", kBsPushbutton | kWsTabstop},
    {"DEFPUSHBUTTON", ControlForm::Text, "BUTTON", kBsDefpushbutton | kWsTabstop},
    {"ICON", ControlForm::Icon, "STATIC", kSsIcon},
    {"LISTBOX", ControlForm::NoText, "LISTBOX", kLbsNotify | kWsBorder | kWsVscroll},
    {"CONTROL", ControlForm::Generic, "", 0},
};

// The lambda takes unsigned char because std::toupper is undefined for negative values other than
// EOF, which a plain char above 0x7F could give.
std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

bool opens_block(const Token& t) {
    return t.is_word("BEGIN") || t.is_punct("{");
}

// The closer is not matched to the style of the opener: a block opened with BEGIN may end with }.
bool closes_block(const Token& t) {
    return t.is_word("END") || t.is_punct("}");
}

std::string resource_label(const Resource& r) {
    return r.name ? "'" + *r.name + "'" : std::to_string(r.id);
}

}  // namespace

// Meant to be called once, since the result is moved out of m_script. The inputs are fetched after
// the last token because the list grows while the stream is read, data files included.
ResourceScript Parser::parse() {
    while (m_tokens.peek().kind != TokenKind::End)
        parse_resource();
    m_script.inputs = m_tokens.inputs();
    return std::move(m_script);
}

// Reads one whole statement: name, type and body. A bare name is looked up among the defines
// first: after #define MAIN 101, MAIN means id 101, and without the define the resource is named
// MAIN. A quoted name skips the lookup and stays a name.
void Parser::parse_resource() {
    Resource res;
    Token name = m_tokens.next();
    res.where = name.where;
    // Shared by literal and defined ids, so both refuse 0, negative values and anything the cast
    // to 16 bits would cut.
    auto numbered = [&](int64_t value) {
        if (value < 1 || value > 0xFFFF)
            throw ScriptError(name.where,
                              "resource id must be 1 to 65535, not " + std::to_string(value));
        res.id = static_cast<uint16_t>(value);
    };
    if (name.kind == TokenKind::Number) {
        numbered(parse_number(name));
    } else if (name.kind == TokenKind::Identifier) {
        if (auto value = m_tokens.symbols().lookup(name.text))
            numbered(*value);
        else
            res.name = upper(name.text);
    } else if (name.kind == TokenKind::String && !name.text.empty()) {
        // Upper case makes "main" and "MAIN" one name for the duplicate check below.
        res.name = upper(name.text);
    } else {
        throw ScriptError(name.where,
                          "expected a resource name (a number, a name or a quoted "
                          "string), found " +
                              describe(name));
    }

    Token type = m_tokens.next();
    std::optional<int64_t> type_number;
    // The keywords are tested before the symbols, so a #define called ICON cannot change what the
    // statement means.
    if (type.is_word("ICON")) {
        res.type = platform::kRtIcon;
        parse_file_data(res, "ICON");
    } else if (type.is_word("CURSOR")) {
        res.type = platform::kRtCursor;
        parse_file_data(res, "CURSOR");
    } else if (type.is_word("MENU")) {
        res.type = platform::kRtMenu;
        parse_menu(res);
    } else if (type.is_word("DIALOG")) {
        res.type = platform::kRtDialog;
        parse_dialog(res);
    } else if (type.kind == TokenKind::Number) {
        type_number = parse_number(type);
    } else if (type.kind == TokenKind::Identifier) {
        type_number = m_tokens.symbols().lookup(type.text);
        if (!type_number)
            throw ScriptError(type.where, "unknown resource type '" + type.text + "'");
    } else {
        throw ScriptError(type.where, "expected a resource type after the name " +
                                          resource_label(res) + ", found " + describe(type));
    }

    // Set only for a type given as a number or a defined name. The keyword branches above have
    // already read their bodies, so they must not reach parse_file_data again.
    if (type_number) {
        if (*type_number < 1 || *type_number > 0xFFFF)
            throw ScriptError(type.where, "resource type must be 1 to 65535, not " +
                                              std::to_string(*type_number));
        // The table gives menus and dialogs as templates, so a file cannot stand in for one.
        if (*type_number == platform::kRtMenu || *type_number == platform::kRtDialog)
            throw ScriptError(type.where,
                              "resource type " + std::to_string(*type_number) + " is for " +
                                  (*type_number == platform::kRtMenu ? "MENU" : "DIALOG") +
                                  " templates, not files");
        res.type = static_cast<uint16_t>(*type_number);
        parse_file_data(res, "resource");
    }

    // A duplicate needs the same type as well as the same name and id, so icon 1 and menu 1 can
    // stand side by side. The check runs before the push, or the resource would find itself.
    for (const Resource& other : m_script.resources) {
        if (other.type == res.type && other.name == res.name && other.id == res.id)
            throw ScriptError(res.where, "resource " + resource_label(res) + " of type " +
                                             std::to_string(res.type) + " is already defined at " +
                                             other.where.file + ":" +
                                             std::to_string(other.where.line));
    }
    m_script.resources.push_back(std::move(res));
}

// Takes only the words in the table, in upper case, and leaves the file name, coordinate or block
// opener after them for the caller.
void Parser::skip_memory_options() {
    for (;;) {
        const Token& t = m_tokens.peek();
        if (t.kind != TokenKind::Identifier ||
            std::find(std::begin(kMemoryOptions), std::end(kMemoryOptions), t.text) ==
                std::end(kMemoryOptions))
            return;
        m_tokens.next();
    }
}

// The file is read at once, so a missing one is reported at its name in the script. An empty file
// is accepted and gives no bytes. The argument what only words the error.
void Parser::parse_file_data(Resource& res, const char* what) {
    skip_memory_options();
    Token file = m_tokens.next();
    if (file.kind != TokenKind::String)
        throw ScriptError(file.where, std::string("expected the file name of the ") + what +
                                          " in double quotes, found " + describe(file));
    auto bytes = m_tokens.read_data_file(file.text);
    if (!bytes)
        throw ScriptError(file.where, "cannot open file '" + file.text + "'");
    if (bytes->size() > 0xFFFFFFFFu)
        throw ScriptError(file.where, "file '" + file.text + "' is larger than 4 GB");
    res.bytes = std::move(*bytes);
}

// Returns the opening token so that at_block_end() can name it and point at it if the block is
// never closed.
Token Parser::open_block(const char* what) {
    Token t = m_tokens.next();
    if (!opens_block(t))
        throw ScriptError(t.where, std::string("expected BEGIN or { to open the ") + what +
                                       ", found " + describe(t));
    return t;
}

// Consumes the closer when it finds one, so the caller's loop leaves the stream just past the
// block. End is checked first so that an unclosed block is reported at its opener, not as a bad
// item at the end of the file.
bool Parser::at_block_end(const Token& opener) {
    const Token& t = m_tokens.peek();
    if (t.kind == TokenKind::End)
        throw ScriptError(opener.where, "this " + opener.text + " has no matching " +
                                            (opener.text == "{" ? "}" : "END"));
    if (!closes_block(t))
        return false;
    m_tokens.next();
    return true;
}

void Parser::parse_menu(Resource& res) {
    skip_memory_options();
    Token opener = open_block("MENU");
    while (!at_block_end(opener))
        parse_menu_item(res);
    if (res.menu.empty())
        throw ScriptError(opener.where, "menu " + resource_label(res) + " has no items");
    // Which item is last is known only once the block has closed. The empty check has to come
    // first, since back() on an empty vector is undefined.
    res.menu.back().flags |= kMfEnd;
}

// Reads MENUITEM SEPARATOR, or MENUITEM "text", id and any number of options. The item is appended
// only after its options are read, so the end mark in parse_menu() falls on a complete item.
void Parser::parse_menu_item(Resource& res) {
    Token t = m_tokens.next();
    if (t.is_word("POPUP"))
        throw ScriptError(t.where, "POPUP is not supported: a menu here holds only MENUITEMs");
    if (!t.is_word("MENUITEM"))
        throw ScriptError(t.where, "expected MENUITEM, found " + describe(t));

    // A separator ends here: it takes no text, id or options, and its id is 0.
    if (m_tokens.peek().is_word("SEPARATOR")) {
        m_tokens.next();
        res.menu.push_back({"", 0, kMfSeparator});
        return;
    }
    MenuItem item;
    item.text = expect(TokenKind::String, "the menu item's text in double quotes").text;
    expect_comma();
    item.id = u16_id("menu item id");

    // Looks without consuming, so the caller must take the token itself. The pointer goes into the
    // constant table and stays good after next() replaces the token.
    auto option = [&]() -> const MenuOption* {
        const Token& p = m_tokens.peek();
        for (const MenuOption& o : kMenuOptions) {
            if (p.is_word(o.name))
                return &o;
        }
        return nullptr;
    };
    // Each round adds one option word or one flags expression, so "Open", 100, GRAYED, 8 gives
    // flags 0x0009. After a comma, a word outside the table is read as part of an expression. The
    // loop stops at the first token that is neither a comma nor an option word, usually the next
    // MENUITEM or the closer.
    for (;;) {
        if (accept_comma()) {
            if (const MenuOption* o = option()) {
                m_tokens.next();
                item.flags |= o->flags;
            } else {
                item.flags |= u16_id("menu item flags");
            }
        } else if (const MenuOption* o = option()) {
            // Option words may follow each other without commas.
            m_tokens.next();
            item.flags |= o->flags;
        } else {
            break;
        }
    }
    res.menu.push_back(std::move(item));
}

// Reads the position and size, then STYLE, CAPTION and FONT in any order, then the controls. When
// a statement is repeated, the later one overwrites the earlier.
void Parser::parse_dialog(Resource& res) {
    skip_memory_options();
    Dialog& d = res.dialog;
    d.x = coordinate("dialog x");
    expect_comma();
    d.y = coordinate("dialog y");
    expect_comma();
    d.cx = coordinate("dialog width");
    expect_comma();
    d.cy = coordinate("dialog height");
    // The default, 0x80880000, holds only without a STYLE statement. STYLE replaces it instead of
    // adding to it, unlike the style of a control.
    d.style = kWsPopup | kWsBorder | kWsSysmenu;

    for (;;) {
        const Token& t = m_tokens.peek();
        if (t.is_word("STYLE")) {
            m_tokens.next();
            d.style = style();
        } else if (t.is_word("CAPTION")) {
            m_tokens.next();
            d.caption = expect(TokenKind::String, "the caption in double quotes").text;
        } else if (t.is_word("FONT")) {
            m_tokens.next();
            // Copied, because the expression consumes the token and a range error still has to
            // point at it.
            Token size_at = m_tokens.peek();
            int64_t points = expression();
            if (points < 1 || points > 0xFFFF)
                throw ScriptError(size_at.where,
                                  "font size must be 1 to 65535, not " + std::to_string(points));
            d.point_size = static_cast<uint16_t>(points);
            expect_comma();
            d.face = expect(TokenKind::String, "the font's face name in double quotes").text;
        } else if (t.kind == TokenKind::Identifier && !opens_block(t)) {
            // BEGIN is an identifier too, so the condition lets it through to end the loop. Tokens
            // of other kinds also end it and are judged by open_block().
            throw ScriptError(t.where, "unknown dialog statement '" + t.text + "'");
        } else {
            break;
        }
    }
    // Applied after all statements so that a STYLE line after FONT cannot lose it.
    if (d.face)
        d.style |= kDsSetfont;

    Token opener = open_block("DIALOG");
    while (!at_block_end(opener))
        parse_control(d);
}

// Finds the keyword in kControls, then reads the operands in the order its form sets. The item
// joins the dialog only when the whole statement has been read.
void Parser::parse_control(Dialog& dialog) {
    Token keyword = m_tokens.next();
    const ControlKind* kind = nullptr;
    for (const ControlKind& k : kControls) {
        if (keyword.is_word(k.keyword))
            kind = &k;
    }
    if (!kind)
        throw ScriptError(keyword.where, keyword.kind == TokenKind::Identifier
                                             ? "unknown control '" + keyword.text + "'"
                                             : "expected a control, found " + describe(keyword));

    DialogItem item;
    item.class_name = kind->class_name;
    // The script's style is ORed on top, so it can add bits but not clear these. A PUSHBUTTON with
    // no style ends up with 0x50010000: child, visible and tab stop.
    uint32_t style_bits = kWsChild | kWsVisible | kind->style;
    // Position and size are separate steps because an ICON may stop after its position.
    auto position = [&] {
        item.x = coordinate("control x");
        expect_comma();
        item.y = coordinate("control y");
    };
    auto size = [&] {
        item.cx = coordinate("control width");
        expect_comma();
        item.cy = coordinate("control height");
    };

    switch (kind->form) {
        case ControlForm::Text:
            item.text = expect(TokenKind::String, "the control's text in double quotes").text;
            expect_comma();
            item.id = i16_id("control id");
            expect_comma();
            position();
            expect_comma();
            size();
            if (accept_comma())
                style_bits |= style();
            break;
        case ControlForm::Icon:
            // Without a size, cx and cy keep the defaults of DialogItem. A style can only follow a
            // size, so a single number after the position is read as the width and a height must
            // come next.
            item.text = text_or_name("the icon's name");
            expect_comma();
            item.id = i16_id("control id");
            expect_comma();
            position();
            if (accept_comma()) {
                size();
                if (accept_comma())
                    style_bits |= style();
            }
            break;
        case ControlForm::NoText:
            item.id = i16_id("control id");
            expect_comma();
            position();
            expect_comma();
            size();
            if (accept_comma())
                style_bits |= style();
            break;
        case ControlForm::Generic:
            item.text = expect(TokenKind::String, "the control's text in double quotes").text;
            expect_comma();
            item.id = i16_id("control id");
            expect_comma();
            // Upper case gives the class the same spelling as the rows of kControls, so "Button"
            // and a PUSHBUTTON both store BUTTON.
            item.class_name = upper(text_or_name("the control's class name"));
            if (item.class_name.empty())
                throw ScriptError(keyword.where, "CONTROL needs a class name");
            expect_comma();
            // Here the style is required and comes before the position, while in the other forms
            // it is optional and last.
            style_bits |= style();
            expect_comma();
            position();
            expect_comma();
            size();
            break;
    }
    item.style = style_bits;
    dialog.items.push_back(std::move(item));
}

// Takes the token even when it is of the wrong kind, which loses nothing because the throw ends
// the parse. The argument what completes the message after "expected".
Token Parser::expect(TokenKind kind, const char* what) {
    Token t = m_tokens.next();
    if (t.kind != kind)
        throw ScriptError(t.where, std::string("expected ") + what + ", found " + describe(t));
    return t;
}

void Parser::expect_comma() {
    Token t = m_tokens.next();
    if (!t.is_punct(","))
        throw ScriptError(t.where, "expected ',', found " + describe(t));
}

// Used where operands may end. After true the comma is gone, so the caller has to read another
// operand.
bool Parser::accept_comma() {
    if (!m_tokens.peek().is_punct(","))
        return false;
    m_tokens.next();
    return true;
}

// Names are resolved against the defines read so far, so a #define must come earlier in the stream
// than its use.
int64_t Parser::expression() {
    return evaluate(m_tokens, m_tokens.symbols());
}

// Ids are 16-bit words; -1 is the usual id of a control nobody asks for, so negative values
// down to -32768 are taken as their 16-bit pattern.
uint16_t Parser::u16_id(const char* what) {
    // Copied before evaluating, because the tokens of the expression are consumed by the time the
    // range is checked.
    SourceLocation where = m_tokens.peek().where;
    int64_t v = expression();
    // A plain -1 passes and becomes 0xFFFF, but -1 | 0 is 4294967295 by then and is refused.
    if (v < -32768 || v > 0xFFFF)
        throw ScriptError(where,
                          std::string(what) + " " + std::to_string(v) + " does not fit in 16 bits");
    return static_cast<uint16_t>(v);
}

// The same 16 bits read as signed: 65535 and -1 both give -1, and 40000 gives -25536.
int16_t Parser::i16_id(const char* what) {
    return static_cast<int16_t>(u16_id(what));
}

// Stricter than the id readers: 40000 is refused here, not wrapped to a negative coordinate.
int16_t Parser::coordinate(const char* what) {
    SourceLocation where = m_tokens.peek().where;
    int64_t v = expression();
    if (v < -32768 || v > 32767)
        throw ScriptError(where,
                          std::string(what) + " must be -32768 to 32767, not " + std::to_string(v));
    return static_cast<int16_t>(v);
}

// Takes a 32-bit pattern written either way, so -1 and 0xFFFFFFFF give the same bits. The 64-bit
// value matters: 0x80000000, the popup bit, would not fit a signed 32-bit integer.
uint32_t Parser::style() {
    SourceLocation where = m_tokens.peek().where;
    int64_t v = expression();
    if (v < -0x80000000LL || v > 0xFFFFFFFFLL)
        throw ScriptError(where, "style " + std::to_string(v) + " does not fit in 32 bits");
    return static_cast<uint32_t>(v);
}

// Quotes are optional, so APP and "APP" return the same text. A number is refused.
std::string Parser::text_or_name(const char* what) {
    Token t = m_tokens.next();
    if (t.kind != TokenKind::String && t.kind != TokenKind::Identifier)
        throw ScriptError(t.where, std::string("expected ") + what + ", found " + describe(t));
    return t.text;
}

}  // namespace rc
