// SPDX-License-Identifier: MIT
// The tavirune executable as built: the X libraries' entry points it leaves for the dynamic
// linker are public ones only.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

// The names that the executable takes from shared libraries, as binutils' nm lists its dynamic
// symbol table; the version suffix (`@GLIBC_2.34`) is cut off.
std::set<std::string> undefined_dynamic_symbols(const std::string& binary, std::string* problem) {
    std::set<std::string> names;
    std::string command = "nm -D --undefined-only --format=posix '" + binary + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        *problem = "nm could not be started";
        return names;
    }
    std::string output;
    char buffer[4096];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, count);
    int status = pclose(pipe);
    if (status != 0) {
        *problem = "nm failed: " + output;
        return names;
    }
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        std::string line = output.substr(start, end - start);
        start = end + 1;
        std::string name = line.substr(0, line.find(' '));
        names.insert(name.substr(0, name.find('@')));
    }
    return names;
}

// The X libraries mark their internal entry points with a leading `_X`: libX11's own reading
// and writing (`_XSend`, `_XReply`, `_XEnq`, `_XError`, `_XEventsQueued`), the lock functions
// that its `LockDisplay` macro calls through (`_XLockMutex_fn`), libXi's and libXext's helpers
// (`_XiGetExtensionVersion`, `_XGetBitsPerPixel`). They change with the library's inside, and
// code that calls them shares the library's state without its rules. What the compiler and the
// C and C++ libraries add starts otherwise: `__gmon_start__`, `_ITM_*`, `_Unwind_*`, `_Z...`
// for C++ names, `__asan_*` under the sanitizers. So the rule is the prefix itself, whichever
// library would supply the name.
TEST(LinkedSymbols, TheExecutableUsesNoPrivateEntryPointOfTheXLibraries) {
    std::string problem;
    std::set<std::string> names = undefined_dynamic_symbols(TAVIRUNE_BINARY, &problem);
    ASSERT_TRUE(problem.empty()) << problem;
    // The list is read whole: the display is opened through the public call.
    ASSERT_TRUE(names.count("XOpenDisplay")) << "nm listed no XOpenDisplay for " TAVIRUNE_BINARY;
    std::string private_names;
    for (const std::string& name : names) {
        if (name.rfind("_X", 0) == 0)
            private_names += " " + name;
    }
    EXPECT_TRUE(private_names.empty()) << "private X library entry points:" << private_names;
}

}  // namespace
