// SPDX-License-Identifier: MIT
// The parser on small scripts: menus, dialogs, file resources, headers and path lookup.
#include <gtest/gtest.h>

#include "RcTestSupport.h"
#include "platform/resource_table.h"

using rc_test::compile_ok;
using rc_test::find;
using rc_test::TempDir;

namespace {

// Compiles small valid scripts from a temporary directory and checks the resulting resources field
// by field. Each test writes its files, compiles the top script, looks resources up by type and by
// name or number, and compares them with values worked out by hand from the Windows constants.
// Lookups are asserted non-null, and sizes checked, before anything is read through them. The
// constant here is WS_CHILD (0x40000000) plus WS_VISIBLE (0x10000000), the part shared by the
// styles of all expected controls.
constexpr uint32_t kChildVisible = 0x50000000;

TEST(RcParse, MenuTakesIdsFromHeaderAndMarksOnlyTheLastItemEnd) {
    TempDir dir;
    dir.write_all({
        {"ids.h", "/* ids */\n#pragma once\n#define IDM_OPEN 0x65\n#define IDM_QUIT 102\n"},
        {"app.rc",
         "#include \"ids.h\"\n"
         "App MENU\n"
         "BEGIN\n"
         "    MENUITEM \"&Open...\", IDM_OPEN, MF_GRAYED | MF_CHECKED\n"
         "    MENUITEM SEPARATOR\n"
         "    MENUITEM \"E&xit\", IDM_QUIT, GRAYED CHECKED\n"
         "END\n"
         "7 MENU { MENUITEM \"Only\", 9 }\n"},
    });
    rc::ResourceScript s = compile_ok(dir / "app.rc");

    // The script spells the name App, while the lookup uses upper case.
    const rc::Resource* app = find(s, platform::kRtMenu, "APP");
    ASSERT_NE(app, nullptr);
    ASSERT_EQ(app->menu.size(), 3u);
    EXPECT_EQ(app->menu[0].text, "&Open...");
    EXPECT_EQ(app->menu[0].id, 0x65);
    // MF_GRAYED is 1 and MF_CHECKED is 8, which together give 9.
    EXPECT_EQ(app->menu[0].flags, 0x0009);
    EXPECT_EQ(app->menu[1].text, "");
    // MF_SEPARATOR alone: a separator has no text, and since it is not the last item it must not
    // carry the end mark.
    EXPECT_EQ(app->menu[1].flags, 0x0800);
    EXPECT_EQ(app->menu[2].text, "E&xit");
    EXPECT_EQ(app->menu[2].id, 102);
    // The bare words GRAYED CHECKED, without a bar between them, give the same 9 as the MF_ names.
    // MF_END (0x80) is added because this is the last item, making 0x89.
    EXPECT_EQ(app->menu[2].flags, 0x0009 | 0x0080);

    // The uint16_t type selects lookup by number rather than by name.
    const rc::Resource* seven = find(s, platform::kRtMenu, uint16_t{7});
    ASSERT_NE(seven, nullptr);
    ASSERT_EQ(seven->menu.size(), 1u);
    // A lone item is also the last one, so it carries MF_END.
    EXPECT_EQ(seven->menu[0].flags, 0x0080);
}

TEST(RcParse, DialogGivesEveryControlItsClassStyleTextAndPlace) {
    TempDir dir;
    // The caption uses both ways of writing a quote inside a string, doubled and with a backslash.
    // The controls cover optional parts too: an ICON with and without a size, a quoted and an
    // unquoted icon name, and extra styles after the coordinates.
    dir.write("box.rc",
              "#define ID_LIST 40\n"
              "Box DIALOG 10, -20, 200, 150\n"
              "STYLE WS_POPUP | WS_CAPTION | DS_MODALFRAME\n"
              "CAPTION \"A \"\"quoted\"\" \\\"box\\\"\"\n"
              "FONT 8, \"MS Sans Serif\"\n"
              "BEGIN\n"
              "    LTEXT \"left\", 101, 1, 2, 3, 4\n"
              "    CTEXT \"centre\\n2\", 102, 5, 6, 7, 8, WS_BORDER\n"
              "    RTEXT \"right\\\\\", 103, 9, 10, 11, 12\n"
              "    ICON \"MyIcon\", -1, 13, 14\n"
              "    ICON AppIcon, -1, 15, 16, 17, 18, WS_BORDER\n"
              "    PUSHBUTTON \"Push\", IDCANCEL, 19, 20, 21, 22\n"
              "    DEFPUSHBUTTON \"OK\", IDOK, 23, 24, 25, 26, WS_GROUP\n"
              "    LISTBOX ID_LIST, 27, 28, 29, 30\n"
              "    LISTBOX 41, 31, 32, 33, 34, LBS_MULTICOLUMN\n"
              "    CONTROL \"c\\tx\", 42, \"ScrollBar\", 0x5, 35, 36, 37, 38\n"
              "END\n"
              "Plain DIALOG 0, 0, 50, 60 BEGIN END\n");
    rc::ResourceScript s = compile_ok(dir / "box.rc");

    const rc::Resource* box = find(s, platform::kRtDialog, "BOX");
    ASSERT_NE(box, nullptr);
    const rc::Dialog& d = box->dialog;
    // WS_POPUP (0x80000000), WS_CAPTION (0xC00000) and DS_MODALFRAME (0x80) come from the STYLE
    // line.
    EXPECT_EQ(d.style, 0x80C00080u | 0x40u);  // FONT adds DS_SETFONT
    EXPECT_EQ(d.x, 10);
    EXPECT_EQ(d.y, -20);
    EXPECT_EQ(d.cx, 200);
    EXPECT_EQ(d.cy, 150);
    EXPECT_EQ(d.caption, "A \"quoted\" \"box\"");
    EXPECT_EQ(d.point_size, 8);
    EXPECT_EQ(d.face, "MS Sans Serif");

    struct Expected {
        const char* class_name;
        const char* text;
        int16_t id;
        uint32_t style;
        int16_t x, y, cx, cy;
    };
    // In script order, since the loop compares by index. Each statement brings its own default
    // style, and styles in the script are added to it. LTEXT has WS_GROUP (0x20000). DEFPUSHBUTTON
    // has 1 plus WS_TABSTOP (0x10000), and the written WS_GROUP makes 0x30001. LISTBOX has
    // LBS_NOTIFY (1), WS_BORDER (0x800000) and WS_VSCROLL (0x200000), so 0xA00001. CONTROL gets
    // only the 5 it names. An ICON without a size has 0 by 0.
    const Expected expected[] = {
        {"STATIC", "left", 101, kChildVisible | 0x20000, 1, 2, 3, 4},
        {"STATIC", "centre\n2", 102, kChildVisible | 0x20001 | 0x800000, 5, 6, 7, 8},
        {"STATIC", "right\\", 103, kChildVisible | 0x20002, 9, 10, 11, 12},
        {"STATIC", "MyIcon", -1, kChildVisible | 3, 13, 14, 0, 0},
        {"STATIC", "AppIcon", -1, kChildVisible | 3 | 0x800000, 15, 16, 17, 18},
        {"BUTTON", "Push", 2, kChildVisible | 0x10000, 19, 20, 21, 22},
        {"BUTTON", "OK", 1, kChildVisible | 0x30001, 23, 24, 25, 26},
        {"LISTBOX", "", 40, kChildVisible | 0xA00001, 27, 28, 29, 30},
        {"LISTBOX", "", 41, kChildVisible | 0xA00201, 31, 32, 33, 34},
        {"SCROLLBAR", "c\tx", 42, kChildVisible | 5, 35, 36, 37, 38},
    };
    // Must stop the test on a mismatch, or the loop could index past the end of expected.
    ASSERT_EQ(d.items.size(), std::size(expected));
    for (size_t i = 0; i < d.items.size(); ++i) {
        SCOPED_TRACE("control " + std::to_string(i));
        const rc::DialogItem& c = d.items[i];
        EXPECT_EQ(c.class_name, expected[i].class_name);
        EXPECT_EQ(c.text, expected[i].text);
        EXPECT_EQ(c.id, expected[i].id);
        EXPECT_EQ(c.style, expected[i].style);
        EXPECT_EQ(c.x, expected[i].x);
        EXPECT_EQ(c.y, expected[i].y);
        EXPECT_EQ(c.cx, expected[i].cx);
        EXPECT_EQ(c.cy, expected[i].cy);
    }

    // Without STYLE and FONT: the default frame, no DS_SETFONT, no face.
    const rc::Resource* plain = find(s, platform::kRtDialog, "PLAIN");
    ASSERT_NE(plain, nullptr);
    // WS_POPUP, WS_BORDER (0x800000) and WS_SYSMENU (0x80000).
    EXPECT_EQ(plain->dialog.style, 0x80880000u);
    EXPECT_EQ(plain->dialog.point_size, 0);
    // The face is optional, so having no FONT line can be told apart from an empty face name.
    EXPECT_FALSE(plain->dialog.face.has_value());
    EXPECT_TRUE(plain->dialog.items.empty());
}

TEST(RcParse, FileResourcesHoldTheFileBytesUnderTheirType) {
    TempDir dir;
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end. The CR LF pair and 0x1A are bytes that text-mode reading can alter on Windows.
    const std::string frame("\x00\x01\xfe\xff\r\n\x1a end", 10);
    dir.write("pics/11100.cur", frame);
    dir.write("app.ico", "ICON");
    dir.write("arrow.cur", "CUR");
    dir.write("ids.h", "#define RT_ANIMFRAME 777\n#define ID_ARROW 9999\n");
    dir.write("app.rc",
              "#include \"ids.h\"\n"
              "11100 RT_ANIMFRAME \"pics/11100.cur\"\n"
              "mixedCase 777 \"pics/11100.cur\"\n"
              "\"Quoted name\" 300 \"app.ico\"\n"
              "MyApp ICON DISCARDABLE \"app.ico\"\n"
              "ID_ARROW CURSOR \"arrow.cur\"\n");
    rc::ResourceScript s = compile_ok(dir / "app.rc");

    // The #define lines in ids.h add no resources of their own.
    ASSERT_EQ(s.resources.size(), 5u);
    const rc::Resource* f = find(s, 777, uint16_t{11100});
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::string(f->bytes.begin(), f->bytes.end()), frame);
    ASSERT_NE(find(s, 777, "MIXEDCASE"), nullptr);
    // A quoted name may contain a space and still counts as one name.
    ASSERT_NE(find(s, 300, "QUOTED NAME"), nullptr);
    const rc::Resource* icon = find(s, platform::kRtIcon, "MYAPP");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(std::string(icon->bytes.begin(), icon->bytes.end()), "ICON");
    // ID_ARROW is defined, so it becomes the number 9999. MyApp has no definition and stays a
    // string name.
    const rc::Resource* cursor = find(s, platform::kRtCursor, uint16_t{9999});
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(std::string(cursor->bytes.begin(), cursor->bytes.end()), "CUR");
}

