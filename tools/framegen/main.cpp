// SPDX-License-Identifier: MIT
// tavirune-framegen: writes the frame images, their resource script, the icon and cursor 9999.
#include <cstdio>
#include <exception>

#include "framegen.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <resource directory>\n", argv[0]);
        return 2;
    }
    try {
        const std::string error = framegen::write_resources(argv[1]);
        if (!error.empty()) {
            std::fprintf(stderr, "tavirune-framegen: %s\n", error.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tavirune-framegen: %s\n", e.what());
        return 1;
    }
    return 0;
}
