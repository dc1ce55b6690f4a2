# Layers: one library per source folder, each compiled against an include
# root that holds only the folders it may use.
#
# Every layer gets a directory under ${VORNIKA_INCLUDE_ROOTS} holding one link,
# named like the folder, to the folder itself. A layer's include path is its
# own root plus the roots of the layers it depends on (passed on through
# PUBLIC linking), so `#include "app/game_context.h"` from catalogue/ fails
# with "No such file or directory": an include against the direction is a
# build error, not a review comment.
#
#   vornika_add_layer(NAME DEPENDS <layers or targets>... [EXCLUDE <file names>...])
#
# creates the target vornika_<NAME> from every .cpp under <NAME>/. A folder
# without sources yet (or without the folder itself) gets an interface
# library with the same include root and dependencies, so the first .cpp
# added there is picked up by the next build with no change here.

set(VORNIKA_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include_roots)

# A directory ${VORNIKA_INCLUDE_ROOTS}/<root> holding a link <link> -> <target>.
function(vornika_include_root root link target)
  get_filename_component(link_dir ${VORNIKA_INCLUDE_ROOTS}/${root}/${link} DIRECTORY)
  file(MAKE_DIRECTORY ${link_dir})
  if(NOT IS_SYMLINK ${VORNIKA_INCLUDE_ROOTS}/${root}/${link})
    file(CREATE_LINK ${target} ${VORNIKA_INCLUDE_ROOTS}/${root}/${link} SYMBOLIC)
  endif()
endfunction()

function(vornika_add_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DEPENDS;EXCLUDE")
  vornika_include_root(${name} ${name} ${CMAKE_SOURCE_DIR}/${name})
  set(root ${VORNIKA_INCLUDE_ROOTS}/${name})

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${name}/*.cpp)
  foreach(excluded ${arg_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "/${name}/${excluded}$")
  endforeach()

  set(deps)
  foreach(dep ${arg_DEPENDS})
    if(TARGET vornika_${dep})
      list(APPEND deps vornika_${dep})
    else()
      list(APPEND deps ${dep})
    endif()
  endforeach()

  if(sources)
    add_library(vornika_${name} STATIC ${sources})
    target_include_directories(vornika_${name} PUBLIC ${root})
    target_link_libraries(vornika_${name} PUBLIC ${deps})
  else()
    add_library(vornika_${name} INTERFACE)
    target_include_directories(vornika_${name} INTERFACE ${root})
    target_link_libraries(vornika_${name} INTERFACE ${deps})
  endif()
endfunction()
