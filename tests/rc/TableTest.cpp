// SPDX-License-Identifier: MIT
// The C++ that tavirune-rc generated from fixtures/table.rc at build time, linked into this test.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

#include "RcTestSupport.h"
#include "platform/resource_table.h"

namespace {

// Checks the resource table linked into this test in two ways: against literal values, and field
// by field against a fresh parse of the script it was generated from. The literal test finds its
// entries with this linear search, where a non-null name decides the match and the id is ignored,
// while a null name matches only unnamed entries with the given id. The parse test walks table and
// script side by side and relies on both having the same order.
const platform::ResourceEntry* entry(uint16_t type, const char* name, uint16_t id) {
    const platform::ResourceTable& t = platform::program_resources();
    for (size_t i = 0; i < t.count; ++i) {
        const platform::ResourceEntry& e = t.entries[i];
        bool same_name = name ? (e.name && std::strcmp(e.name, name) == 0) : !e.name;
        if (e.type == type && same_name && (name || e.id == id))
            return &e;
    }
    return nullptr;
}

// Gives an empty string when the fixture cannot be opened, so callers check the size before
// comparing contents.
std::string bytes_of(const char* fixture) {
    std::ifstream in(std::filesystem::path(TAVIRUNE_RC_FIXTURES) / fixture, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Literal values, so that a fault shared by the parser and the writer still shows.
TEST(RcGeneratedTable, HoldsTheFixtureResources) {
    // The six are the named and the numbered blob, the empty resource 7, one menu and two dialogs,
    // each looked up below; a new resource in the fixture changes this count.
    EXPECT_EQ(platform::program_resources().count, 6u);

    const std::string blob = bytes_of("blob.bin");
    ASSERT_EQ(blob.size(), 19u);
    // Both entries must hold the same file's bytes, one found by name and the other by id 12; the
    // 0 beside BLOB plays no part in the lookup.
    for (auto [name, id] : {std::pair<const char*, uint16_t>{"BLOB", 0}, {nullptr, 12}}) {
        const platform::ResourceEntry* e = entry(4242, name, id);
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->size, blob.size());
        EXPECT_EQ(std::memcmp(e->data, blob.data(), blob.size()), 0);
    }
    const platform::ResourceEntry* empty = entry(4242, nullptr, 7);
    ASSERT_NE(empty, nullptr);
    // A resource without any data still has its own entry in the table.
    EXPECT_EQ(empty->size, 0u);

    const platform::ResourceEntry* m = entry(platform::kRtMenu, "BAR MENU", 0);
    ASSERT_NE(m, nullptr);
    // A menu's data is a MenuTemplate object and not a packed byte image, so the size is that of
    // the struct and the cast below reads it directly.
    EXPECT_EQ(m->size, sizeof(platform::MenuTemplate));
    const auto& menu = *static_cast<const platform::MenuTemplate*>(m->data);
    ASSERT_EQ(menu.count, 3);
    // The quotes here, the tab in the third item and the backslash in FULLBOX's caption need
    // escaping in generated C++ source; the comparison is with the text after that escaping is
    // undone.
    EXPECT_STREQ(menu.items[0].text, "&First \"quoted\"");
    EXPECT_EQ(menu.items[0].id, 201);
    EXPECT_EQ(menu.items[0].flags, 0x0001);
    EXPECT_EQ(menu.items[1].flags, 0x0800);
    EXPECT_STREQ(menu.items[2].text, "Tab\there");
    EXPECT_EQ(menu.items[2].id, 202);
    EXPECT_EQ(menu.items[2].flags, 0x0080);

    const platform::ResourceEntry* p = entry(platform::kRtDialog, "PLAINBOX", 0);
    ASSERT_NE(p, nullptr);
    const auto& plain = *static_cast<const platform::DialogTemplate*>(p->data);
    EXPECT_EQ(plain.style, 0x80880000u);
    EXPECT_STREQ(plain.caption, "");
    // Without a font the face is null and the point size 0, whereas an empty caption is an empty
    // string. The style also lacks DS_SETFONT (0x40), which FULLBOX, with its font, has.
    EXPECT_EQ(plain.face, nullptr);
    EXPECT_EQ(plain.point_size, 0);
    EXPECT_EQ(plain.count, 0);

    const platform::ResourceEntry* f = entry(platform::kRtDialog, "FULLBOX", 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->size, sizeof(platform::DialogTemplate));
    const auto& full = *static_cast<const platform::DialogTemplate*>(f->data);
    EXPECT_EQ(full.style, 0x80C00040u);
    EXPECT_EQ(full.x, -5);
    EXPECT_EQ(full.cy, 100);
    // The accented letter is the single byte 0xE9, so the caption has to pass through as raw bytes
    // and not be turned into UTF-8.
    EXPECT_STREQ(full.caption, "Caf\xe9 \\ box");
    EXPECT_EQ(full.point_size, 10);
    EXPECT_STREQ(full.face, "Face");
    ASSERT_EQ(full.count, 2);
    EXPECT_STREQ(full.items[0].class_name, "LISTBOX");
    EXPECT_STREQ(full.items[0].text, "");
    EXPECT_EQ(full.items[0].id, 300);
    EXPECT_EQ(full.items[0].style, 0x50A00011u);
    EXPECT_STREQ(full.items[1].class_name, "EDIT");
    EXPECT_EQ(full.items[1].style, 0x50800000u);
    EXPECT_EQ(full.items[1].cy, 4);
}

// Every field of every entry against an in-process parse of the same script, so nothing the
// parser knows is lost or changed on the way through the generated source.
TEST(RcGeneratedTable, MatchesTheParsedScript) {
    rc::ResourceScript s =
        rc_test::compile_ok(std::filesystem::path(TAVIRUNE_RC_FIXTURES) / "table.rc");
    const platform::ResourceTable& t = platform::program_resources();
    // Entry i is compared with resource i, so equal counts keep both indexes in range, and a
    // generator that reordered entries would fail here.
    ASSERT_EQ(t.count, s.resources.size());
    for (size_t i = 0; i < t.count; ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        const platform::ResourceEntry& e = t.entries[i];
        const rc::Resource& r = s.resources[i];
        EXPECT_EQ(e.type, r.type);
        // A std::string must not be built from a null pointer, so null becomes nullopt first; this
        // also keeps an unnamed entry distinct from one with an empty name.
        EXPECT_EQ(e.name ? std::optional<std::string>(e.name) : std::nullopt, r.name);
        EXPECT_EQ(e.id, r.id);
        if (r.type == platform::kRtMenu) {
            const auto& m = *static_cast<const platform::MenuTemplate*>(e.data);
            ASSERT_EQ(m.count, r.menu.size());
            for (size_t k = 0; k < r.menu.size(); ++k) {
                // The parsed side is a std::string, so this compares characters and not pointers.
                EXPECT_EQ(m.items[k].text, r.menu[k].text);
                EXPECT_EQ(m.items[k].id, r.menu[k].id);
                EXPECT_EQ(m.items[k].flags, r.menu[k].flags);
            }
        } else if (r.type == platform::kRtDialog) {
            const auto& d = *static_cast<const platform::DialogTemplate*>(e.data);
            EXPECT_EQ(d.style, r.dialog.style);
            EXPECT_EQ(d.x, r.dialog.x);
            EXPECT_EQ(d.y, r.dialog.y);
            EXPECT_EQ(d.cx, r.dialog.cx);
            EXPECT_EQ(d.cy, r.dialog.cy);
            EXPECT_EQ(d.caption, r.dialog.caption);
            EXPECT_EQ(d.point_size, r.dialog.point_size);
            EXPECT_EQ(d.face ? std::optional<std::string>(d.face) : std::nullopt, r.dialog.face);
            ASSERT_EQ(d.count, r.dialog.items.size());
            for (size_t k = 0; k < r.dialog.items.size(); ++k) {
                const rc::DialogItem& c = r.dialog.items[k];
                EXPECT_EQ(d.items[k].class_name, c.class_name);
                EXPECT_EQ(d.items[k].text, c.text);
                EXPECT_EQ(d.items[k].id, c.id);
                EXPECT_EQ(d.items[k].style, c.style);
                EXPECT_EQ(d.items[k].x, c.x);
                EXPECT_EQ(d.items[k].y, c.y);
                EXPECT_EQ(d.items[k].cx, c.cx);
                EXPECT_EQ(d.items[k].cy, c.cy);
            }
        } else {
            ASSERT_EQ(e.size, r.bytes.size());
            // An empty vector may give a null data pointer, which memcmp must not be passed even
            // for a length of zero.
            if (!r.bytes.empty()) {
                EXPECT_EQ(std::memcmp(e.data, r.bytes.data(), r.bytes.size()), 0);
            }
        }
    }
}

}  // namespace
