// SPDX-License-Identifier: MIT
// Our recent cursor changes: the request that made each, to tell the screen reports they cause
// from those of other clients' cursors.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/x11/Connection.h"

namespace platform::x11 {

class OwnChanges {
public:
    // The screen report that a request causes carries that request's serial: noted just
    // before the request is made.
    void note(unsigned long request, XId name_atom) {
        m_changes[m_next++ % m_changes.size()] = Change{request, name_atom};
    }
    bool contains(XId name_atom, unsigned long request) const {
        return std::any_of(m_changes.begin(), m_changes.end(), [&](const Change& change) {
            return change.request == request && change.name_atom == name_atom;
        });
    }

private:
    struct Change {
        unsigned long request = 0;
        XId name_atom = 0;
    };
    std::array<Change, 64> m_changes{};
    size_t m_next = 0;
};

}  // namespace platform::x11
