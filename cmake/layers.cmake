# Each layer sees only its own headers and those of the layers it links.
#
# A layer's include root is a folder of the build holding one link, to the
# layer's own source folder; a library's public include root travels along its
# links, so the folders a file can include from are exactly its own and those
# below it. An include that runs upward does not compile.
#
# Each layer is also recorded, and once everything is configured the build
# writes the layer graph to layers.txt in the build folder, for
# tests/layers/check_layers.py: the links in the CMake files are the one table
# of what may include what, and of each layer's number.
function(gravbox_layer target folder)
  set(root ${PROJECT_BINARY_DIR}/layers/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})

  file(RELATIVE_PATH declared_in ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_LIST_FILE})
  set_target_properties(${target} PROPERTIES GRAVBOX_LAYER_FOLDER ${folder} GRAVBOX_LAYER_DECLARED_IN ${declared_in})
  set_property(GLOBAL APPEND PROPERTY GRAVBOX_LAYERS ${target})
endfunction()

# One line a layer, in the order configured: its folder, the CMake file that
# declares it, and the folders of the layers its target links directly, split
# by tabs. Written at the end of configuring, when every link is known, and
# only when it changed.
function(gravbox_write_layer_graph)
  get_property(layers GLOBAL PROPERTY GRAVBOX_LAYERS)
  set(graph "# The layers of this build: folder, CMake file, the folders of the layers it links\n")
  foreach(target IN LISTS layers)
    get_target_property(folder ${target} GRAVBOX_LAYER_FOLDER)
    get_target_property(declared_in ${target} GRAVBOX_LAYER_DECLARED_IN)
    get_target_property(links ${target} LINK_LIBRARIES)
    set(line "${folder}\t${declared_in}")
    foreach(link IN LISTS links)
      if(TARGET ${link})
        get_target_property(linked ${link} GRAVBOX_LAYER_FOLDER)
        if(linked)
          string(APPEND line "\t${linked}")
        endif()
      endif()
    endforeach()
    string(APPEND graph "${line}\n")
  endforeach()
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/layers.txt CONTENT "${graph}" @ONLY)
endfunction()
cmake_language(DEFER CALL gravbox_write_layer_graph)