// The real script includes frames/frames.rc, whose lines name "frames/<id>.cur": data paths
// are taken from the top-level script's directory, #include paths from the including file's.
TEST(RcParse, DataPathsResolveFromTopScriptAndIncludesFromIncludingFile) {
    TempDir dir;
    dir.write("res/frames/11100.cur", "frame");
    // KIND comes from local.h, found beside frames.rc. The data path must not start there too:
    // that would give res/frames/frames/11100.cur, which does not exist.
    dir.write("res/frames/frames.rc", "#include \"local.h\"\n11100 KIND \"frames/11100.cur\"\n");
    dir.write("res/frames/local.h", "#define KIND 777\n");
    dir.write("res/top.rc",
              "#include \"frames/frames.rc\"\n"
              "1 777 \"shared.bin\"\n"
              "#include \"common.h\"\n"
              "2 COMMON_TYPE \"shared.bin\"\n");
    // Neither file lies under res, so both the data file and the header can be found only through
    // include_dirs.
    dir.write("extra/shared.bin", "from -I");
    dir.write("extra/common.h", "#define COMMON_TYPE 900\n");

    rc::CompileOptions options;
    options.include_dirs = {dir / "extra"};
    rc::ResourceScript s = compile_ok(dir / "res/top.rc", options);

    const rc::Resource* frame = find(s, 777, uint16_t{11100});
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(std::string(frame->bytes.begin(), frame->bytes.end()), "frame");
    const rc::Resource* shared = find(s, 900, uint16_t{2});
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(std::string(shared->bytes.begin(), shared->bytes.end()), "from -I");

    // Everything read, once each, for the depfile.
    const std::vector<std::string> expected = {
        (dir / "res/top.rc").string(),         (dir / "res/frames/frames.rc").string(),
        (dir / "res/frames/local.h").string(), (dir / "res/frames/11100.cur").string(),
        (dir / "extra/shared.bin").string(),   (dir / "extra/common.h").string(),
    };
    // Order counts here: files are listed as they are first needed, so the contents of frames.rc
    // come before shared.bin. That file is used by two resources but appears once.
    EXPECT_EQ(s.inputs, expected);
}

