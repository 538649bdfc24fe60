# The skill release and the skill effects.
add_executable(bw_effects_tests SkillReleaseTest.cpp EffectsTest.cpp)
# Whole, so that every effect component the templates name is registered.
target_link_libraries(bw_effects_tests PRIVATE $<LINK_LIBRARY:WHOLE_ARCHIVE,bw_battle> GTest::gtest GTest::gtest_main)
target_compile_definitions(bw_effects_tests PRIVATE BW_ASSETS="${BW_ASSETS}")
gtest_discover_tests(bw_effects_tests DISCOVERY_TIMEOUT 30)
