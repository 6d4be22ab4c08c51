# Fails when a source file includes from a layer above its own.
#   cmake -DROOT=<source tree> -P cmake/check_layers.cmake
#
# The layers, bottom first: core ← appearance ← shell ← dialogs ← views ← trace ← app. The host and
# the exporter sit beside the shell and see only the core (and each other); the carried resources
# sit on the appearance; the command line uses the core, the host and the exporter.
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "check_layers: ROOT (the source tree to check) is not set")
endif()

set(core_may core)
set(appearance_may core appearance)
set(resources_may core appearance resources)
set(host_may core host)
set(export_may core host export)
set(shell_may core appearance resources host export shell)
set(dialogs_may ${shell_may} dialogs)
set(views_may ${dialogs_may} views)
set(trace_may ${views_may} trace)
set(app_may ${trace_may} app)
set(cli_may core host export cli)
set(layers core appearance resources host export shell dialogs views trace app cli)

set(violations "")
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp)
  foreach(source IN LISTS sources)
    file(STRINGS ${ROOT}/${source} includes ENCODING UTF-8 REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"(([a-z_]+)/[^\"]*)\"")
        set(target ${CMAKE_MATCH_2})
        if(target IN_LIST layers AND NOT target IN_LIST ${layer}_may)
          string(APPEND violations "  ${source}: ${layer} includes ${CMAKE_MATCH_1}, from a layer above it\n")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Includes that reach up the layers:\n${violations}")
endif()
message(STATUS "Every include stays within its layer or below")
