# The program's layers, each a CMake target linked only to the layers below it:
#
#   qelvo_core <- qelvo_ports <- qelvo_automation <- qelvo_script <- qelvo_app <- qelvo_linux
#                            \                    \                /            /
#                             <- qelvo_web ------- \ ------------ /            /
#                                                   <- qelvo_sim <------------
#
#   qelvo_core <- qelvo_report <- qelvo_console -> qelvo_app; qelvo_console <- qelvo_linux
#   (and QelvoConsole.exe on Windows)
#
# (qelvo_vision, when src/vision exists, sits beside the script on qelvo_automation.) A layer's
# headers are reached through an include root of its own in the build tree that holds only its
# folder, under the name the code includes it by ("core/ini.h"). So a file sees exactly its own
# layer and the layers its target links: an include of a layer above fails to compile.

set(QELVO_LAYER_ROOTS "${CMAKE_BINARY_DIR}/layers")

# Makes `entry` (a folder or a file of the source tree) reachable as `name` through the include
# root of `target`, with the given scope. Where the build machine cannot make symbolic links the
# entry's parent folder is used instead: everything builds, but without the fence.
function(qelvo_include_root target scope entry name)
  set(root "${QELVO_LAYER_ROOTS}/${target}")
  get_filename_component(parent "${root}/${name}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${entry}" "${root}/${name}" RESULT failed SYMBOLIC)
  if(failed)
    message(WARNING "${target}: no symbolic link for ${entry} (${failed}); layers not fenced")
    get_filename_component(root "${CMAKE_SOURCE_DIR}/${entry}" DIRECTORY)
    get_filename_component(up "${name}" DIRECTORY)
    if(up)
      get_filename_component(root "${root}" DIRECTORY)
    endif()
  endif()
  target_include_directories(${target} ${scope} "${root}")
endfunction()

# qelvo_layer(TARGET DIR [DEPS layer...] [LIBS library...] [EXCLUDE regex...])
# A static library of every .cpp file under DIR (src/NAME), whose headers are included as
# "NAME/...", linked to the layers DEPS below it and to the outside libraries LIBS.
function(qelvo_layer target dir)
  cmake_parse_arguments(arg "" "" "DEPS;LIBS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*.cpp")
  foreach(pattern IN LISTS arg_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  add_library(${target} STATIC ${sources})
  get_filename_component(name "${dir}" NAME)
  qelvo_include_root(${target} PUBLIC "${dir}" "${name}")
  target_link_libraries(${target} PUBLIC ${arg_DEPS} ${arg_LIBS})
endfunction()
