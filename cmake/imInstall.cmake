# What `cmake --install` puts under the prefix, for hosts built elsewhere:
#   lib/libtorvane.so.1.0.0       with its soname link libtorvane.so.1 and
#                                 libtorvane.so (and so for the older core,
#                                 libimlegacy.so.1.0.0)
#   lib/libtorvane_records.a      the record definitions a host links
#   bin/sdkplugins/libzujplugin.so  beside hosts installed into bin/ (a link
#                                 to libzujplugin.so.1.0.0 beside it)
#   include/torvane/...           the host headers, under their src/ paths
#   lib/cmake/torvane/            the package: find_package(torvane [1.0])
#                                 gives torvane::torvane (library, headers and
#                                 records) and torvane_copy_plugins(<target>);
#                                 torvaneConfigVersion.cmake accepts a request
#                                 of the same major version
#   lib/pkgconfig/torvane.pc      the same for pkg-config
# All of it but the older core is the component "host", which a host's
# developer builds and installs alone (the README's lines). The older core
# is installed when it was built: a build of the host's targets alone
# installs whole too.

# The records a host sends and receives: the library exports only the C
# functions, so their definitions come with the host. Those of src/cmd/
# (rec*.cpp) are the engine's records layer's objects, compiled with the
# same options (its precompiled headers and warnings aside, which change no
# object) rather than a second time; the plug-in's records (every command
# of zujCmd.h) compile here.
set(IM_PLUGIN_RECORDS recTask recEnt recNote)
list(TRANSFORM IM_PLUGIN_RECORDS PREPEND ${CMAKE_SOURCE_DIR}/src/plugin/ OUTPUT_VARIABLE
     plugin_record_sources)
list(TRANSFORM plugin_record_sources APPEND .cpp)
add_library(torvane_records STATIC ${plugin_record_sources}
            "$<FILTER:$<TARGET_OBJECTS:im_records>,INCLUDE,/src/cmd/rec[A-Za-z]+\\.cpp\\.o$>")
target_compile_options(torvane_records PRIVATE ${IM_WARNINGS})
target_include_directories(torvane_records PUBLIC $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/src>
                           $<INSTALL_INTERFACE:include/torvane>)
target_include_directories(torvane INTERFACE $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/src>
                           $<INSTALL_INTERFACE:include/torvane>)
set_target_properties(torvane_records PROPERTIES EXPORT_NAME records)

# The headers a host includes and what they include.
set(IM_HOST_HEADERS
  core/torvane.h core/errCode.h common/imTypes.h cmd/cmdTable.h cmd/recScheme.h cmd/groupWord.h
  cmd/recAccount.h cmd/recApp.h cmd/recBase.h cmd/recBuddy.h cmd/recEntValue.h cmd/recFile.h
  cmd/recGroup.h cmd/recGroupValue.h cmd/recMember.h cmd/recMessage.h cmd/recProfile.h
  cmd/recConfig.h cmd/recSysMsg.h cmd/recUser.h plugin/zujCmd.h)
list(TRANSFORM IM_PLUGIN_RECORDS REPLACE "(.+)" "plugin/\\1.h" OUTPUT_VARIABLE plugin_record_headers)
list(APPEND IM_HOST_HEADERS ${plugin_record_headers})
foreach(header IN LISTS IM_HOST_HEADERS)
  get_filename_component(dir ${header} DIRECTORY)
  install(FILES src/${header} DESTINATION include/torvane/${dir} COMPONENT host)
endforeach()

install(TARGETS torvane torvane_records EXPORT torvaneTargets
        LIBRARY DESTINATION lib COMPONENT host ARCHIVE DESTINATION lib COMPONENT host)
install(TARGETS zujplugin LIBRARY DESTINATION bin/sdkplugins COMPONENT host)
install(EXPORT torvaneTargets NAMESPACE torvane:: DESTINATION lib/cmake/torvane COMPONENT host)
include(CMakePackageConfigHelpers)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/torvaneConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/torvaneConfig.cmake
        ${CMAKE_CURRENT_BINARY_DIR}/torvaneConfigVersion.cmake DESTINATION lib/cmake/torvane
        COMPONENT host)
# The prefix is the one given at install time: torvane.pc names its folders
# from where it lies.
configure_file(${CMAKE_SOURCE_DIR}/cmake/torvane.pc.in ${CMAKE_CURRENT_BINARY_DIR}/torvane.pc
               @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/torvane.pc DESTINATION lib/pkgconfig COMPONENT host)
install(TARGETS imlegacy LIBRARY DESTINATION lib COMPONENT legacy OPTIONAL)
