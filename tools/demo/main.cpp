// SPDX-License-Identifier: MIT
// tavirune-demo: Tavirune on the simulated desktop, through a tour, as screenshots and a GIF.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "Tour.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path out = argv[1];
    fs::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "tavirune-demo: cannot create %s: %s\n", out.c_str(),
                     ec.message().c_str());
        return 1;
    }

    // The program keeps its settings file in its Windows directory; the tour gets a fresh one
    // so that it starts from the standard cursors and leaves nothing behind.
    std::string pattern = (fs::temp_directory_path() / "tavirune-demo-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("tavirune-demo: cannot make a temporary directory");
        return 1;
    }

    demo::TourOptions options;
    options.out_dir = out.string();
    options.windows_dir = pattern;
    const demo::TourResult result = demo::run_tour(options);
    fs::remove_all(pattern, ec);

    if (!result.error.empty()) {
        std::fprintf(stderr, "tavirune-demo: %s\n", result.error.c_str());
        return 1;
    }
    for (const char* name : {"settings.png", "about.png", "desktop.png"})
        std::printf("%s\n", (out / name).c_str());
    if (result.film)
        std::printf("%s\n", (out / "tour.gif").c_str());
    else
        std::fprintf(stderr, "tavirune-demo: built without giflib, so there is no tour.gif\n");
    return 0;
}
