# What `cmake --install` puts under the prefix, for hosts built elsewhere:
#   lib/libtorvane.so, lib/libimlegacy.so
#   lib/libtorvane_records.a      the record definitions a host links
#   bin/sdkplugins/libzujplugin.so  beside hosts installed into bin/
#   include/torvane/...           the host headers, under their src/ paths
#   lib/cmake/torvane/            the package: find_package(torvane) gives
#                                 torvane::torvane (library, headers and
#                                 records) and torvane_copy_plugins(<target>)
# All of it but the older core is the component "host", which a host's
# developer builds and installs alone (the README's lines).

# The records a host sends and receives: the library exports only the C
# functions, so their definitions come with the host. Those of src/cmd/
# (rec*.cpp) are the engine's records layer's objects, compiled with the
# same options (its precompiled headers and warnings aside, which change no
# object) rather than a second time; the plug-in's record compiles here.
add_library(torvane_records STATIC ${CMAKE_SOURCE_DIR}/src/plugin/recTask.cpp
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
  cmd/recSysMsg.h cmd/recUser.h plugin/zujCmd.h plugin/recTask.h)
foreach(header IN LISTS IM_HOST_HEADERS)
  get_filename_component(dir ${header} DIRECTORY)
  install(FILES src/${header} DESTINATION include/torvane/${dir} COMPONENT host)
endforeach()

# The older core finds libtorvane.so beside itself.
set_target_properties(imlegacy PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS torvane torvane_records EXPORT torvaneTargets
        LIBRARY DESTINATION lib COMPONENT host ARCHIVE DESTINATION lib COMPONENT host)
install(TARGETS zujplugin LIBRARY DESTINATION bin/sdkplugins COMPONENT host)
install(EXPORT torvaneTargets NAMESPACE torvane:: DESTINATION lib/cmake/torvane COMPONENT host)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/torvaneConfig.cmake DESTINATION lib/cmake/torvane
        COMPONENT host)
install(TARGETS imlegacy LIBRARY DESTINATION lib COMPONENT legacy)
