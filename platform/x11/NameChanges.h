// SPDX-License-Identifier: MIT
// The cursors that now stand under names, handed from the change by name to the windows
// overridden for those names.
#pragma once

#include <utility>
#include <vector>

#include "platform/x11/Connection.h"

namespace platform::x11 {

// The cursors that now stand under names (a push's replacements, or the theme's own again),
// kept on the server while this lives, so that the windows overridden for those names can be
// given them too.
class NameChanges {
public:
    struct Change {
        XId name_atom = 0;
        int std_index = -1;
        XId cursor = 0;
    };

    explicit NameChanges(Connection& connection) : m_connection(&connection) {}
    NameChanges(NameChanges&& other) noexcept
        : m_connection(other.m_connection), m_changes(std::move(other.m_changes)) {
        other.m_changes.clear();
    }
    NameChanges& operator=(NameChanges&&) = delete;
    ~NameChanges();

    const std::vector<Change>& changes() const { return m_changes; }
    // Takes the other's cursors over.
    void add(NameChanges&& other);

private:
    friend class NamedCursors;
    Connection* m_connection;
    std::vector<Change> m_changes;
};

}  // namespace platform::x11