// A header is C: only its directives count, and #defines that are not integers are left out.
TEST(RcParse, HeaderContributesOnlyIntegerDefines) {
    TempDir dir;
    // The quote characters in the comment and in the char literal must not open a string, and
    // stddef.h, which this test does not create, must not cause an error.
    dir.write("app.h",
              "#ifndef APP_H\n"
              "#define APP_H\n"
              "#include <stddef.h>\n"
              "#define IDM_A 0x10L /* with a suffix */\n"
              "#define NAME \"text\"\n"
              "#define MAX(a, b) ((a) > (b) ? (a) : (b))\n"
              "#define IDM_B (IDM_A + 1)\n"
              "typedef struct { int n; char c; } THING; /* ' \" */\n"
              "static const char q = '\"';\n"
              "int f(void);\n"
              "#endif\n");
    // Including the header twice must not fail: IDM_A gets the same value again, unlike the
    // conflicting #define in the error tests.
    dir.write("app.rc",
              "#include \"app.h\"\n#include \"app.h\"\nM MENU BEGIN MENUITEM \"a\", IDM_A END\n");
    rc::ResourceScript s = compile_ok(dir / "app.rc");
    const rc::Resource* m = find(s, platform::kRtMenu, "M");
    ASSERT_NE(m, nullptr);
    // The L suffix is dropped from 0x10L. at() throws on an empty menu, which GoogleTest reports
    // as a failure.
    EXPECT_EQ(m->menu.at(0).id, 0x10);
}

}  // namespace
