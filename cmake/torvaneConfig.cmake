# The installed torvane package:
#   find_package(torvane REQUIRED)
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
# initClient loads them from.
function(torvane_copy_plugins target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${TORVANE_PLUGIN_DIR}
            $<TARGET_FILE_DIR:${target}>/sdkplugins
    VERBATIM)
endfunction()
