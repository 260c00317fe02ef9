// SPDX-License-Identifier: MIT
// One copy of the program per X screen: the first copy owns a selection; a later copy finds
// the first one's main window and brings it forward.
#include "platform/x11/SingleCopy.h"

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "platform/Text.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace platform::x11 {

namespace {

bool same_text(const char* a, const std::string& b) {
    return a != nullptr && platform::same_text(a, b);
}

}  // namespace

SingleCopy::SingleCopy(Connection& connection) : m_connection(connection) {}

SingleCopy::~SingleCopy() {
    if (m_owner != 0 && m_connection.alive())
        XDestroyWindow(m_connection.display(), m_owner);
}

bool SingleCopy::claim() {
    Display* dpy = m_connection.display();
    char name[64];
    std::snprintf(name, sizeof name, "_TAVIRUNE_RUNNING_S%d", m_connection.screen());
    Atom selection = XInternAtom(dpy, name, False);
    // Two copies started at the same moment must not both see the selection free.
    XGrabServer(dpy);
    Window owner = XGetSelectionOwner(dpy, selection);
    if (owner == None) {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        m_owner = XCreateWindow(dpy, m_connection.root(), -1, -1, 1, 1, 0, 0, InputOnly,
                                CopyFromParent, CWOverrideRedirect, &attributes);
        XSetSelectionOwner(dpy, selection, m_owner, CurrentTime);
    }
    XUngrabServer(dpy);
    XSync(dpy, False);
    return owner == None && m_owner != 0 && XGetSelectionOwner(dpy, selection) == m_owner;
}

bool SingleCopy::find(const std::string& class_name, const std::string& title) {
    if (!m_connection.alive())
        return false;
    Display* dpy = m_connection.display();
    const Atoms& atoms = m_connection.atoms();
    std::vector<Window> candidates;

    // The window manager's list first; then the root's children and, under a reparenting
    // window manager, their children (a minimised window may have no entry in the list).
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, m_connection.root(), atoms.net_client_list, 0, 4096, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        if (format == 32) {
            for (unsigned long i = 0; i < count; ++i)
                candidates.push_back(static_cast<Window>(reinterpret_cast<long*>(data)[i]));
        }
        XFree(data);
    }
    Window root_return = None, parent = None;
    Window* children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(dpy, m_connection.root(), &root_return, &parent, &children, &n) != 0) {
        for (unsigned int i = 0; i < n; ++i) {
            candidates.push_back(children[i]);
            Window* inner = nullptr;
            unsigned int m = 0;
            if (XQueryTree(dpy, children[i], &root_return, &parent, &inner, &m) != 0) {
                for (unsigned int j = 0; j < m; ++j)
                    candidates.push_back(inner[j]);
                if (inner != nullptr)
                    XFree(inner);
            }
        }
        if (children != nullptr)
            XFree(children);
    }

    unsigned long own_pid = static_cast<unsigned long>(getpid());
    for (Window candidate : candidates) {
        XClassHint class_hint{};
        if (XGetClassHint(dpy, candidate, &class_hint) == 0)
            continue;
        bool class_matches = same_text(class_hint.res_class, class_name);
        if (class_hint.res_name != nullptr)
            XFree(class_hint.res_name);
        if (class_hint.res_class != nullptr)
            XFree(class_hint.res_class);
        if (!class_matches)
            continue;
        char* window_name = nullptr;
        bool title_matches =
            XFetchName(dpy, candidate, &window_name) != 0 && same_text(window_name, title);
        if (window_name != nullptr)
            XFree(window_name);
        Window transient_for = None;
        // A box that another copy shows may carry the same class and title; the main window
        // is the one that is transient for nothing.
        if (!title_matches || XGetTransientForHint(dpy, candidate, &transient_for) != 0 ||
            m_connection.property_value(candidate, atoms.net_wm_pid, XA_CARDINAL) == own_pid)
            continue;
        m_found = candidate;
        return true;
    }
    return false;
}

void SingleCopy::activate() {
    if (m_found == 0 || !m_connection.alive())
        return;
    Display* dpy = m_connection.display();
    XMapRaised(dpy, m_found);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = m_found;
    event.xclient.message_type = m_connection.atoms().net_active_window;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // on the user's behalf, as a task list would
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, m_connection.root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XSync(dpy, False);
}

}  // namespace platform::x11
