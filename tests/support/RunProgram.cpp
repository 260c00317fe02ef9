// SPDX-License-Identifier: MIT
// Running the program's WinMain on the simulated desktop.
#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "platform/kernel/Kernel.h"
#include "tests/support/Scenario.h"

namespace tavirune::test {

ProgramRun RunProgram(platform::sim::SimDesktop& sim, int nCmdShow) {
    ProgramRun run;
    platform::start(sim);
    char no_arguments[] = "";
    try {
        run.exit_code = WinMain(platform::kernel::program_instance(), 0, no_arguments, nCmdShow);
    } catch (const platform::sim::ScriptExhausted&) {
        run.script_exhausted = true;
    } catch (const platform::sim::FatalExit& e) {
        run.fatal_message = e.what();
    }
    // Steps that never ran would hide their checks.
    EXPECT_TRUE(sim.script_done()) << "the program ended before its script did";
    return run;
}

void stop_platform() {
    platform::stop();
}

}  // namespace tavirune::test
