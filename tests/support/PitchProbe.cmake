# pitch-probe: the command-line face of the measuring helpers, for the end-to-end tests.
# Included from tests/CMakeLists.txt after vt_test_support is defined; lands in build/bin.
add_executable(pitch-probe ${CMAKE_CURRENT_LIST_DIR}/pitch_probe_main.cpp)
target_link_libraries(pitch-probe PRIVATE vt_test_support)
