# The screen-automation plugin's DLL is carried inside the program and written beside it at
# start-up when missing. The build takes its bytes from QELVO_PLUGIN_DLL; without it the program
# has nothing to write, and start-up reports that the plugin could not be unpacked.
set(QELVO_PLUGIN_DLL "" CACHE FILEPATH "The plugin DLL to embed in the program (empty: none)")
set(QELVO_EMBEDDED_PLUGIN "${CMAKE_BINARY_DIR}/generated/embedded_plugin.cpp")
set(qelvo_embed_depends "${CMAKE_CURRENT_LIST_DIR}/embed_file.cmake")
if(QELVO_PLUGIN_DLL)
  if(NOT EXISTS "${QELVO_PLUGIN_DLL}")
    message(FATAL_ERROR "QELVO_PLUGIN_DLL: no file ${QELVO_PLUGIN_DLL}")
  endif()
  list(APPEND qelvo_embed_depends "${QELVO_PLUGIN_DLL}")
endif()
add_custom_command(
  OUTPUT "${QELVO_EMBEDDED_PLUGIN}"
  COMMAND "${CMAKE_COMMAND}" "-DINPUT=${QELVO_PLUGIN_DLL}" "-DOUTPUT=${QELVO_EMBEDDED_PLUGIN}"
          -P "${CMAKE_CURRENT_LIST_DIR}/embed_file.cmake"
  DEPENDS ${qelvo_embed_depends}
  COMMENT "Embedding the plugin DLL"
  VERBATIM)
target_sources(qelvo_automation PRIVATE "${QELVO_EMBEDDED_PLUGIN}")
