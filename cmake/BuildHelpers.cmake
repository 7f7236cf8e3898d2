# add_source_library(<name> <dir> [RECURSE] [LINKS ...]): a static library of every .cpp in <dir>,
# so that adding a class never means editing a build file. An empty folder gives an interface library.
function(add_source_library name dir)
    cmake_parse_arguments(L "RECURSE" "" "LINKS;EXCLUDE" ${ARGN})
    if(L_RECURSE)
        file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    else()
        file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    endif()
    foreach(x ${L_EXCLUDE})
        list(REMOVE_ITEM srcs ${dir}/${x})
    endforeach()
    if(srcs)
        add_library(${name} STATIC ${srcs})
        target_link_libraries(${name} PUBLIC ${L_LINKS})
        add_dependencies(${name} idl_headers)
    else()
        add_library(${name} INTERFACE)
        target_link_libraries(${name} INTERFACE ${L_LINKS})
    endif()
endfunction()

# add_com_dll(<target> TLB <type library> RC <resource files>): what every in-process server of
# ours needs: the four exports by their plain names (stdcall fixup on i686), resources that embed
# the type library, and the generated headers built first.
function(add_com_dll target)
    cmake_parse_arguments(C "" "TLB" "RC" ${ARGN})
    add_dependencies(${target} idl_headers)
    target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/idl ${CMAKE_CURRENT_SOURCE_DIR})
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
        target_link_options(${target} PRIVATE -Wl,--enable-stdcall-fixup)
    endif()
    set_property(SOURCE ${C_RC} APPEND PROPERTY OBJECT_DEPENDS ${CMAKE_BINARY_DIR}/idl/${C_TLB}.tlb
                 ${DTM_VERSION_RESOURCE})
endfunction()
