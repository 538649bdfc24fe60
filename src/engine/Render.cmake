# The drawing side of the engine: textures, sprites, the draw list and the
# renderer, both backends (SDL window, headless), fonts and text, input,
# audio, and the components that draw (sprites, animation, camera, UI).
# Included by this folder's CMakeLists.txt after bw_engine is defined; adds
# its files to bw_engine, so the world and the drawing are one library.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BW_SDL REQUIRED IMPORTED_TARGET sdl2 SDL2_image SDL2_ttf SDL2_mixer)
find_package(nlohmann_json 3 REQUIRED)

set(BW_RENDER_SOURCES
  Canvas.cpp Texture.cpp Sprite.cpp DrawList.cpp Renderer.cpp
  Backend.cpp HeadlessBackend.cpp SdlBackend.cpp
  Input.cpp Font.cpp TextRenderer.cpp
  AudioClip.cpp AudioDevice.cpp AudioSilent.cpp AudioMixer.cpp AudioSource.cpp
  UiFields.cpp SpriteRenderer.cpp AnimationPlayer.cpp Camera.cpp DrawListBuilder.cpp
  RectTransform.cpp Widget.cpp UiCanvas.cpp Image.cpp Text.cpp FloatingTexts.cpp Button.cpp ScrollView.cpp LayoutGroup.cpp
  UiSystem.cpp
)
list(TRANSFORM BW_RENDER_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)

if(NOT TARGET bw_engine)
  message(FATAL_ERROR "Render.cmake adds to bw_engine: include it after add_library(bw_engine ...)")
endif()
target_sources(bw_engine PRIVATE ${BW_RENDER_SOURCES})
target_link_libraries(bw_engine PUBLIC PkgConfig::BW_SDL nlohmann_json::nlohmann_json)
