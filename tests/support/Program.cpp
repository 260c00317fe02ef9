// SPDX-License-Identifier: MIT
// The program, or its engine, on the simulated desktop.
#include "tests/support/Program.h"

#include "app/winapp.h"
#include "engine/shapes.h"
#include "engine/slots.h"
#include "platform/Platform.h"
#include "platform/kernel/Kernel.h"
#include "platform/user/Cursors.h"
#include "res/resource.h"

namespace tavirune::test {

// Starts the platform on the simulated desktop, and on top of that prepares the engine or drives
// the program's window by messages. The base constructor runs before Engine's body, so the
// platform is already up when shapes are captured. The desktop is a member and so outlives the
// stop call in the destructor.
ProgramDesktop::ProgramDesktop() {
    platform::start(sim);
    hInst = platform::kernel::program_instance();
}

ProgramDesktop::~ProgramDesktop() {
    platform::stop();
}

Engine::Engine(int refused_block) {
    // The refusal must be in place before the capture below, which is the step meant to meet it.
    if (refused_block >= 0)
        sim.set_shape_block_lockable(refused_block, false);
    CaptureShapes();
    ResetAllSlots();
}

Engine::Engine(const std::string& windows_directory) {
    sim.set_windows_directory(windows_directory);
    CaptureShapes();
    ResetAllSlots();
}

std::vector<uint8_t> ShapeBlock(int iStd) {
    const uint8_t* block = platform::user::shape_block(iStd);
    return std::vector<uint8_t>(block, block + SHAPE_BLOCK_SIZE);
}

std::vector<uint8_t> SavedShape(int iStd) {
    return std::vector<uint8_t>(SavedShapes[iStd], SavedShapes[iStd] + SHAPE_BLOCK_SIZE);
}

HWND MainWindow() {
    return FindWindow("TaviRune", "Tavirune");
}

void PickAnimation(int iStd, int iAnim) {
    HWND hwnd = MainWindow();
    HWND cursors = GetDlgItem(hwnd, ID_CURSORLIST);
    HWND anims = GetDlgItem(hwnd, ID_ANIMLIST);
    SendMessage(cursors, LB_SETCURSEL, static_cast<WPARAM>(iStd), 0);
    // LB_SETCURSEL does not notify the parent, so the selection change a click would cause is sent
    // by hand.
    SendMessage(hwnd, WM_COMMAND, ID_CURSORLIST, MAKELPARAM(cursors, LBN_SELCHANGE));
    SendMessage(anims, LB_SETCURSEL, static_cast<WPARAM>(iAnim), 0);
    SendMessage(hwnd, WM_COMMAND, ID_ANIMLIST, MAKELPARAM(anims, LBN_SELCHANGE));
}

}  // namespace tavirune::test
