# Writes OUTPUT, a C++ source defining qelvo::EmbeddedPluginDll() over the bytes of INPUT, or over
# no bytes when INPUT is empty. Run as: cmake -DINPUT=... -DOUTPUT=... -P embed_file.cmake
set(body "")
set(size 0)
if(INPUT)
  file(READ "${INPUT}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  # Sixteen bytes a line keeps the source readable and the compiler's lines short.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # (CMake's expressions have no counted repetition, so the line pattern is spelled out.)
  string(REPEAT "0x..," 16 line)
  string(REGEX REPLACE "(${line})" "\\1\n" body "${bytes}")
endif()
if(size EQUAL 0)
  set(content "// Generated: the build embedded no plugin DLL.
#include \"automation/plugin_setup.h\"

namespace qelvo {

std::span<const unsigned char> EmbeddedPluginDll() { return {}; }

}  // namespace qelvo
")
else()
  set(content "// Generated from ${INPUT}: ${size} bytes.
#include \"automation/plugin_setup.h\"

namespace qelvo {
namespace {
const unsigned char kDll[${size}] = {
${body}
};
}  // namespace

std::span<const unsigned char> EmbeddedPluginDll() { return kDll; }

}  // namespace qelvo
")
endif()
# Rewriting an unchanged file would only cost a recompile.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
