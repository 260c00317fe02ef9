// SPDX-License-Identifier: MIT
// A test fixture with its own Xvfb server, the test cursor theme and the user's connection.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "tests/support/Scenario.h"
#include "tests/x11/TestDesk.h"
#include "tests/x11/XvfbServer.h"

namespace tavirune::x11test {

class XvfbTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (XvfbServer::binary().empty())
            GTEST_SKIP() << "Xvfb is not installed";
        server = std::make_unique<XvfbServer>(server_arguments());
        ASSERT_TRUE(server->ok()) << "Xvfb did not start";
        setenv("DISPLAY", server->display().c_str(), 1);
        // The tests see our windows at the size they draw them, whatever the scale of the
        // desktop they run from; a test that wants a scaled screen says so to its server.
        unsetenv("TAVIRUNE_SCALE");
        unsetenv("GDK_SCALE");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = tavirune::test::TestDirectory(std::string("x11-") + info->test_suite_name() + "-" +
                                            info->name());
        install_test_theme(dir + "/icons");
        desk = std::make_unique<TestDesk>(server->display());
        ASSERT_TRUE(desk->ok()) << "cannot connect to " << server->display();
    }

    // What the server is started with beyond the usual; a test can take an extension away.
    virtual std::vector<std::string> server_arguments() const { return {}; }

    void TearDown() override {
        desk.reset();
        server.reset();
    }

    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<TestDesk> desk;
    std::string dir;
};

}  // namespace tavirune::x11test
