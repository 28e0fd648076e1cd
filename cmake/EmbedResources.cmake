# vt_embed_resources(<target> [<name> <file>]...)
# Builds an object library that carries each file under its name, found at run time with
# FindResource(name). A layout file may splice a binary file in as hex with a line
#   <Property> = {@embed <ClassName> <path relative to the layout>}
# which becomes the class name's length byte, the class name and the file's bytes.
set(VT_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedResourcesScript.cmake)

function(vt_embed_resources target)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
  set(args "")
  set(deps ${VT_EMBED_SCRIPT})
  set(rest ${ARGN})
  while(rest)
    list(POP_FRONT rest name file)
    list(APPEND args "${name}=${file}")
    list(APPEND deps ${file})
    # The spliced files are dependencies too.
    file(STRINGS ${file} embeds REGEX "\\{@embed ")
    get_filename_component(dir ${file} DIRECTORY)
    foreach(line IN LISTS embeds)
      string(REGEX REPLACE ".*\\{@embed [A-Za-z0-9_]+ ([^}]+)\\}.*" "\\1" rel "${line}")
      list(APPEND deps ${dir}/${rel})
    endforeach()
  endwhile()
  string(REPLACE ";" "|" args "${args}")
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} "-DENTRIES=${args}" -P ${VT_EMBED_SCRIPT}
    DEPENDS ${deps}
    COMMENT "Embedding resources into ${target}"
    # Quoted for the shell: the entries are joined with "|".
    VERBATIM)
  add_library(${target} OBJECT ${out})
  target_link_libraries(${target} PRIVATE vt_platform_core)
endfunction()
