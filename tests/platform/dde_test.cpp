// SPDX-License-Identifier: MIT
// DDEML client semantics: instances, string handles, conversations and execute transactions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/dde/Ddeml.h"
#include "platform/win16.h"
#include "tests/support/RecordingProgman.h"

namespace {

namespace dde = platform::dde;
using tavirune::test::RecordingProgman;

// This value and the next two are used just in the table of refused transactions further down; the
// accepted cases take their constants from the headers.
constexpr UINT kXtypRequest = 0x20B0;
constexpr UINT kXtypPoke = 0x4090;
constexpr UINT kCfBitmap = 2;

// Answers 0 to whatever it is called with, so the tests judge by return values, the last error and
// the server's own record, not by callbacks.
HDDEDATA CALLBACK IgnoreCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, DWORD, DWORD) {
    return 0;
}

class DdeTest : public ::testing::Test {
protected:
    // The DDE state outlives a single test, so it is cleared before the server is registered. The
    // exact live counts checked below depend on starting from zero.
    void SetUp() override {
        dde::reset();
        server = RecordingProgman::Register();
    }
    // Tests may leave instances, conversations and strings open; this reset keeps them out of the
    // next test's counts.
    void TearDown() override { dde::reset(); }

    // The id has to be 0 going in, because a non-zero one is refused. A failed expectation here
    // does not stop the calling test.
    DWORD initialize() {
        DWORD id = 0;
        EXPECT_EQ(DdeInitialize(&id, IgnoreCallback, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
        EXPECT_NE(id, 0u);
        return id;
    }

    // Returns 0 when no conversation comes about and leaves the last error for the caller to read.
    // The two string handles are not freed, so they stay in the live count until their instance
    // ends.
    HCONV connect(DWORD id, const char* service, const char* topic) {
        HSZ hszService = DdeCreateStringHandle(id, service, CP_WINANSI);
        HSZ hszTopic = DdeCreateStringHandle(id, topic, CP_WINANSI);
        return DdeConnect(id, hszService, hszTopic, nullptr);
    }

    // Tests set accept and accept_execute to steer the server, and read topics, commands and
    // command_topics to see what reached it.
    std::shared_ptr<RecordingProgman> server;
};

TEST_F(DdeTest, ConnectFindsTheServerByNameIgnoringCase) {
    DWORD id = initialize();
    EXPECT_NE(connect(id, "progman", "System"), 0u);
    ASSERT_EQ(server->topics.size(), 1u);
    EXPECT_EQ(server->topics[0], "System");
    EXPECT_EQ(DdeGetLastError(id), DMLERR_NO_ERROR);
}

// Refusal comes about in two ways, an unknown service name and a known server that declines; the
// client sees the same 0 and the same error for both.
TEST_F(DdeTest, NoConversationWithoutAWillingServer) {
    DWORD id = initialize();
    EXPECT_EQ(connect(id, "NOSUCH", "PROGMAN"), 0u);
    EXPECT_EQ(DdeGetLastError(id), DMLERR_NO_CONV_ESTABLISHED);
    // Reading the error clears it.
    EXPECT_EQ(DdeGetLastError(id), DMLERR_NO_ERROR);

    server->accept = false;
    EXPECT_EQ(connect(id, "PROGMAN", "PROGMAN"), 0u);
    EXPECT_EQ(DdeGetLastError(id), DMLERR_NO_CONV_ESTABLISHED);
    // A refused connect must not leave a half-made conversation in the count.
    EXPECT_EQ(dde::live_conversations(), 0u);
}

// The literal holds six characters, two zeros and then TAIL. With a count of 8 the server must get
// the six characters and both zeros.
TEST_F(DdeTest, ExecuteHandsTheServerExactlyTheBytesGiven) {
    DWORD id = initialize();
    HCONV hconv = connect(id, "PROGMAN", "PROGMAN");
    ASSERT_NE(hconv, 0u);

    // The bytes after the counted ones must not reach the server, and zeros inside must.
    const char buffer[] = "[Go()]\0\0TAIL";
    DWORD dwResult = 0;
    HDDEDATA hData =
        DdeClientTransaction(buffer, 8, hconv, 0, CF_TEXT, XTYP_EXECUTE, 60111, &dwResult);
    EXPECT_NE(hData, 0u);
    EXPECT_NE(dwResult, 0u);
    ASSERT_EQ(server->commands.size(), 1u);
    // The length is spelled out because a string built from the bare literal would end at the
    // first zero and hold 6 bytes, not 8.
    EXPECT_EQ(server->commands[0], std::string("[Go()]\0\0", 8));
    EXPECT_EQ(server->command_topics[0], "PROGMAN");

    // The recorded transaction shows what the client passed in, timeout included, which the
    // server's own lists do not hold.
    const dde::Transaction* last = dde::last_transaction();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->conversation, hconv);
    EXPECT_EQ(last->format, CF_TEXT);
    EXPECT_EQ(last->type, XTYP_EXECUTE);
    EXPECT_EQ(last->timeout, 60111u);
    EXPECT_TRUE(last->has_result_pointer);
    EXPECT_EQ(last->data.size(), 8u);
}

TEST_F(DdeTest, RefusalsGiveNoDataAndAnError) {
    DWORD id = initialize();
    HCONV hconv = connect(id, "PROGMAN", "PROGMAN");
    ASSERT_NE(hconv, 0u);
    const char text[] = "[X()]";

    // A server that refuses has still seen the command: it is recorded once, while the client gets
    // 0 and DMLERR_NOTPROCESSED.
    server->accept_execute = false;
    EXPECT_EQ(
        DdeClientTransaction(text, sizeof text, hconv, 0, CF_TEXT, XTYP_EXECUTE, 1000, nullptr),
        0u);
    EXPECT_EQ(DdeGetLastError(id), DMLERR_NOTPROCESSED);
    EXPECT_EQ(server->commands.size(), 1u);

    // Only execute in text is carried; the server never sees anything else.
    server->accept_execute = true;
    // Each row departs from an accepted transaction in one respect, the type or the format. The
    // server is willing again, so the refusal cannot be its doing.
    struct {
        UINT type;
        UINT format;
    } const refused[] = {{kXtypRequest, CF_TEXT}, {kXtypPoke, CF_TEXT}, {XTYP_EXECUTE, kCfBitmap}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(
            DdeClientTransaction(text, sizeof text, hconv, 0, c.format, c.type, 1000, nullptr), 0u);
        // Reading the error clears it, so each pass must have set it anew.
        EXPECT_EQ(DdeGetLastError(id), DMLERR_NOTPROCESSED);
    }
    EXPECT_EQ(server->commands.size(), 1u);

    // A conversation that has ended carries nothing.
    EXPECT_TRUE(DdeDisconnect(hconv));
    // The first call ended the conversation, so the same handle now counts as unknown.
    EXPECT_FALSE(DdeDisconnect(hconv));
    EXPECT_EQ(
        DdeClientTransaction(text, sizeof text, hconv, 0, CF_TEXT, XTYP_EXECUTE, 1000, nullptr),
        0u);
    EXPECT_EQ(server->commands.size(), 1u);
}

// Three creates give two live handles, since the two spellings of one name compare equal and only
// raise its count.
TEST_F(DdeTest, EqualStringsShareOneCountedHandle) {
    DWORD id = initialize();
    HSZ first = DdeCreateStringHandle(id, "PROGMAN", CP_WINANSI);
    HSZ second = DdeCreateStringHandle(id, "progman", CP_WINANSI);
    HSZ other = DdeCreateStringHandle(id, "Other", CP_WINANSI);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(first, second);
    EXPECT_NE(other, first);
    EXPECT_EQ(dde::live_string_handles(), 2u);

    // The shared handle was created twice, so it takes two frees to go. The third free fails, and
    // the one handle left is "Other".
    EXPECT_TRUE(DdeFreeStringHandle(id, first));
    EXPECT_EQ(dde::live_string_handles(), 2u);
    EXPECT_TRUE(DdeFreeStringHandle(id, first));
    EXPECT_EQ(dde::live_string_handles(), 1u);
    EXPECT_FALSE(DdeFreeStringHandle(id, first));
    EXPECT_EQ(DdeGetLastError(id), DMLERR_INVALIDPARAMETER);
}

// Strings are counted per instance: PROGMAN for the first, PROGMAN and Other for the second, three
// in all. Ending the first instance therefore takes away one string and one conversation.
TEST_F(DdeTest, UninitializeEndsOnlyItsOwnConversationsAndStrings) {
    DWORD mine = initialize();
    DWORD other = initialize();
    EXPECT_NE(mine, other);
    HCONV hconvMine = connect(mine, "PROGMAN", "PROGMAN");
    HCONV hconvOther = connect(other, "PROGMAN", "Other");
    ASSERT_NE(hconvMine, 0u);
    ASSERT_NE(hconvOther, 0u);
    EXPECT_EQ(dde::live_instances(), 2u);
    EXPECT_EQ(dde::live_conversations(), 2u);
    EXPECT_EQ(dde::live_string_handles(), 3u);

    EXPECT_TRUE(DdeUninitialize(mine));
    EXPECT_EQ(dde::live_instances(), 1u);
    EXPECT_EQ(dde::live_conversations(), 1u);
    EXPECT_EQ(dde::live_string_handles(), 2u);
    EXPECT_FALSE(DdeDisconnect(hconvMine));
    EXPECT_FALSE(DdeUninitialize(mine));
    // An ended id is of no use for new strings either; the call gives 0.
    EXPECT_EQ(DdeCreateStringHandle(mine, "PROGMAN", CP_WINANSI), 0u);

    EXPECT_TRUE(DdeDisconnect(hconvOther));
    EXPECT_TRUE(DdeUninitialize(other));
    EXPECT_EQ(dde::live_instances(), 0u);
    EXPECT_EQ(dde::live_conversations(), 0u);
    EXPECT_EQ(dde::live_string_handles(), 0u);
}

TEST_F(DdeTest, InitializeFailureHookHoldsUntilCleared) {
    dde::set_initialize_failure(DMLERR_DLL_NOT_INITIALIZED);
    for (int attempt = 0; attempt < 2; ++attempt) {
        DWORD id = 0;
        EXPECT_EQ(DdeInitialize(&id, IgnoreCallback, APPCMD_CLIENTONLY, 0),
                  DMLERR_DLL_NOT_INITIALIZED);
        // A failed initialize leaves the caller's id at 0, so the same variable can be used to try
        // again.
        EXPECT_EQ(id, 0u);
    }
    // A new failure code replaces the old one without clearing the hook in between.
    dde::set_initialize_failure(DMLERR_SYS_ERROR);
    DWORD id = 0;
    EXPECT_EQ(DdeInitialize(&id, IgnoreCallback, APPCMD_CLIENTONLY, 0), DMLERR_SYS_ERROR);
    EXPECT_EQ(dde::live_instances(), 0u);

    dde::set_initialize_failure(0);
    EXPECT_EQ(DdeInitialize(&id, IgnoreCallback, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(dde::live_instances(), 1u);
}

// Three refusals, for a null id pointer, a missing client-only flag and an id that is not 0. None
// of them may leave an instance behind.
TEST_F(DdeTest, InitializeWantsANewClient) {
    DWORD id = 0;
    EXPECT_EQ(DdeInitialize(nullptr, IgnoreCallback, APPCMD_CLIENTONLY, 0),
              DMLERR_INVALIDPARAMETER);
    EXPECT_EQ(DdeInitialize(&id, IgnoreCallback, 0, 0), DMLERR_INVALIDPARAMETER);
    id = 1234;
    EXPECT_EQ(DdeInitialize(&id, IgnoreCallback, APPCMD_CLIENTONLY, 0), DMLERR_INVALIDPARAMETER);
    EXPECT_EQ(dde::live_instances(), 0u);
}

}  // namespace
