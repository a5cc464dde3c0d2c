# bench_registry: 100,000 registry values written in one batch and read back, against plain
# SQLite inserts and selects of the same rows. Included by bench/platform/CMakeLists.txt.
add_executable(bench_registry ${CMAKE_CURRENT_LIST_DIR}/bench_registry.cpp)
target_link_libraries(bench_registry PRIVATE tralvine_platform_registry SQLite::SQLite3)
