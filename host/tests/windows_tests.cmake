# The Windows build's tests, run under wine (the toolchain's emulator, scripts/wine-run.sh: the
# project's private prefix, no debug output, no hand-off to the Linux desktop). Label windows;
# scripts/test.sh runs them as a stage of their own.
set(wine ${CMAKE_CROSSCOMPILING_EMULATOR})

# The platform-neutral unit tests, as on Linux.
add_test(NAME win_host_unit_tests COMMAND host_unit_tests)

# The Windows forms of platform/, with the Authenticode fixtures signed here first.
add_executable(host_win_tests win_platform_test.cpp ../app/facilities.cpp)
target_link_libraries(host_win_tests PRIVATE halovarde_host_core GTest::gtest_main)
add_dependencies(host_win_tests host_test_fake_browser)
add_test(NAME win_platform_tests
         COMMAND bash -c [=[d=$(mktemp -d) && bash "$0" "$d" "$1" && export HALOVARDE_TEST_AUTHENTICODE_DIR="Z:${d//\//\\}" &&
           "$2" "$3"; rc=$?; rm -rf "$d"; exit $rc]=]
                 ${CMAKE_CURRENT_SOURCE_DIR}/authenticode_fixtures.sh $<TARGET_FILE:host_test_fake_browser>
                 ${wine} $<TARGET_FILE:host_win_tests>)

# open_veli on Winsock against the Linux side's real headless Chromium, over loopback.
add_executable(host_chromium_tests veli_chromium_test.cpp)
target_link_libraries(host_chromium_tests PRIVATE halovarde_host_core GTest::gtest_main)
string(REPLACE "/" "\\" wrapper "Z:${CMAKE_CURRENT_SOURCE_DIR}/wine-chromium.sh")
add_test(NAME win_veli_chromium COMMAND host_chromium_tests)
set_tests_properties(win_veli_chromium PROPERTIES ENVIRONMENT "HALOVARDE_TEST_BROWSER=${wrapper}")

# The program itself: the terminal answers, and start-up without a web view.
set(expect_exit [=[out=$("$@" 2>&1); rc=$?; echo "$out (exit $rc)"; [ "$rc" -eq "$EXPECT_CODE" ] && echo "$out" | grep -qF "$EXPECT_TEXT"]=])
add_test(NAME win_host_version COMMAND sh -c "${expect_exit}" sh ${wine} $<TARGET_FILE:halovarde> --version)
set_tests_properties(win_host_version PROPERTIES ENVIRONMENT "EXPECT_CODE=0;EXPECT_TEXT=halovarde ${PROJECT_VERSION}")
add_test(NAME win_host_exit_without_web_view COMMAND sh -c "${expect_exit}" sh ${wine} $<TARGET_FILE:halovarde>)
set_tests_properties(win_host_exit_without_web_view PROPERTIES ENVIRONMENT
  "EXPECT_CODE=1;EXPECT_TEXT=error while running the application: the WebView2 runtime is not available")
add_test(NAME win_host_exit_on_bad_configuration COMMAND sh -c "${expect_exit}" sh env HALOVARDE_VELI_LOGIN_URL=portal ${wine} $<TARGET_FILE:halovarde>)
set_tests_properties(win_host_exit_on_bad_configuration PROPERTIES ENVIRONMENT
  "EXPECT_CODE=101;EXPECT_TEXT=the generated application context failed during creation: VELI_LOGIN_URL")

# The installer: signed, installed silently, started, uninstalled, in a prefix of its own.
add_test(NAME win_installer COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/installer_under_wine.sh ${HALOVARDE_SETUP}
                                    ${PROJECT_VERSION} ${wine})

set_tests_properties(win_host_unit_tests win_platform_tests win_veli_chromium win_host_version
  win_host_exit_without_web_view win_host_exit_on_bad_configuration win_installer PROPERTIES LABELS windows TIMEOUT 300)
