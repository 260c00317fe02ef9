// SPDX-License-Identifier: MIT
// A seeded monkey on the simulated desktop: random clicks, drags, keys, boxes, menus, minimises
// and restores for a long stretch of virtual time. The program must not crash or leak, and it
// must hold as many live handles of each kind at the end as after the first restore.
//
// TAVIRUNE_MONKEY_SEED replays a run; TAVIRUNE_MONKEY_TICKS makes it longer (scripts/monkey.sh).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/winapp.h"
#include "platform/HandleSpace.h"
#include "platform/Input.h"
#include "platform/kernel/Kernel.h"
#include "platform/resource_table.h"
#include "platform/sim/SimDesktop.h"
#include "platform/user/User.h"
#include "res/resource.h"
#include "tests/support/Program.h"
#include "tests/support/RecordingProgman.h"
#include "tests/support/Scenario.h"

namespace {

using platform::HandleKind;
using platform::sim::SimDesktop;
using namespace tavirune::test;

constexpr uint64_t kTickMs = 50;

using Counts = std::map<std::string, size_t>;

Counts LiveHandles() {
    const std::pair<const char*, HandleKind> kinds[] = {
        {"windows", HandleKind::Window},  {"menus", HandleKind::Menu},
        {"GDI objects", HandleKind::Gdi}, {"cursors", HandleKind::Cursor},
        {"icons", HandleKind::Icon},      {"timers", HandleKind::Timer},
    };
    Counts counts;
    for (const auto& [name, kind] : kinds)
        counts[name] = platform::HandleSpace::the().live_count(kind);
    // A found resource keeps its handle for the whole run (a fixed number at most, one for each
    // resource of the program); the handles of loaded ones must all be given back.
    counts["loaded resources"] = platform::kernel::loaded_resource_count();
    counts["resource handles beyond the found ones"] =
        platform::HandleSpace::the().live_count(HandleKind::Resource) -
        platform::kernel::found_resource_count();
    return counts;
}

std::string Describe(const Counts& counts) {
    std::string text;
    for (const auto& [name, count] : counts)
        text += name + "=" + std::to_string(count) + " ";
    return text;
}

uint64_t EnvNumber(const char* name, uint64_t fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::strtoull(value, nullptr, 10) : fallback;
}

HWND OpenPopup() {
    return FindWindow("#32768", nullptr);
}

// The user, at random. Each step does one thing and then waits a random while.
class Monkey {
public:
    Monkey(SimDesktop& sim, uint64_t seed, uint64_t ticks)
        : m_sim(sim), m_rng(seed), m_end_ms(ticks * kTickMs) {}

    void start() {
        m_sim.then([this] { OpenIcon(MainWindow()); });
        m_sim.pause(200).then([this] {
            m_after_first_restore = LiveHandles();
            step();
        });
    }

    const Counts& after_first_restore() const { return m_after_first_restore; }
    const Counts& at_end() const { return m_at_end; }
    size_t actions() const { return m_actions; }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

    void step() {
        if (m_sim.now_ms() >= m_end_ms) {
            settle(0);
            return;
        }
        act();
        ++m_actions;
        m_sim.pause(static_cast<uint32_t>(pick(400))).then([this] { step(); });
    }

    POINT somewhere() {
        RECT r{0, 0, m_sim.screen_width(), m_sim.screen_height()};
        HWND hwnd = MainWindow();
        if (hwnd != 0 && !IsIconic(hwnd) && pick(4) != 0)
            GetWindowRect(hwnd, &r);
        return POINT{r.left - 8 + pick(r.right - r.left + 16),
                     r.top - 8 + pick(r.bottom - r.top + 16)};
    }

