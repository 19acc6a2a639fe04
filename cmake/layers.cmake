# Each layer sees only its own headers and those of the layers it links.
#
# A layer's include root is a folder of the build holding one link, to the
# layer's own source folder; a library's public include root travels along its
# links, so the folders a file can include from are exactly its own and those
# below it. An include that runs upward does not compile.
function(gravbox_layer target folder)
  set(root ${PROJECT_BINARY_DIR}/layers/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
