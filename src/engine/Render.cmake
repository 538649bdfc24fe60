# The drawing side of the engine: textures, sprites, the draw list and the
# renderer, both backends (SDL window, headless), fonts and text, input,
# audio, and the components that draw (sprites, animation, camera, UI).
# Included by this folder's CMakeLists.txt after bw_engine is defined; adds
# its files to bw_engine, so the world and the drawing are one library.
#
# The few files that call SDL itself (decoding pictures and sounds, fonts,
# the renderer, the backends, the mixer) are a library of their own,
# bw_engine_sdl, which bw_engine brings along. A program that must run
# without SDL (the battle verifier) sets its target property BW_NO_SDL and
# gets bw_engine_nosdl instead: pictures of the right size without pixels,
# sound lengths read from the files, no font.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BW_SDL REQUIRED IMPORTED_TARGET sdl2 SDL2_image SDL2_ttf SDL2_mixer)
find_package(nlohmann_json 3 REQUIRED)

set(BW_RENDER_SOURCES
  Canvas.cpp Sprite.cpp DrawList.cpp
  Backend.cpp
  Input.cpp
  AudioDevice.cpp AudioSilent.cpp AudioSource.cpp
  UiFields.cpp SpriteRenderer.cpp AnimationPlayer.cpp Camera.cpp DrawListBuilder.cpp
  RectTransform.cpp Widget.cpp UiCanvas.cpp Image.cpp Text.cpp FloatingTexts.cpp Button.cpp ScrollView.cpp LayoutGroup.cpp
  UiSystem.cpp
)
list(TRANSFORM BW_RENDER_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
set(BW_SDL_SOURCES
  Texture.cpp AudioClip.cpp AudioMixer.cpp Font.cpp TextRenderer.cpp Renderer.cpp HeadlessBackend.cpp SdlBackend.cpp)
list(TRANSFORM BW_SDL_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
set(BW_NOSDL_SOURCES Texture.cpp AudioClip.cpp NoSdl.cpp)
list(TRANSFORM BW_NOSDL_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)

if(NOT TARGET bw_engine)
  message(FATAL_ERROR "Render.cmake adds to bw_engine: include it after add_library(bw_engine ...)")
endif()
target_sources(bw_engine PRIVATE ${BW_RENDER_SOURCES})
# Some engine headers name SDL's types: their includes are needed to compile, not to link.
target_include_directories(bw_engine SYSTEM PUBLIC ${BW_SDL_INCLUDE_DIRS})
target_compile_options(bw_engine PUBLIC ${BW_SDL_CFLAGS_OTHER})

add_library(bw_engine_sdl STATIC ${BW_SDL_SOURCES})
target_include_directories(bw_engine_sdl PUBLIC ${BW_ROOT}/src)
target_link_libraries(bw_engine_sdl PUBLIC PkgConfig::BW_SDL bw_engine_core nlohmann_json::nlohmann_json)
# The backends build on the engine's own parts, so the two libraries refer to
# each other: the engine's archive comes once more after them (as a file, so
# that programs which take bw_engine whole can still do so).
set(BW_ENGINE_ARCHIVE ${CMAKE_CURRENT_BINARY_DIR}/${CMAKE_STATIC_LIBRARY_PREFIX}bw_engine${CMAKE_STATIC_LIBRARY_SUFFIX})
target_link_libraries(bw_engine_sdl INTERFACE ${BW_ENGINE_ARCHIVE})

add_library(bw_engine_nosdl STATIC ${BW_NOSDL_SOURCES})
target_include_directories(bw_engine_nosdl PUBLIC ${BW_ROOT}/src)
target_include_directories(bw_engine_nosdl SYSTEM PRIVATE ${BW_SDL_INCLUDE_DIRS})
target_compile_definitions(bw_engine_nosdl PRIVATE BW_NO_SDL)
target_link_libraries(bw_engine_nosdl PUBLIC bw_engine_core nlohmann_json::nlohmann_json)
target_link_libraries(bw_engine_nosdl INTERFACE ${BW_ENGINE_ARCHIVE})

target_link_libraries(bw_engine PUBLIC nlohmann_json::nlohmann_json
  "$<IF:$<BOOL:$<TARGET_PROPERTY:BW_NO_SDL>>,bw_engine_nosdl,bw_engine_sdl>")
