# The layers' include rule, checked on the sources:
#
#   platform  <  session  <  link  <  upload, download, sysupdate  <  shell  <  app
#   setup stands on platform alone; nothing under src/ includes sim/ or tests/.
#
# A file may include its own layer and those below it. Within platform/, the
# portable part includes no OS folder (posix/, win32/) and no front end (qt/);
# an OS or front-end folder includes the portable part, itself, and (a front
# end) the OS folder. Layers above platform include only its portable part.
# Every include is written from the source root ("session/state.h"), so the
# include's folder is its layer.
#
# Usage: cmake -DSOURCE_DIR=<root with src/ and app/> -P tools/check_layers.cmake
# Fails (exit status non-zero) listing every include that points the wrong way.

cmake_minimum_required(VERSION 3.20)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers: SOURCE_DIR not given")
endif()

set(kOsFolders posix win32)
set(kFrontEndFolders qt)

# The layer a path below src/ (or app/) belongs to, as "<name>" for the
# ordered layers and platform's parts as "platform", "platform/<os>" or
# "platform/<front end>".
function(layer_of relative out)
  if(relative MATCHES "^app/")
    set(${out} app PARENT_SCOPE)
  elseif(relative MATCHES "^(src/)?platform/([a-z0-9_]+)/")
    set(folder ${CMAKE_MATCH_2})
    if(folder IN_LIST kOsFolders OR folder IN_LIST kFrontEndFolders)
      set(${out} platform/${folder} PARENT_SCOPE)
    else()
      set(${out} platform PARENT_SCOPE)
    endif()
  elseif(relative MATCHES "^(src/)?([a-z0-9_]+)/")
    set(${out} ${CMAKE_MATCH_2} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# What each layer may include.
set(allowed_platform platform)
set(allowed_session platform session)
set(allowed_link platform session link)
set(allowed_upload platform session link upload)
set(allowed_download platform session link download)
set(allowed_sysupdate platform session link sysupdate)
set(allowed_shell platform session link upload download sysupdate shell)
set(allowed_setup platform setup)
set(allowed_app platform session link upload download sysupdate shell setup app)
foreach(os IN LISTS kOsFolders)
  set(allowed_platform/${os} platform platform/${os})
  list(APPEND allowed_app platform/${os})
endforeach()
foreach(front_end IN LISTS kFrontEndFolders)
  set(allowed_platform/${front_end} platform platform/${front_end} ${kOsFolders})
  list(TRANSFORM allowed_platform/${front_end} REPLACE "^(posix|win32)$" "platform/\\1")
  list(APPEND allowed_app platform/${front_end})
endforeach()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/app/*.h ${SOURCE_DIR}/app/*.cpp)
set(violations "")
foreach(source IN LISTS sources)
  layer_of(${source} from)
  if(NOT DEFINED allowed_${from})
    string(APPEND violations "  ${source}: in no known layer (${from})\n")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
    if(included MATCHES "^(sim|tests)/")
      string(APPEND violations "  ${source}: includes ${included} (the product never includes the simulator or the tests)\n")
      continue()
    endif()
    layer_of(${included} to)
    if(to STREQUAL "")
      string(APPEND violations "  ${source}: includes ${included} (not written from the source root)\n")
    elseif(NOT to IN_LIST allowed_${from})
      string(APPEND violations "  ${source}: includes ${included} (layer ${from} may include: ${allowed_${from}})\n")
    endif()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Includes that point the wrong way between the layers:\n${violations}")
endif()
