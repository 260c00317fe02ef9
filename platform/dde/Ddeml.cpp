// SPDX-License-Identifier: MIT
// The DDE management library's client side: instances, string handles, conversations and
// execute transactions against in-process servers.
#include "platform/dde/Ddeml.h"

#include <map>
#include <optional>

#include "platform/Text.h"

namespace platform::dde {

namespace {

// DDEML's own acknowledgement bit, reported through the result word of a transaction.
constexpr DWORD kDdeFack = 0x8000;

struct StringHandle {
    std::string text;
    unsigned uses = 0;
};

struct Instance {
    PFNCALLBACK callback = nullptr;
    UINT last_error = DMLERR_NO_ERROR;
    std::map<HSZ, StringHandle> strings;
};

struct Conversation {
    DWORD instance = 0;
    std::string topic;
    std::shared_ptr<Server> server;
};

bool same_name(const std::string& a, const std::string& b) {
    return same_text(a, b);
}

// All of the library's state. Instance ids, string handles and conversation handles come
// from one counter, so a value of one kind is never mistaken for a live value of another.
class Library {
public:
    static Library& the() {
        static Library library;
        return library;
    }

    std::map<std::string, std::shared_ptr<Server>> servers;
    std::map<DWORD, Instance> instances;
    std::map<HCONV, Conversation> conversations;
    UINT initialize_failure = DMLERR_NO_ERROR;
    std::optional<Transaction> last;

    DWORD next_value() {
        // Zero means "none" everywhere in DDEML, so it is never handed out.
        if (++m_counter == 0)
            ++m_counter;
        return m_counter;
    }

    Instance* instance(DWORD id) {
        auto it = instances.find(id);
        return it == instances.end() ? nullptr : &it->second;
    }

    Conversation* conversation(HCONV hconv) {
        auto it = conversations.find(hconv);
        return it == conversations.end() ? nullptr : &it->second;
    }

    std::shared_ptr<Server> server_for(const std::string& service) {
        for (auto& [name, server] : servers) {
            if (same_name(name, service))
                return server;
        }
        return nullptr;
    }

    void clear() {
        servers.clear();
        instances.clear();
        conversations.clear();
        initialize_failure = DMLERR_NO_ERROR;
        last.reset();
        m_counter = 0x1000;
    }

private:
    Library() { clear(); }

    DWORD m_counter = 0;
};

UINT fail(Instance& instance, UINT error) {
    instance.last_error = error;
    return error;
}

}  // namespace

void register_server(const std::string& service, std::shared_ptr<Server> server) {
    Library& lib = Library::the();
    for (auto it = lib.servers.begin(); it != lib.servers.end(); ++it) {
        if (same_name(it->first, service)) {
            lib.servers.erase(it);
            break;
        }
    }
    lib.servers[service] = std::move(server);
}

void unregister_all_servers() {
    Library::the().servers.clear();
}

void set_initialize_failure(UINT error) {
    Library::the().initialize_failure = error;
}

const Transaction* last_transaction() {
    const auto& last = Library::the().last;
    return last ? &*last : nullptr;
}

size_t live_instances() {
    return Library::the().instances.size();
}

size_t live_conversations() {
    return Library::the().conversations.size();
}

size_t live_string_handles() {
    size_t count = 0;
    for (const auto& [id, instance] : Library::the().instances)
        count += instance.strings.size();
    return count;
}

void reset() {
    Library::the().clear();
}

}  // namespace platform::dde

using platform::dde::Conversation;
using platform::dde::Instance;
using platform::dde::Library;

UINT WINAPI DdeInitialize(DWORD* pidInst, PFNCALLBACK pfnCallback, DWORD afCmd, DWORD /*ulRes*/) {
    Library& lib = Library::the();
    if (lib.initialize_failure != DMLERR_NO_ERROR)
        return lib.initialize_failure;
    // Re-initialising a live instance with new flags is a server's business; this library
    // only has clients, and a client always starts from an identifier of 0.
    if (pidInst == nullptr || *pidInst != 0 || pfnCallback == nullptr ||
        (afCmd & APPCMD_CLIENTONLY) == 0)
        return DMLERR_INVALIDPARAMETER;
    DWORD id = lib.next_value();
    lib.instances[id].callback = pfnCallback;
    *pidInst = id;
    return DMLERR_NO_ERROR;
}

BOOL WINAPI DdeUninitialize(DWORD idInst) {
    Library& lib = Library::the();
    if (lib.instance(idInst) == nullptr)
        return FALSE;
    for (auto it = lib.conversations.begin(); it != lib.conversations.end();) {
        if (it->second.instance == idInst)
            it = lib.conversations.erase(it);
        else
            ++it;
    }
    lib.instances.erase(idInst);
    return TRUE;
}

