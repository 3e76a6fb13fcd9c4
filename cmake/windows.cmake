# The Windows program, cross-built with mingw-w64 (cmake/mingw-i686.cmake for the shipped 32-bit
# build, cmake/mingw-x86_64.cmake for the 64-bit one):
#   QelvoPilot.exe        the program, linked statically (it runs from a bare folder)
#   QelvoTestPlugin.dll   our test COM server: answers as the plugin "dm.dmsoft" from a scenario
#   QelvoConsole.exe      the console over the run directory it lies in (a console program)
#   qelvo-wintool.exe     the Wine tests' helper: reads the window, trusts a test certificate
# It stands on the same layers as the Linux tool (CMakeLists.txt); what the core takes from the
# system comes from its *_win32.cpp files here.
# GCC 12's -Wrestrict warns falsely inside libstdc++'s std::string (GCC bug 105329) in these files
# on the mingw targets; it stays on everywhere else.
set_source_files_properties(src/app/main_window.cpp src/core/ini.cpp src/sim/scenario.cpp
                            tests/win32/wintool/wintool.cpp platform/win32/console_main.cpp
                            PROPERTIES COMPILE_OPTIONS -Wno-restrict)
set(QELVO_STATIC_LINK -static -static-libgcc -static-libstdc++)

# The Windows platform: one file per port as on Linux, including each other by their bare names.
file(GLOB qelvo_win32_sources CONFIGURE_DEPENDS platform/win32/*.cpp)
list(FILTER qelvo_win32_sources EXCLUDE REGEX "/platform/win32/(console_)?main\\.cpp$")
add_library(qelvo_win32 STATIC ${qelvo_win32_sources})
target_include_directories(qelvo_win32 PUBLIC platform/win32)
target_link_libraries(qelvo_win32 PUBLIC qelvo_app wininet ole32 oleaut32 uuid comctl32 gdi32
                                         user32 advapi32)

# The test COM server. Its exports keep their plain names in the 32-bit build too (.def).
add_library(QelvoTestPlugin SHARED tests/win32/test_plugin/test_plugin.cpp platform/win32/wide.cpp
                                   tests/win32/test_plugin/test_plugin.def)
set_target_properties(QelvoTestPlugin PROPERTIES PREFIX ""
                                                 RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
target_include_directories(QelvoTestPlugin PRIVATE platform/win32 tests/win32)
target_link_libraries(QelvoTestPlugin PRIVATE qelvo_sim ole32 oleaut32 uuid advapi32)
target_link_options(QelvoTestPlugin PRIVATE ${QELVO_STATIC_LINK} -s -Wl,--enable-stdcall-fixup)

# The plugin DLL carried inside the program: the one named by QELVO_PLUGIN_DLL (the real plugin,
# for the shipped build), else our test server, so the registration runs for real under test.
# The assembler takes the file's bytes as they are (.incbin): no source text of megabytes.
set(QELVO_PLUGIN_DLL "" CACHE FILEPATH "The plugin DLL to embed (empty: the test server)")
if(QELVO_PLUGIN_DLL)
  if(NOT EXISTS "${QELVO_PLUGIN_DLL}")
    message(FATAL_ERROR "QELVO_PLUGIN_DLL: no file ${QELVO_PLUGIN_DLL}")
  endif()
  set(qelvo_embed_input "${QELVO_PLUGIN_DLL}")
else()
  set(qelvo_embed_input "${CMAKE_BINARY_DIR}/QelvoTestPlugin.dll")
endif()
set(qelvo_embedded "${CMAKE_BINARY_DIR}/generated/embedded_plugin.cpp")
file(GENERATE OUTPUT "${qelvo_embedded}" CONTENT "// Generated: the plugin DLL ${qelvo_embed_input}.
#include \"automation/plugin_setup.h\"

__asm__(\".section .rdata,\\\"dr\\\"\\n\"
        \".balign 16\\n\"
        \".globl qelvo_embedded_dll_begin\\n\"
        \"qelvo_embedded_dll_begin:\\n\"
        \".incbin \\\"${qelvo_embed_input}\\\"\\n\"
        \".globl qelvo_embedded_dll_end\\n\"
        \"qelvo_embedded_dll_end:\\n\"
        \".text\\n\");
extern \"C\" const unsigned char qelvo_embedded_dll_begin[] __asm__(\"qelvo_embedded_dll_begin\");
extern \"C\" const unsigned char qelvo_embedded_dll_end[] __asm__(\"qelvo_embedded_dll_end\");

namespace qelvo {

std::span<const unsigned char> EmbeddedPluginDll() {
  return {qelvo_embedded_dll_begin,
          static_cast<size_t>(qelvo_embedded_dll_end - qelvo_embedded_dll_begin)};
}

}  // namespace qelvo
")
set_source_files_properties("${qelvo_embedded}" PROPERTIES OBJECT_DEPENDS "${qelvo_embed_input}")

# The program's resources (its application manifest), compiled by mingw's windres.
enable_language(RC)
set_source_files_properties(platform/win32/QelvoPilot.rc PROPERTIES OBJECT_DEPENDS
                            "${CMAKE_SOURCE_DIR}/platform/win32/QelvoPilot.exe.manifest")
add_executable(QelvoPilot WIN32 platform/win32/main.cpp platform/win32/QelvoPilot.rc
                                "${qelvo_embedded}")
target_link_libraries(QelvoPilot PRIVATE qelvo_win32)
target_link_options(QelvoPilot PRIVATE ${QELVO_STATIC_LINK} -municode -s)
if(NOT QELVO_PLUGIN_DLL)
  add_dependencies(QelvoPilot QelvoTestPlugin)
endif()

add_executable(QelvoConsole platform/win32/console_main.cpp)
target_link_libraries(QelvoConsole PRIVATE qelvo_console)
target_link_options(QelvoConsole PRIVATE ${QELVO_STATIC_LINK} -municode -s)

add_executable(qelvo-wintool tests/win32/wintool/wintool.cpp platform/win32/wide.cpp
                             platform/win32/window_capture.cpp platform/win32/window_list.cpp
                             platform/win32/posted_input.cpp)
target_include_directories(qelvo-wintool PRIVATE platform/win32 tests/win32)
target_link_libraries(qelvo-wintool PRIVATE qelvo_vision user32 gdi32 crypt32)
target_link_options(qelvo-wintool PRIVATE ${QELVO_STATIC_LINK} -municode)

# The Wine tests' game window: plays a scenario as pixels inside the program's browser.
add_executable(qelvo-gamewindow tests/win32/game_window/game_window.cpp platform/win32/wide.cpp)
target_include_directories(qelvo-gamewindow PRIVATE platform/win32 tests/win32)
target_link_libraries(qelvo-gamewindow PRIVATE qelvo_sim user32 gdi32)
target_link_options(qelvo-gamewindow PRIVATE ${QELVO_STATIC_LINK} -municode)

# The Windows side of the frame and file-stamp benchmarks (bench/win32), run under Wine.
add_executable(qelvo-frames-bench bench/win32/frames_win_bench.cpp)
target_include_directories(qelvo-frames-bench PRIVATE bench tests)
target_link_libraries(qelvo-frames-bench PRIVATE qelvo_win32)
target_link_options(qelvo-frames-bench PRIVATE ${QELVO_STATIC_LINK} -municode)
