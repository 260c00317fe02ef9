// SPDX-License-Identifier: MIT
// Faulty scripts: each error names the file and line of the offending token and says what is wrong.
#include <gtest/gtest.h>

#include <vector>

#include "RcTestSupport.h"

using rc_test::TempDir;

namespace {

// Runs faulty scripts through the compiler and checks the diagnostic that comes back. Each table
// entry holds the files to create and the file, line and message fragment expected; the
// parameterized test writes the files to a temporary directory, compiles the first and compares
// the result. A separate test covers a script that cannot be read, where there is no line to
// report.
struct ErrorCase {
    const char* label;
    // Pairs of path and text, with paths relative to the temporary directory. The list must not be
    // empty, because the test takes its front entry as the script.
    std::vector<std::pair<const char*, const char*>> files;  // the first is compiled
    const char* file;                                        // where the error must point
    int line;
    // Matched as a substring, so an entry can stop before a part that varies, as "is already
    // defined at " does.
    const char* message;  // must appear in the message
};

// Several entries name a data file they do not create, which also fixes the order of checks: a bad
// id, a type reserved for menus or an unclosed comment after the file name must be reported before
// the file is opened. Entries that need to get past a data file supply it, as the duplicate case
// does with a.ico. That case also shows that names differing only in case, A and a, collide.
const ErrorCase kCases[] = {
    {"unknown resource type",
     {{"a.rc", "\nX BITMAP \"x.bmp\"\n"}},
     "a.rc",
     2,
     "unknown resource type 'BITMAP'"},
    {"unknown control",
     {{"a.rc", "D DIALOG 0, 0, 9, 9\nBEGIN\n  EDITTEXT 1, 2, 3, 4, 5\nEND\n"}},
     "a.rc",
     3,
     "unknown control 'EDITTEXT'"},
    {"unknown dialog statement",
     {{"a.rc", "D DIALOG 0, 0, 9, 9\nMENU M\nBEGIN\nEND\n"}},
     "a.rc",
     2,
     "unknown dialog statement 'MENU'"},
    {"unknown menu statement",
     {{"a.rc", "M MENU\nBEGIN\n  ITEM \"a\", 1\nEND\n"}},
     "a.rc",
     3,
     "expected MENUITEM, found 'ITEM'"},
    {"POPUP",
     {{"a.rc", "M MENU\nBEGIN\n  POPUP \"&File\"\n  BEGIN\n  END\nEND\n"}},
     "a.rc",
     3,
     "POPUP is not supported"},
    {"undefined name",
     {{"a.rc", "M MENU\nBEGIN\n  MENUITEM \"a\", IDM_NOWHERE\nEND\n"}},
     "a.rc",
     3,
     "undefined name 'IDM_NOWHERE'"},
    {"bad decimal number",
     {{"a.rc", "M MENU\nBEGIN\n  MENUITEM \"a\", 12abc\nEND\n"}},
     "a.rc",
     3,
     "bad number '12abc'"},
    {"bad hex number", {{"a.rc", "#define X 0xFG\n"}}, "a.rc", 1, "bad number '0xFG'"},
    {"number over 32 bits",
     {{"a.rc", "#define X 0x100000000\n"}},
     "a.rc",
     1,
     "does not fit in 32 bits"},
    {"coordinate out of range",
     {{"a.rc", "D DIALOG 0, 40000, 9, 9\nBEGIN\nEND\n"}},
     "a.rc",
     1,
     "dialog y must be -32768 to 32767, not 40000"},
    {"resource id 0",
     {{"a.rc", "0 CURSOR \"a.cur\"\n"}},
     "a.rc",
     1,
     "resource id must be 1 to 65535, not 0"},
    {"missing data file",
     {{"a.rc", "A ICON\n  \"nothere.ico\"\n"}},
     "a.rc",
     2,
     "cannot open file 'nothere.ico'"},
    {"file name not quoted",
     {{"a.rc", "A ICON app\n"}},
     "a.rc",
     1,
     "expected the file name of the ICON in double quotes, found 'app'"},
    {"missing include",
     {{"a.rc", "// top\n#include \"gone.h\"\n"}},
     "a.rc",
     2,
     "cannot find include file 'gone.h'"},
    {"unterminated string",
     {{"a.rc", "M MENU\nBEGIN\n  MENUITEM \"abc, 1\nEND\n"}},
     "a.rc",
     3,
     "unterminated string"},
    {"unterminated block",
     {{"a.rc", "M MENU\nBEGIN\n  MENUITEM \"a\", 1\n"}},
     "a.rc",
     2,
     "this BEGIN has no matching END"},
    {"unterminated brace",
     {{"a.rc", "D DIALOG 0, 0, 9, 9\n{\n  LTEXT \"a\", 1, 2, 3, 4, 5\n"}},
     "a.rc",
     2,
     "this { has no matching }"},
    {"unterminated comment",
     {{"a.rc", "A ICON \"a.ico\"\n/* never\nclosed\n"}},
     "a.rc",
     2,
     "unterminated comment"},
    {"stray character", {{"a.rc", "D DIALOG 0, 0, (9), 9\n"}}, "a.rc", 1, "unexpected '('"},
    {"missing comma", {{"a.rc", "D DIALOG 0, 0, 9 9\n"}}, "a.rc", 1, "expected ',', found '9'"},
    {"end of file after name",
     {{"a.rc", "A ICON \"a.ico\"\nLONELY\n\n"}, {"a.ico", "i"}},
     "a.rc",
     2,
     "expected a resource type after the name 'LONELY', found end of file"},
    {"conditional directive",
     {{"a.rc", "#ifdef X\n#endif\n"}},
     "a.rc",
     1,
     "#ifdef is not supported"},
    {"empty menu", {{"a.rc", "M MENU\nBEGIN\nEND\n"}}, "a.rc", 2, "menu 'M' has no items"},
    {"menu type given a file",
     {{"a.rc", "A 4 \"a.ico\"\n"}},
     "a.rc",
     1,
     "resource type 4 is for MENU templates"},
    {"duplicate resource",
     {{"a.rc", "A ICON \"a.ico\"\nB ICON \"a.ico\"\na ICON \"a.ico\"\n"}, {"a.ico", "i"}},
     "a.rc",
     3,
     "resource 'A' of type 3 is already defined at "},
    {"conflicting define",
     {{"a.rc", "#define X 1\n#define X 2\n"}},
     "a.rc",
     2,
     "X is already defined as 1"},
    {"standard constant redefined",
     {{"a.rc", "#define IDOK 7\n"}},
     "a.rc",
     1,
     "IDOK is a standard constant"},
    {"header define that is not an integer",
     {{"a.rc", "#include \"a.h\"\nM MENU\nBEGIN\n  MENUITEM \"a\", ID_TEXT\nEND\n"},
      {"a.h", "#define ID_TEXT \"text\"\n"}},
     "a.rc",
     4,
     "'ID_TEXT' is not an integer constant (its #define at "},
    {"self include", {{"a.rc", "#include \"a.rc\"\n"}}, "a.rc", 1, "includes itself"},
    // Errors inside included files point into those files, not at the #include line.
    {"error in included script",
     {{"a.rc", "// frames\n#include \"frames/frames.rc\"\n"},
      {"frames/frames.rc", "// one per line\n11100 777 \"frames/11100.cur\"\n11101 777 frames\n"},
      {"frames/11100.cur", "x"}},
     "frames/frames.rc",
     3,
     "expected the file name of the resource in double quotes"},
    {"error in included header",
     {{"a.rc", "#include \"ids.h\"\n"}, {"ids.h", "#define A 1\n\n/* open\n#define B 2\n"}},
     "ids.h",
     3,
     "unterminated comment"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ErrorCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.label;
}

class RcErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(RcErrors, ReportFileLineAndMessage) {
    const ErrorCase& c = GetParam();
    TempDir dir;
    // All files must exist before compiling, since includes and data files are looked up during
    // the compile.
    for (const auto& [name, text] : c.files)
        dir.write(name, text);
    rc::CompileResult result = rc::compile_script(dir / c.files.front().first, {});
    // The pointer refers into result, so result must outlive it. It is null when the script
    // compiled, and the ASSERT below stops the test before it is dereferenced.
    const auto* d = std::get_if<rc::Diagnostic>(&result);
    ASSERT_NE(d, nullptr) << "the script compiled";
    const std::string file = (dir / c.file).string();
    EXPECT_EQ(d->where.file, file);
    EXPECT_EQ(d->where.line, c.line);
    EXPECT_NE(d->message.find(c.message), std::string::npos) << d->message;
    // For the first entry this is the path of a.rc followed by ":2: error: ".
    const std::string prefix = file + ":" + std::to_string(c.line) + ": error: ";
    // substr cuts at the end of a shorter string, so a short message fails the comparison instead
    // of throwing.
    EXPECT_EQ(d->format().substr(0, prefix.size()), prefix) << d->format();
}

// GoogleTest accepts only letters, digits and underscores here, so "resource id 0" becomes
// "resource_id_0". Names must be unique: two labels that differ only in punctuation would clash.
std::string case_name(const testing::TestParamInfo<ErrorCase>& info) {
    std::string name;
    // The cast matters because isalnum is undefined for negative char values.
    for (const char* p = info.param.label; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, RcErrors, testing::ValuesIn(kCases), case_name);

// With no script text there is no position to give, so the path is followed directly by ": error:
// ". The whole string is compared, not just a prefix.
TEST(RcErrorsMissingScript, NamesTheScriptWithoutALine) {
    TempDir dir;
    rc::CompileResult result = rc::compile_script(dir / "absent.rc", {});
    const auto* d = std::get_if<rc::Diagnostic>(&result);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->format(), (dir / "absent.rc").string() + ": error: cannot read '" +
                               (dir / "absent.rc").string() + "'");
}

}  // namespace
