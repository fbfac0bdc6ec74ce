// The host's configuration with the test installer key: the window test of the update flow runs
// a host that trusts the key pair made for that test (see this_pc.cmake), never the release key.
#include "test_installer_key.h"
#undef HALOVARDE_INSTALLER_PUBLIC_KEY
#define HALOVARDE_INSTALLER_PUBLIC_KEY HALOVARDE_TEST_INSTALLER_PUBLIC_KEY
#include "app/config.cpp"
