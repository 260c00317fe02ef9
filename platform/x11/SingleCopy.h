// SPDX-License-Identifier: MIT
// One copy of the program per X screen: the first copy owns a selection; a later copy finds
// the first one's main window and brings it forward.
#pragma once

#include <string>

#include "platform/x11/Connection.h"

namespace platform::x11 {

class SingleCopy {
public:
    explicit SingleCopy(Connection& connection);
    // Gives the selection up with its window, unless the connection is gone.
    ~SingleCopy();

    SingleCopy(const SingleCopy&) = delete;
    SingleCopy& operator=(const SingleCopy&) = delete;

    // Takes the screen's "running" selection through a small hidden window, unless another
    // client owns it already. True when this process is the first copy.
    bool claim();

    // Looks among the desktop's top-level client windows of other processes for one with
    // this WM_CLASS class and WM_NAME (case ignored), and remembers it.
    bool find(const std::string& class_name, const std::string& title);
    // Maps and raises the window found and asks the window manager to activate it.
    void activate();

private:
    Connection& m_connection;
    XId m_owner = 0;
    XId m_found = 0;
};

}  // namespace platform::x11
