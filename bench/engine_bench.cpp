// SPDX-License-Identifier: MIT
// What the cursor engine costs: the tick that runs twenty times a second, an assignment, and
// the program's start-up up to its first frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/winapp.h"
#include "engine/catalogue.h"
#include "engine/shapes.h"
#include "engine/slots.h"
#include "engine/tick.h"
#include "platform/Platform.h"
#include "platform/kernel/Kernel.h"
#include "platform/sim/SimDesktop.h"

namespace {

using platform::sim::SimDesktop;

constexpr int16_t kTetris = 13;

// The engine's state as a new process has it, so that each run of the program starts afresh.
void ClearEngine() {
    std::memset(Slots, 0, sizeof Slots);
    std::memset(SavedShapes, 0, sizeof SavedShapes);
    std::memset(lpShape, 0, sizeof lpShape);
    fShapesUnavailable = 0;
    hcurRefresh = 0;
    iActiveStd = 0;
    iFrame = 0;
    nFrameCountdown = 0;
}

// The platform on a simulated desktop, with the engine as WM_CREATE leaves it and "Tetris" on
// the Arrow, whose system handle is on screen.
class Engine {
public:
    Engine() {
        ClearEngine();
        platform::start(m_sim);
        hInst = platform::kernel::program_instance();
        CaptureShapes();
        ResetAllSlots();
        AssignAnimation(0, kTetris);
        SetCursor(LoadCursor(0, IDC_ARROW));
        AnimateCursor();
    }
    ~Engine() {
        ResetAllSlots();
        ReleaseShapes();
        platform::stop();
    }

private:
    SimDesktop m_sim;
};

// A tick with nothing due: one GetCursor, one comparison, one countdown.
void BM_SteadyTick(benchmark::State& state) {
    Engine engine;
    for (auto _ : state) {
        nFrameCountdown = 3;
        AnimateCursor();
    }
}
BENCHMARK(BM_SteadyTick);

// A tick that shows a frame: the step, two mask copies into the shape block and a SetCursor.
void BM_DueFrame(benchmark::State& state) {
    Engine engine;
    for (auto _ : state) {
        nFrameCountdown = 1;
        AnimateCursor();
    }
}
BENCHMARK(BM_DueFrame);

// Giving the Arrow "Tetris" again: 46 frames freed, then 46 images opened and cursors made.
void BM_AssignTetris(benchmark::State& state) {
    Engine engine;
    for (auto _ : state)
        AssignAnimation(0, kTetris);
}
BENCHMARK(BM_AssignTetris);

std::string SettingsDirectory() {
    static std::string dir;
    if (dir.empty()) {
        char pattern[] = "/tmp/tavirune-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            std::abort();
        dir = pattern;
        const unsigned char words[14] = {kTetris, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        FILE* fp = std::fopen((dir + "/TAVIRUNE.DAT").c_str(), "wb");
        if (fp == nullptr)
            std::abort();
        std::fwrite(words, 1, sizeof words, fp);
        std::fclose(fp);
    }
    return dir;
}

// The real WinMain from its first line to the first frame on screen: class, window, WM_CREATE
// with the settings file giving the Arrow "Tetris", showing the window, and the first tick.
// Platform start and the shut-down after the frame are not counted.
void BM_StartUpToFirstFrame(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        ClearEngine();
        SimDesktop sim;
        sim.set_windows_directory(SettingsDirectory());
        platform::start(sim);
        Clock::time_point start, first_frame;
        bool shown = false;
        sim.pause(50).then([&] {
            first_frame = Clock::now();
            shown = iFrame == 1;
            PostMessage(FindWindow("TaviRune", "Tavirune"), WM_CLOSE, 0, 0);
        });
        char no_arguments[] = "";
        start = Clock::now();
        try {
            WinMain(platform::kernel::program_instance(), 0, no_arguments, SW_SHOWMINNOACTIVE);
        } catch (const platform::sim::ScriptExhausted&) {
        }
        platform::stop();
        if (!shown) {
            state.SkipWithError("the first tick did not show frame 1");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(first_frame - start).count());
    }
}
BENCHMARK(BM_StartUpToFirstFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
