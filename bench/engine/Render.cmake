# The drawing benchmarks: building the frame's draw list and the headless renderer.
add_executable(bw_bench_render ${CMAKE_CURRENT_LIST_DIR}/DrawBench.cpp)
target_link_libraries(bw_bench_render PRIVATE bw_engine benchmark::benchmark benchmark::benchmark_main)
