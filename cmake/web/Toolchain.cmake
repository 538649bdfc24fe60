# The browser build: Debian's Emscripten, plus the SDL libraries that
# web/build-deps.sh builds from Debian's source packages into the cache
# folder. Emscripten's own toolchain confines every find_* to its sysroot,
# so the cache folder joins the search roots here.
set(BW_EMSCRIPTEN_TOOLCHAIN "/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake"
    CACHE FILEPATH "Emscripten's CMake toolchain file")
include(${BW_EMSCRIPTEN_TOOLCHAIN})

if(NOT BW_WEB_DEPS)
  set(BW_WEB_DEPS "${CMAKE_CURRENT_LIST_DIR}/../../build/web-deps/prefix")
endif()
get_filename_component(BW_WEB_DEPS "${BW_WEB_DEPS}" ABSOLUTE)
set(BW_WEB_DEPS "${BW_WEB_DEPS}" CACHE PATH "the SDL libraries built for the browser")
list(APPEND CMAKE_FIND_ROOT_PATH "${BW_WEB_DEPS}")
# pkg-config reads the cache folder's .pc files only, never the desktop's.
set(ENV{PKG_CONFIG_LIBDIR} "${BW_WEB_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
# The optimiser (run under node) needs acorn from Debian's node folder.
set(ENV{NODE_PATH} "/usr/share/nodejs")
# The game catches its load errors: C++ exceptions stay on in the browser.
set(CMAKE_CXX_FLAGS_INIT "-fexceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions")
