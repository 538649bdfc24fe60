# Tests of the drawing side: one program per file, so a broken file stops only its own.
set(BW_RENDER_TESTS
  CanvasTest DrawListTest HeadlessBackendTest FontTest UiTest ContextTest AnimationPlayerTest CameraTest AudioTest InputTest BackendTest SdlBackendTest
  SpritesTest FloatingTextsTest TranslationTest AudioMixerTest
)
foreach(test_name IN LISTS BW_RENDER_TESTS)
  if(NOT EXISTS ${CMAKE_CURRENT_LIST_DIR}/${test_name}.cpp)
    continue()
  endif()
  add_executable(engine_${test_name} ${CMAKE_CURRENT_LIST_DIR}/${test_name}.cpp)
  target_link_libraries(engine_${test_name} PRIVATE $<LINK_LIBRARY:WHOLE_ARCHIVE,bw_engine> GTest::gtest GTest::gtest_main)
  target_compile_definitions(engine_${test_name} PRIVATE
    BW_ASSETS="${BW_ASSETS}"
    BW_TEST_DATA="${CMAKE_CURRENT_LIST_DIR}"
    BW_CLIENT_CONFIG="${BW_ROOT}/config/client.json")
  gtest_discover_tests(engine_${test_name} DISCOVERY_TIMEOUT 30)
endforeach()