HSZ WINAPI DdeCreateStringHandle(DWORD idInst, LPCSTR psz, int iCodePage) {
    Instance* instance = Library::the().instance(idInst);
    if (instance == nullptr)
        return 0;
    // 0 asks for the default code page, which is the Windows ANSI one.
    if (psz == nullptr || (iCodePage != CP_WINANSI && iCodePage != 0)) {
        platform::dde::fail(*instance, DMLERR_INVALIDPARAMETER);
        return 0;
    }
    // Like atoms, equal strings share one handle, which counts its uses.
    std::string text(psz);
    for (auto& [hsz, handle] : instance->strings) {
        if (platform::dde::same_name(handle.text, text)) {
            ++handle.uses;
            return hsz;
        }
    }
    HSZ hsz = Library::the().next_value();
    instance->strings[hsz] = {std::move(text), 1};
    return hsz;
}

BOOL WINAPI DdeFreeStringHandle(DWORD idInst, HSZ hsz) {
    Instance* instance = Library::the().instance(idInst);
    if (instance == nullptr)
        return FALSE;
    auto it = instance->strings.find(hsz);
    if (it == instance->strings.end()) {
        platform::dde::fail(*instance, DMLERR_INVALIDPARAMETER);
        return FALSE;
    }
    if (--it->second.uses == 0)
        instance->strings.erase(it);
    return TRUE;
}

HCONV WINAPI DdeConnect(DWORD idInst, HSZ hszService, HSZ hszTopic, const void* /*pCC*/) {
    Library& lib = Library::the();
    Instance* instance = lib.instance(idInst);
    if (instance == nullptr)
        return 0;
    auto service = instance->strings.find(hszService);
    auto topic = instance->strings.find(hszTopic);
    // Wildcard connections (a null service or topic) are left out: nothing here needs them.
    if (service == instance->strings.end() || topic == instance->strings.end()) {
        platform::dde::fail(*instance, DMLERR_INVALIDPARAMETER);
        return 0;
    }
    std::shared_ptr<platform::dde::Server> server = lib.server_for(service->second.text);
    if (server == nullptr || !server->accept_conversation(topic->second.text)) {
        platform::dde::fail(*instance, DMLERR_NO_CONV_ESTABLISHED);
        return 0;
    }
    HCONV hconv = lib.next_value();
    lib.conversations[hconv] = {idInst, topic->second.text, std::move(server)};
    return hconv;
}

BOOL WINAPI DdeDisconnect(HCONV hConv) {
    return Library::the().conversations.erase(hConv) != 0;
}

HDDEDATA WINAPI DdeClientTransaction(const void* pData, DWORD cbData, HCONV hConv, HSZ hszItem,
                                     UINT wFmt, UINT wType, DWORD dwTimeout, DWORD* pdwResult) {
    Library& lib = Library::the();
    platform::dde::Transaction& record = lib.last.emplace();
    record.conversation = hConv;
    record.item = hszItem;
    record.format = wFmt;
    record.type = wType;
    record.timeout = dwTimeout;
    record.has_result_pointer = pdwResult != nullptr;
    if (pData != nullptr) {
        const auto* bytes = static_cast<const uint8_t*>(pData);
        record.data.assign(bytes, bytes + cbData);
    }
    if (pdwResult != nullptr)
        *pdwResult = 0;

    Conversation* conversation = lib.conversation(hConv);
    if (conversation == nullptr)
        return 0;
    DWORD idInst = conversation->instance;
    Instance& instance = *lib.instance(idInst);
    if (pData == nullptr && cbData != 0) {
        platform::dde::fail(instance, DMLERR_INVALIDPARAMETER);
        return 0;
    }
    if (wType != XTYP_EXECUTE || wFmt != CF_TEXT) {
        platform::dde::fail(instance, DMLERR_NOTPROCESSED);
        return 0;
    }
    // The server may reset the library from inside execute, so the call keeps its own
    // copies of what it still needs afterwards.
    std::shared_ptr<platform::dde::Server> server = conversation->server;
    std::string topic = conversation->topic;
    std::vector<uint8_t> data = record.data;
    bool accepted = server->execute(topic, data.data(), data.size());
    if (!accepted) {
        if (Instance* still = lib.instance(idInst))
            platform::dde::fail(*still, DMLERR_NOTPROCESSED);
        return 0;
    }
    if (pdwResult != nullptr)
        *pdwResult = platform::dde::kDdeFack;
    // An execute gives no data back; DDEML answers a successful one with TRUE.
    return TRUE;
}

UINT WINAPI DdeGetLastError(DWORD idInst) {
    Instance* instance = Library::the().instance(idInst);
    if (instance == nullptr)
        return DMLERR_DLL_NOT_INITIALIZED;
    UINT error = instance->last_error;
    instance->last_error = DMLERR_NO_ERROR;
    return error;
}
