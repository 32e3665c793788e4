# Fails when a source file includes a project header from a layer above its own. The layers, from
# the bottom: core, files, game, view, the platform's folders in their order, ui, app; each sees
# only those below it (and itself). A file belongs to the deepest layer folder that holds it, an
# include to the deepest layer folder its path names, so a new sub-folder is checked too: one
# that is not a layer counts as its parent's. Run as
# cmake -DSOURCE_DIR=<project root> -P layer_includes.cmake.
set(layers core files game view
  platform/system platform/style platform/access platform/controls platform/field
  platform/desktop ui app)

# The index in layers of the deepest layer folder that path (relative to the root) lies in, or
# -1 outside every layer.
function(layer_of path out)
  set(found -1)
  set(length 0)
  set(index 0)
  foreach(layer IN LISTS layers)
    string(LENGTH "${layer}/" size)
    string(SUBSTRING "${path}" 0 ${size} head)
    if(head STREQUAL "${layer}/" AND size GREATER length)
      set(found ${index})
      set(length ${size})
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

set(offending)
set(checked 0)
foreach(top core files game view platform ui app)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${top}/*.h ${SOURCE_DIR}/${top}/*.cpp)
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
    layer_of("${name}" own)
    math(EXPR checked "${checked} + 1")
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+/[^\"]+\"")
    foreach(line IN LISTS includes)
      string(REGEX MATCH "\"([^\"]+)\"" _ "${line}")
      layer_of("${CMAKE_MATCH_1}" theirs)
      if(theirs GREATER own)
        list(APPEND offending "${name}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "no source file found under ${SOURCE_DIR}")
endif()
if(offending)
  list(JOIN offending "\n  " text)
  message(FATAL_ERROR "includes from a layer above:\n  ${text}")
endif()
