# SPDX-License-Identifier: MIT
# Every test runs with a home folder of the build's own and without the desktop session of
# whoever runs it: what the tests start (X servers, window managers, compositors, GTK and Qt
# programs, Mesa) keeps its caches and settings there, never in the real home folder, and a
# test sees the same environment on a developer's desktop as on a machine with no desktop.
# Tests that need a display, a bus or a session start their own and say so to their children.
set(TAVIRUNE_TEST_HOME ${CMAKE_BINARY_DIR}/test-home)
file(MAKE_DIRECTORY ${TAVIRUNE_TEST_HOME})
set(session_variables
    DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR
    XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME
    XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP XDG_SESSION_TYPE DESKTOP_SESSION
    KDE_FULL_SESSION KDE_SESSION_VERSION GNOME_SETUP_DISPLAY SWAYSOCK I3SOCK
    XCURSOR_THEME XCURSOR_SIZE XCURSOR_PATH)
set(CMAKE_CROSSCOMPILING_EMULATOR env)
foreach(variable IN LISTS session_variables)
    list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -u ${variable})
endforeach()
# Mesa finds the home folder for its shader cache in the password database, whatever HOME
# says, unless XDG_CACHE_HOME names a folder.
list(APPEND CMAKE_CROSSCOMPILING_EMULATOR HOME=${TAVIRUNE_TEST_HOME}
     XDG_CACHE_HOME=${TAVIRUNE_TEST_HOME}/.cache)