    void act() {
        HWND main = MainWindow();
        if (main == 0)
            return;
        if (HWND popup = OpenPopup()) {
            // A menu is open: an item other than Close (the monkey keeps the program running),
            // or away from it.
            HMENU hmenu = platform::user::popup_menu_of(popup);
            int count = GetMenuItemCount(hmenu);
            char item[128] = {};
            if (pick(3) == 0 && count > 0 &&
                GetMenuString(hmenu, static_cast<UINT>(pick(count)), item, sizeof item,
                              MF_BYPOSITION) > 0 &&
                std::string(item).find("Close") == std::string::npos)
                m_sim.choose_menu_item(item);
            else
                m_sim.key(VK_ESCAPE);
            return;
        }
        switch (pick(12)) {
            case 0:
            case 1:
            case 2: {
                POINT p = somewhere();
                if (pick(5) == 0) {
                    // A double click on the system-menu box would close the program.
                    RECT r;
                    GetWindowRect(main, &r);
                    if (!IsIconic(main) && p.x < r.left + 28 && p.y < r.top + 28)
                        p.x += 28;
                    m_sim.double_click(p.x, p.y);
                } else {
                    m_sim.click(p.x, p.y, pick(6) == 0 ? VK_RBUTTON : VK_LBUTTON);
                }
                break;
            }
            case 3: {
                POINT p = somewhere();
                m_sim.move_pointer(p.x, p.y);
                m_sim.press();
                for (int i = pick(6); i >= 0; --i) {
                    p = somewhere();
                    m_sim.move_pointer(p.x, p.y);
                }
                m_sim.release();
                break;
            }
            case 4:
            case 5: {
                static const int keys[] = {VK_UP,     VK_DOWN,  VK_LEFT, VK_RIGHT, VK_HOME,
                                           VK_END,    VK_PRIOR, VK_NEXT, VK_TAB,   VK_RETURN,
                                           VK_ESCAPE, VK_SPACE, 'A',     'H',      'S',
                                           'D',       'R',      '7'};
                m_sim.key(keys[pick(sizeof keys / sizeof keys[0])]);
                break;
            }
            case 6: {
                // The menu bar's commands and the system menu; never Alt+F4.
                static const int keys[] = {'I', 'A', VK_SPACE, 'T', 'X'};
                m_sim.alt_key(keys[pick(sizeof keys / sizeof keys[0])]);
                break;
            }
            case 7:
                if (m_sim.open_box() != nullptr) {
                    static const int answers[] = {IDOK, IDCANCEL, IDYES, IDNO};
                    m_sim.answer_box(answers[pick(4)]);
                }
                break;
            case 8:
                platform::input::minimize_requested(main);
                break;
            case 9:
                if (pick(2) == 0) {
                    platform::input::restore_requested(main);
                } else if (IsIconic(main)) {
                    RECT icon = m_sim.icon_rect(main);
                    m_sim.double_click((icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2);
                }
                break;
            case 10:
                if (IsIconic(main)) {
                    RECT icon = m_sim.icon_rect(main);
                    m_sim.click((icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2);
                }
                break;
            default:
                m_sim.move_pointer(somewhere().x, somewhere().y);
                break;
        }
    }

    // Closes whatever is open and restores the window, a step at a time; then gives every
    // cursor "(default)" again, as it had after the first restore, counts the handles and
    // ends the program.
    void settle(int round) {
        HWND main = MainWindow();
        bool busy = true;
        if (OpenPopup() != 0)
            m_sim.key(VK_ESCAPE);
        else if (m_sim.open_box() != nullptr)
            m_sim.answer_box(round % 2 == 0 ? IDCANCEL : IDNO) || m_sim.answer_box(IDOK);
        else if (FindWindow(nullptr, "About Tavirune") != 0)
            m_sim.key(VK_ESCAPE);
        else if (main != 0 && IsIconic(main))
            OpenIcon(main);
        else
            busy = false;
        if (busy && round < 50) {
            m_sim.pause(100).then([this, round] { settle(round + 1); });
            return;
        }
        m_sim.then([] {
            for (int iStd = 6; iStd >= 0; --iStd)
                PickAnimation(iStd, 0);
        });
        m_sim.pause(200).then([this] {
            m_at_end = LiveHandles();
            PostMessage(MainWindow(), WM_CLOSE, 0, 0);
        });
    }

    SimDesktop& m_sim;
    std::mt19937_64 m_rng;
    uint64_t m_end_ms;
    size_t m_actions = 0;
    Counts m_after_first_restore, m_at_end;
};

}  // namespace

TEST(Monkey, RandomUseNeverCrashesLeaksOrLosesHandles) {
    const uint64_t seed = EnvNumber("TAVIRUNE_MONKEY_SEED", std::random_device{}());
    const uint64_t ticks = EnvNumber("TAVIRUNE_MONKEY_TICKS", 4000);
    SCOPED_TRACE("replay with TAVIRUNE_MONKEY_SEED=" + std::to_string(seed) +
                 " TAVIRUNE_MONKEY_TICKS=" + std::to_string(ticks));
    RunInChild([&] {
        SimDesktop sim;
        sim.set_windows_directory(TestDirectory("monkey"));
        auto progman = RecordingProgman::Register(&sim);
        Monkey monkey(sim, seed, ticks);
        monkey.start();
        ProgramRun run = RunProgram(sim);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_FALSE(run.script_exhausted);
        EXPECT_FALSE(run.fatal_message.has_value()) << *run.fatal_message;
        EXPECT_GE(sim.now_ms(), ticks * kTickMs);
        EXPECT_LE(platform::kernel::found_resource_count(), platform::program_resources().count);
        EXPECT_EQ(monkey.at_end(), monkey.after_first_restore())
            << "after the first restore: " << Describe(monkey.after_first_restore())
            << "\nat the end: " << Describe(monkey.at_end());
        std::printf("monkey: seed %llu, %llu ticks of virtual time, %zu actions, %zu boxes\n",
                    static_cast<unsigned long long>(seed),
                    static_cast<unsigned long long>(sim.now_ms() / kTickMs), monkey.actions(),
                    sim.boxes().size());
        stop_platform();
    });
}
