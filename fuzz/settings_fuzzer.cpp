// SPDX-License-Identifier: MIT
// Fuzzes LoadSettings with arbitrary file contents, then checks what each cursor was given and
// what the next save writes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/winapp.h"
#include "engine/catalogue.h"
#include "engine/shapes.h"
#include "engine/slots.h"
#include "platform/Platform.h"
#include "platform/kernel/Kernel.h"
#include "platform/sim/SimDesktop.h"
#include "store/settings.h"

namespace {

struct Harness {
    platform::sim::SimDesktop sim;
    std::string path;

    Harness() {
        char pattern[] = "/tmp/tavirune-fuzz-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            std::abort();
        sim.set_windows_directory(std::string(pattern));
        path = std::string(pattern) + "/" SETTINGS_FILE_NAME;
        platform::start(sim);
        hInst = platform::kernel::program_instance();
        CaptureShapes();
        ResetAllSlots();
    }
};

Harness& harness() {
    static Harness h;
    return h;
}

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Harness& h = harness();
    FILE* fp = std::fopen(h.path.c_str(), "wb");
    Check(fp != nullptr);
    if (size > 0)
        Check(std::fwrite(data, 1, size, fp) == size);
    Check(std::fclose(fp) == 0);

    ResetAllSlots();
    LoadSettings();

    // Each word the file reaches names its row when the row exists; every other cursor keeps
    // "(default)", with that row's frames loaded.
    uint8_t record[14] = {};
    for (int i = 0; i < 7; ++i) {
        unsigned word = 0;
        if (size >= size_t(2 * i + 2))
            word = data[2 * i] | (data[2 * i + 1] << 8);
        else if (size == size_t(2 * i + 1))
            word = data[2 * i];
        int16_t expected = word < NUM_ANIMS ? static_cast<int16_t>(word) : 0;
        Check(Slots[i].iAnim == expected);
        Check(Slots[i].nFrames == AnimTable[expected].nFrames);
        record[2 * i] = static_cast<uint8_t>(expected);
    }

    // The next save writes exactly those choices back, 14 bytes.
    SaveSettings();
    fp = std::fopen(h.path.c_str(), "rb");
    Check(fp != nullptr);
    uint8_t saved[15];
    size_t n = std::fread(saved, 1, sizeof saved, fp);
    std::fclose(fp);
    Check(n == 14);
    for (int i = 0; i < 14; ++i)
        Check(saved[i] == record[i]);
    return 0;
}
