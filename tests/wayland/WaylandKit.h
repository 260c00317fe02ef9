// SPDX-License-Identifier: MIT
// What the tests of Wayland sessions share: a private folder that other users can reach, a
// private D-Bus session bus, and the pointer as a compositor's screenshot shows it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/Surface.h"
#include "tests/x11/ProgramKit.h"
#include "tests/x11/ProgramRun.h"

namespace tavirune::waylandtest {

using platform::gdi::Surface;
using tavirune::x11test::ChildProcess;
using tavirune::x11test::Frame;
using tavirune::x11test::User;
using tavirune::x11test::Variables;

// A fresh folder under /tmp (mode 0755, so that an unprivileged compositor can reach what
// is put in it, wherever the checkout is), removed with everything in it at the end, after
// whatever a session mounted there (the document portal's FUSE folder) is gone.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& tag);
    ~ScratchFolder();

    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// A folder made for a user (owner and mode), its parents as they are.
bool make_folder_for(const std::string& path, std::optional<User> user, unsigned mode);

// A private session bus from dbus-run-session, started with exactly these variables (its
// services, dconf's among them, inherit them); it ends with this object.
class SessionBus {
public:
    SessionBus(const Variables& environment, const std::string& log,
               std::optional<User> user = std::nullopt);

    bool ok() const { return !m_address.empty(); }
    const std::string& address() const { return m_address; }

private:
    std::unique_ptr<ChildProcess> m_process;
    std::string m_address;
};

// The 64x64 square around (x, y) as 0xRRGGBB values, row by row; off-screen pixels are 0.
std::vector<uint32_t> square_around(const Surface& shot, int x, int y);

// Whether the square around (x, y) has no pure black and no pure white pixel, so that a
// pointer drawn there shows each of its pixels as black, white or transparent beyond doubt.
bool plain_around(const Surface& bare, int x, int y);

// The frame of these that the screenshot shows with its hot spot exactly at (x, y), its
// black and white pixels as they are and its transparent ones as the bare screenshot (the
// same screen without the pointer); an inverted pixel as black or white. -1 for none.
int frame_at(const Surface& shot, const Surface& bare, const std::vector<Frame>& frames, int x,
             int y);

// The square around (x, y) of each screenshot, side by side and scaled up four times
// (nearest neighbour), as a PNG at path.
bool save_pointer_strip(const std::vector<Surface>& shots, int x, int y, const std::string& path);

}  // namespace tavirune::waylandtest
