include(GoogleTest)

# The include root of the code that only tests, benchmarks and fuzz targets compile:
# build/include/tolvane_test_code/{tests,bench,fuzz}, linked to those folders. Those targets see
# it and the roots of the targets they link, never the whole source folder, so an include of a
# product target they do not link fails to build as it does in the product.
set(TOLVANE_TEST_CODE_ROOT "${CMAKE_BINARY_DIR}/include/tolvane_test_code")
file(REMOVE_RECURSE "${TOLVANE_TEST_CODE_ROOT}")
file(MAKE_DIRECTORY "${TOLVANE_TEST_CODE_ROOT}")
foreach(folder tests bench fuzz)
  file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${folder}" "${TOLVANE_TEST_CODE_ROOT}/${folder}" SYMBOLIC)
endforeach()

# tolvane_add_tests(LINK lib...): one GoogleTest program per *_test.cpp in the calling folder,
# labelled with the folder's last name (tests/core/table -> "table"). Tests that go through a
# real desktop session are named *_e2e_test.cpp and carry the label "e2e" as well. SERIAL keeps the
# folder's tests from running beside any other test. DESKTOP names programs (such as
# ibus_registration_test) that are no desktop tests but call into the desktop's libraries: under
# ASan they unwind leaks the slow way, as the desktop tests do.
function(tolvane_add_tests)
  cmake_parse_arguments(ARG "SERIAL" "" "LINK;DESKTOP" ${ARGN})
  # Under a sanitizer, leaks and hand-overs known to live in third-party libraries are suppressed.
  set(sanitizer_environment "")
  if(TOLVANE_SANITIZE STREQUAL "address")
    set(lsan_options
      "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/sanitizers/lsan.supp:print_suppressions=0")
    set(sanitizer_environment ENVIRONMENT "${lsan_options}")
  elseif(TOLVANE_SANITIZE STREQUAL "thread")
    set(sanitizer_environment ENVIRONMENT
      "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/sanitizers/tsan.supp:print_suppressions=0")
  endif()
  get_filename_component(label "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  file(GLOB fixtures CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_fixture.cpp")
  foreach(source IN LISTS sources)
    get_filename_component(name "${source}" NAME_WE)
    set(target "${label}_${name}")
    add_executable(${target} ${source} ${fixtures})
    target_link_libraries(${target} PRIVATE ${ARG_LINK} tolvane_test_support GTest::gtest
      GTest::gtest_main GTest::gmock)
    target_include_directories(${target} PRIVATE "${TOLVANE_TEST_CODE_ROOT}" "${CMAKE_CURRENT_SOURCE_DIR}")
    target_compile_definitions(${target} PRIVATE
      TOLVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      TOLVANE_BUNDLE_RESOURCES="${TOLVANE_BUNDLE_RESOURCES}")
    gtest_discover_tests(${target}
      TEST_PREFIX "${label}."
      PROPERTIES LABELS "${label}" RUN_SERIAL ${ARG_SERIAL} ${sanitizer_environment}
      DISCOVERY_TIMEOUT 60)
    # Leaks inside the desktop's libraries, built without frame pointers, reach the modules and
    # functions the suppressions name only through the slow unwinder. The whole programs' typing
    # tests keep the fast one: the slow one costs them their pace, and they leak nothing of that
    # kind.
    set(e2e_environment "")
    if(TOLVANE_SANITIZE STREQUAL "address" AND NOT label STREQUAL "apps")
      set(e2e_environment " ENVIRONMENT \"${lsan_options};ASAN_OPTIONS=fast_unwind_on_malloc=0\"")
    endif()
    if(name IN_LIST ARG_DESKTOP AND TOLVANE_SANITIZE STREQUAL "address")
      set(desktop_environment "${CMAKE_CURRENT_BINARY_DIR}/${target}_desktop_environment.cmake")
      file(WRITE "${desktop_environment}"
        "set_tests_properties(\${${target}_TESTS} PROPERTIES${e2e_environment})\n")
      set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${desktop_environment}")
    endif()
    if(name MATCHES "_e2e_test$")
      # A second label cannot pass through the discovery's property list (it would be read as
      # a property name), so it is set on the discovered tests afterwards.
      set(e2e_labels "${CMAKE_CURRENT_BINARY_DIR}/${target}_e2e_labels.cmake")
      file(WRITE "${e2e_labels}" "set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS "
        "\"${label};e2e\"${e2e_environment})\n")
      set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${e2e_labels}")
    endif()
  endforeach()
endfunction()
