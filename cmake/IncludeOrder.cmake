# The written order of the folders of a library tree, checked when
# configuring. Called from the CMakeLists.txt of the tree's root folder:
#
#   orvane_include_order(
#     LEVELS <folder> <level> ...   every folder below the root with its level, lowest 0; a file
#                                   belongs to the longest listed folder its path starts with, and
#                                   "." names the files in the root folder itself
#     [STRICT]                      folders that share a level do not include each other
#     [ALLOWED <prefix> ...]        the other trees the files may include ("Platform/", ...); without
#                                   it any tree may be included
#     [UPWARD <file>:<folder> ...]  the named exceptions: <file> (from the root) may include <folder>
#                                   although it is higher; each is written with its reason beside it
#     [TARGETS <path> <target> ...] the library target of each folder (paths from the repository
#                                   root, inside the tree or not): a file includes the folder of
#                                   another library only when its own library links that one directly
#
# A file includes from its own folder and the folders below it (or on its
# level, unless STRICT). Configuring fails and names each include that breaks
# the order.
function(orvane_include_order)
  cmake_parse_arguments(ARG "STRICT" "" "LEVELS;ALLOWED;UPWARD;TARGETS" ${ARGN})
  set(root ${CMAKE_CURRENT_SOURCE_DIR})
  file(RELATIVE_PATH tree ${PROJECT_SOURCE_DIR} ${root})
  set(prefix "${tree}/")

  set(folders "")
  set(levels ${ARG_LEVELS})
  while(levels)
    list(POP_FRONT levels folder level)
    list(APPEND folders ${folder})
    set(level_${folder} ${level})
  endwhile()
  set(paths "")
  set(targets ${ARG_TARGETS})
  while(targets)
    list(POP_FRONT targets path target)
    list(APPEND paths ${path})
    set(target_${path} ${target})
  endwhile()

  file(GLOB_RECURSE files ${root}/*.h ${root}/*.cpp)
  set(faults "")
  foreach(file ${files})
    file(RELATIVE_PATH name ${root} ${file})
    _orvane_folder_of("${name}" "${folders}" folder)
    if(NOT DEFINED level_${folder})
      message(FATAL_ERROR "${prefix}${name} is in no folder of the written order of ${tree}: add its folder to LEVELS")
    endif()
    set(level ${level_${folder}})
    _orvane_longest_prefix("${prefix}${name}" "${paths}" ownPath)
    set(ownTarget "")
    if(ownPath)
      set(ownTarget ${target_${ownPath}})
      get_target_property(links ${ownTarget} LINK_LIBRARIES)
    endif()

    file(STRINGS ${file} includes REGEX "^#include \"")
    foreach(include ${includes})
      string(REGEX MATCH "^#include \"([^\"]+)\"" ignored "${include}")
      set(path ${CMAKE_MATCH_1})
      string(FIND "${path}" "${prefix}" at)
      if(at EQUAL 0)
        string(LENGTH "${prefix}" length)
        string(SUBSTRING "${path}" ${length} -1 rest)
        _orvane_folder_of("${rest}" "${folders}" included)
        if(NOT DEFINED level_${included})
          string(APPEND faults "\n  ${prefix}${name}: ${path} is in no folder of the order")
        elseif(NOT "${name}:${included}" IN_LIST ARG_UPWARD)
          set(includedLevel ${level_${included}})
          if(includedLevel GREATER level)
            string(APPEND faults "\n  ${prefix}${name}: includes ${path}, which is higher")
          elseif(ARG_STRICT AND includedLevel EQUAL level AND NOT included STREQUAL folder)
            string(APPEND faults "\n  ${prefix}${name}: includes ${path}, which is on its level")
          endif()
        endif()
      elseif(ARG_ALLOWED)
        set(allowed FALSE)
        foreach(allowedTree ${ARG_ALLOWED})
          string(FIND "${path}" "${allowedTree}" at)
          if(at EQUAL 0)
            set(allowed TRUE)
          endif()
        endforeach()
        if(NOT allowed)
          string(APPEND faults "\n  ${prefix}${name}: includes ${path}, which is outside the trees it may include")
        endif()
      endif()

      if(ownTarget)
        _orvane_longest_prefix("${path}" "${paths}" includedPath)
        if(includedPath)
          set(includedTarget ${target_${includedPath}})
          if(NOT includedTarget STREQUAL ownTarget AND NOT includedTarget IN_LIST links)
            string(APPEND faults "\n  ${prefix}${name}: includes ${path}, but ${ownTarget} does not link ${includedTarget}")
          endif()
        endif()
      endif()
    endforeach()
  endforeach()
  if(faults)
    message(FATAL_ERROR "Includes against the written order of ${tree} (see its CMakeLists.txt):${faults}")
  endif()
endfunction()

# The folder of `name` (a path from the tree's root): the longest of
# `folders` it starts with; "." for a file of the root itself.
function(_orvane_folder_of name folders out)
  _orvane_longest_prefix("${name}" "${folders}" found)
  if(NOT found)
    if(name MATCHES "/")
      string(REGEX MATCH "^[^/]+" found "${name}")
    else()
      set(found ".")
    endif()
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The longest of `candidates` that `path` starts with (followed by "/"), or "".
function(_orvane_longest_prefix path candidates out)
  set(found "")
  set(foundLength 0)
  foreach(candidate ${candidates})
    string(FIND "${path}" "${candidate}/" at)
    string(LENGTH "${candidate}" length)
    if(at EQUAL 0 AND length GREATER foundLength)
      set(found ${candidate})
      set(foundLength ${length})
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()
