# The installed torvane package:
#   find_package(torvane 1.0 REQUIRED)   # any 1.x from 1.0 on
#   target_link_libraries(host PRIVATE torvane::torvane)
#   torvane_copy_plugins(host)   # "sdkplugins/" beside the host's executable
# torvane::torvane brings libtorvane.so, the host headers (include them as
# "core/torvane.h", "cmd/recMessage.h", ...) and the record definitions.
include(CMakeFindDependencyMacro)
find_dependency(Threads)
include(${CMAKE_CURRENT_LIST_DIR}/torvaneTargets.cmake)
set_property(TARGET torvane::torvane APPEND PROPERTY INTERFACE_LINK_LIBRARIES
             torvane::records Threads::Threads)
set_property(TARGET torvane::torvane PROPERTY INTERFACE_COMPILE_FEATURES cxx_std_17)

get_filename_component(TORVANE_PLUGIN_DIR ${CMAKE_CURRENT_LIST_DIR}/../../../bin/sdkplugins
                       ABSOLUTE)

# torvane_copy_plugins(<target>): copies the installed plug-ins into
# "sdkplugins/" beside the target's executable after each build, where
# initClient loads them from: each under the name the loader opens
# (lib<name>plugin.so), not the versioned files that name links to.
function(torvane_copy_plugins target)
  file(GLOB plugins ${TORVANE_PLUGIN_DIR}/lib*plugin.so)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${target}>/sdkplugins
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${plugins}
            $<TARGET_FILE_DIR:${target}>/sdkplugins
    VERBATIM)
endfunction()
