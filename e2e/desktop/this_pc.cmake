# The window tests of this PC's features (machine identity, remote support, update). They need a
# host that trusts a test installer key: a key pair is made in the build folder by sign-release,
# and a second host executable is linked from the same pieces with only its configuration
# compiled against that key.
set(this_pc_key ${CMAKE_CURRENT_BINARY_DIR}/test_installer.key)
set(this_pc_key_header ${CMAKE_CURRENT_BINARY_DIR}/this_pc/test_installer_key.h)
add_custom_command(
  OUTPUT ${this_pc_key} ${this_pc_key_header}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/this_pc
  COMMAND ${CMAKE_COMMAND} -E rm -f ${this_pc_key}
  COMMAND sh -c "key=$(\"$0\" keygen \"$1\") && printf '#define HALOVARDE_TEST_INSTALLER_PUBLIC_KEY \"%s\"\\n' \"$key\" > \"$2\""
          $<TARGET_FILE:sign-release> ${this_pc_key} ${this_pc_key_header}
  DEPENDS sign-release
  COMMENT "Making the test installer key pair"
  VERBATIM)

add_executable(halovarde_test_signed_host
  ${CMAKE_SOURCE_DIR}/host/app/main.cpp
  ${CMAKE_SOURCE_DIR}/e2e/desktop/signed_config.cpp
  ${CMAKE_SOURCE_DIR}/host/app/commands.cpp
  ${CMAKE_SOURCE_DIR}/host/app/facilities.cpp
  ${CMAKE_SOURCE_DIR}/host/platform/gtk/gtk_shell.cpp
  ${CMAKE_SOURCE_DIR}/host/bundle/embedded_blob.cpp
  ${CMAKE_BINARY_DIR}/host/bundle_blob.S
  ${this_pc_key_header})
target_include_directories(halovarde_test_signed_host PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/this_pc ${CMAKE_SOURCE_DIR}/host/app)
set_source_files_properties(${CMAKE_BINARY_DIR}/host/bundle_blob.S PROPERTIES OBJECT_DEPENDS ${CMAKE_BINARY_DIR}/host/bundle.bin)
add_dependencies(halovarde_test_signed_host halovarde_pack_assets)
target_link_libraries(halovarde_test_signed_host PRIVATE halovarde_host_core PkgConfig::WEBKIT)

if(Python3_FOUND)
  add_test(NAME desktop_this_pc COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/e2e/desktop/test_this_pc.py)
  set(this_pc_env
    "HALOVARDE_BINARY=$<TARGET_FILE:halovarde_test_signed_host>"
    "HALOVARDE_TEST_INSTALLER_KEY=${this_pc_key}"
    "HALOVARDE_SIGN_RELEASE=$<TARGET_FILE:sign-release>")
  if(TARGET halovarde-service)
    list(APPEND this_pc_env "HALOVARDE_SERVICE_BINARY=$<TARGET_FILE:halovarde-service>")
  endif()
  set_tests_properties(desktop_this_pc PROPERTIES LABELS desktop TIMEOUT 300 ENVIRONMENT "${this_pc_env}")
endif()
