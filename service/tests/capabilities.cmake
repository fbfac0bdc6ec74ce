add_executable(capability_unit_tests
  support/fake_http_server.cpp
  unit/storage_types_test.cpp
  unit/outbound_test.cpp
  unit/documents_test.cpp)
target_include_directories(capability_unit_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(capability_unit_tests PRIVATE halovarde_core GTest::gtest_main)
gtest_discover_tests(capability_unit_tests PROPERTIES LABELS unit DISCOVERY_TIMEOUT 30)

add_executable(capability_http_tests
  support/fake_http_server.cpp
  service/storage_test.cpp
  service/jobs_test.cpp
  service/mail_test.cpp
  service/ai_test.cpp
  service/speech_test.cpp)
target_link_libraries(capability_http_tests PRIVATE service_test_support GTest::gtest_main)
target_compile_definitions(capability_http_tests PRIVATE HALOVARDE_TEST_SUPPORT_DIR="${CMAKE_CURRENT_SOURCE_DIR}/support")
gtest_discover_tests(capability_http_tests PROPERTIES LABELS db DISCOVERY_TIMEOUT 30)
