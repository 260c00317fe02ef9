// SPDX-License-Identifier: MIT
// The cursors that now stand under names, freed once they are handed on.
#include "platform/x11/NameChanges.h"

#include <X11/Xlib.h>

namespace platform::x11 {

// The windows that show a cursor keep it alive once it is freed here.
NameChanges::~NameChanges() {
    if (m_changes.empty() || !m_connection->alive())
        return;
    for (const Change& change : m_changes)
        XFreeCursor(m_connection->display(), change.cursor);
}

void NameChanges::add(NameChanges&& other) {
    m_changes.insert(m_changes.end(), other.m_changes.begin(), other.m_changes.end());
    other.m_changes.clear();
}

}  // namespace platform::x11
