// SPDX-License-Identifier: MIT
// The program, or its engine, on the simulated desktop: fixtures that start the platform as the
// program finds it, and the program's own windows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sim/SimDesktop.h"
#include "platform/win16.h"

namespace tavirune::test {

// The platform started on a fresh simulated desktop, with the program's instance handle set as
// WinMain sets it; stopped again at the end.
class ProgramDesktop {
public:
    ProgramDesktop();
    ~ProgramDesktop();
    ProgramDesktop(const ProgramDesktop&) = delete;
    ProgramDesktop& operator=(const ProgramDesktop&) = delete;

    platform::sim::SimDesktop sim;
};

// The engine as WM_CREATE leaves it just before the settings are loaded: the shapes captured,
// every slot on "(default)".
class Engine : public ProgramDesktop {
public:
    // refused_block: a standard cursor whose shape block the desktop will not lend (-1: none).
    explicit Engine(int refused_block = -1);
    // With this as the Windows directory, where the settings file lives.
    explicit Engine(const std::string& windows_directory);
};

// Standard cursor iStd's shape block as the platform holds it, and the engine's saved copy.
std::vector<uint8_t> ShapeBlock(int iStd);
std::vector<uint8_t> SavedShape(int iStd);

// The program's main window, or 0 while there is none.
HWND MainWindow();

// Makes a pick in the settings window's two lists, as a user's clicks would: the cursor, then
// its animation.
void PickAnimation(int iStd, int iAnim);

}  // namespace tavirune::test
