# SPDX-License-Identifier: MIT
# Fails when a host's source includes a file of the source tree other than the headers of the
# host interface and its own. Run by the build (platform/CMakeLists.txt) with
#   -DHEADERS=<headers under platform/> -DCOMPONENTS=<component folders> -DSOURCES=<files>
#   -DSTAMP=<file>
# A source may include the headers, its own folder's files, and a component's headers.

cmake_minimum_required(VERSION 3.25)

set(allowed "")
foreach(header IN LISTS HEADERS)
    list(APPEND allowed "platform/${header}")
endforeach()

set(offences "")
foreach(source IN LISTS SOURCES)
    get_filename_component(folder "${source}" DIRECTORY)
    get_filename_component(host "${folder}" NAME)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
        if(included IN_LIST allowed OR included MATCHES "^platform/${host}/[^/.][^/]*$")
            continue()
        endif()
        string(REGEX REPLACE "^platform/([^/]*)/[^/.][^/]*\\.h$" "\\1" component "${included}")
        if(NOT component STREQUAL included AND component IN_LIST COMPONENTS)
            continue()
        endif()
        # A header beside the source, named without its folder, is the host's own too.
        if(NOT included MATCHES "/" AND EXISTS "${folder}/${included}")
            continue()
        endif()
        string(APPEND offences "\n  ${source}: #include \"${included}\"")
    endforeach()
endforeach()

if(offences)
    message(FATAL_ERROR "A host sees the core only through the host interface "
                        "(docs/ARCHITECTURE.md); these includes reach past it:${offences}")
endif()
file(TOUCH "${STAMP}")
