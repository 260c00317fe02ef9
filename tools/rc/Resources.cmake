# SPDX-License-Identifier: MIT
# tavirune_add_resources(<target> <script> [INCLUDE_DIRS <dir>...]): compiles a resource script
# with tavirune-rc and builds the generated C++ into the static library <target>.

function(tavirune_add_resources target script)
    cmake_parse_arguments(PARSE_ARGV 2 ARG "" "" "INCLUDE_DIRS")
    # The directory that holds platform/resource_table.h, found from this file's own place so
    # the function works from any project that includes it.
    get_filename_component(source_root "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../.." ABSOLUTE)
    get_filename_component(script "${script}" ABSOLUTE)
    set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp")
    set(dep "${CMAKE_CURRENT_BINARY_DIR}/${target}.d")
    set(include_args "")
    foreach(dir IN LISTS ARG_INCLUDE_DIRS)
        get_filename_component(dir "${dir}" ABSOLUTE)
        list(APPEND include_args -I "${dir}")
    endforeach()

    # The script and the tool are named here; the headers and data files it reads reach the
    # build through the depfile, so adding a frame picture needs no change in CMake.
    add_custom_command(
        OUTPUT "${out}"
        COMMAND tavirune-rc "${script}" -o "${out}" --depfile "${dep}" ${include_args}
        DEPENDS tavirune-rc "${script}"
        DEPFILE "${dep}"
        COMMENT "Compiling resource script ${script}"
        VERBATIM
    )
    add_library(${target} STATIC "${out}")
    target_include_directories(${target} PRIVATE "${source_root}")
    target_compile_features(${target} PRIVATE cxx_std_20)
endfunction()
