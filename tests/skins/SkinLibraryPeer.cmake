# The other side of the two-process skin library test, and the private bus it runs on.
add_executable(skins_skin_library_peer skin_library_peer.cpp)
target_link_libraries(skins_skin_library_peer PRIVATE tolvane_skins)
target_sources(skins_skin_library_two_process_test PRIVATE
  "${CMAKE_SOURCE_DIR}/tests/platform/platform_fixture.cpp")
target_include_directories(skins_skin_library_two_process_test PRIVATE
  "${CMAKE_SOURCE_DIR}/tests/platform")
target_compile_definitions(skins_skin_library_two_process_test PRIVATE
  TOLVANE_SKIN_PEER="$<TARGET_FILE:skins_skin_library_peer>")
add_dependencies(skins_skin_library_two_process_test skins_skin_library_peer)
