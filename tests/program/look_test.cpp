// SPDX-License-Identifier: MIT
// What the user sees on the simulated desktop, pixel for pixel against golden pictures: the
// program as an icon, its settings window, its About box and its install question.
#include <gtest/gtest.h>

#include "platform/sim/SimDesktop.h"
#include "tests/support/Golden.h"
#include "tests/support/Program.h"
#include "tests/support/Scenario.h"

using platform::sim::SimDesktop;
using namespace tavirune::test;

TEST(Look, TheProgramAsAnIconItsWindowItsAboutBoxAndItsInstallQuestion) {
    RunInChild([] {
        SimDesktop sim;
        sim.set_windows_directory(TestDirectory("look"));
        sim.then([&] {
               sim.move_pointer(300, 200);
               ExpectMatchesGolden(sim.screenshot(), "desktop-icon");
               RECT icon = sim.icon_rect(MainWindow());
               sim.click(icon.left + 16, icon.top + 16);
           })
            .then([&] { sim.choose_menu_item("Se&ttings..."); })
            .pause(200)
            .then([&] {
                sim.move_pointer(500, 400);
                ExpectMatchesGolden(sim.screenshot(), "settings-restored");
                sim.alt_key('A');
            })
            .pause(200)
            .then([&] {
                ExpectMatchesGolden(sim.screenshot(), "about-box");
                sim.key(VK_ESCAPE);
            })
            .then([&] { sim.alt_key('I'); })
            .pause(200)
            .then([&] {
                ExpectMatchesGolden(sim.screenshot(), "install-question");
                sim.answer_box(IDCANCEL);
            })
            .then([] { PostMessage(MainWindow(), WM_SYSCOMMAND, SC_CLOSE, 0); });
        EXPECT_EQ(RunProgram(sim).exit_code, 0);
    });
}
