# Shared part of the two mingw-w64 toolchain files; QELVO_MINGW_TRIPLE names the target.
set(CMAKE_C_COMPILER ${QELVO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QELVO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QELVO_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${QELVO_MINGW_TRIPLE})
# Programs come from the build machine; headers and libraries only from the target's root, so
# no Linux header can slip into a Windows object.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
