/*
 * Checks how an update installer is verified and started. RunInstaller gets the installer's path,
 * a public key and an InstallerLaunch, and looks for the signature in a .sig file beside the
 * installer. The fixture makes a fresh key pair for each test and a launch that only counts, so
 * most cases start no process. One test outside Windows runs the platform's real launch with shell
 * scripts as installer and program. The PowerShell command line and the parsing of the hex key are
 * tested on their own.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <chrono>
#include <thread>

#include "bridge/bridge.h"
#include "platform/installer.h"
#include "platform/system.h"
#include "test_support.h"
#include "update/installer.h"

namespace halovarde::update {
namespace {

TEST(PowerShell, QuotesAndBuildsTheCommandExactly) {
  using platform::PowerShellArguments;
  using platform::QuotePowerShell;
  // Inside single quotes PowerShell reads a doubled quote as one quote, so only the quote in
  // O'Neil changes; backslashes and spaces stay as they are.
  EXPECT_EQ(QuotePowerShell("C:\\Users\\O'Neil\\AppData\\Local\\Temp\\halovarde\\setup.exe"),
            "'C:\\Users\\O''Neil\\AppData\\Local\\Temp\\halovarde\\setup.exe'");
  EXPECT_EQ(QuotePowerShell(""), "''");
  // Each of the two quotes is doubled to make four, and the enclosing pair brings the total to
  // six.
  EXPECT_EQ(QuotePowerShell("''"), "''''''");
  const auto args = PowerShellArguments("C:\\T\\O'Neil\\s.exe", "C:\\Program Files\\Halovarde\\halovarde.exe");
  ASSERT_EQ(args.size(), 5u);
  EXPECT_EQ(args[0], "-NoProfile");
  EXPECT_EQ(args[1], "-WindowStyle");
  EXPECT_EQ(args[2], "Hidden");
  EXPECT_EQ(args[3], "-Command");
  // The whole script is a single argument. -Wait holds the second Start-Process back until the
  // installer has ended, so the program is not restarted while its files are being replaced.
  EXPECT_EQ(args[4],
            "Start-Process -FilePath 'C:\\T\\O''Neil\\s.exe' -ArgumentList '/S' -Verb RunAs -Wait; "
            "Start-Sleep -Seconds 1; Start-Process -FilePath 'C:\\Program Files\\Halovarde\\halovarde.exe'");
}

class InstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // sodium_init returns 1 when the library is already initialised, as happens from the second
    // test on, so only a negative result is a failure.
    ASSERT_GE(sodium_init(), 0);
    public_key_.resize(crypto_sign_PUBLICKEYBYTES);
    crypto_sign_keypair(public_key_.data(), secret_key_);
    installer_ = dir_ / "Halovarde-update-2.3.0.exe";
    // The installer is a shell script that writes its arguments to the file "installed", which
    // shows both that it ran and how it was called.
    test::WriteFile(installer_, "#!/bin/sh\necho \"$@\" > '" + (dir_ / "installed").string() + "'\n");
  }
  std::string Sign(const std::string& content) {
    std::string sig(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(content.data()), content.size(), secret_key_);
    return sig;
  }
  // Turns the outcome into text: the message of the CommandError, or an empty string when
  // RunInstaller returns normally. Other exceptions pass through and fail the test.
  std::string Refusal(const std::vector<std::uint8_t>& key) {
    try {
      RunInstaller(installer_, key, launch_);
      return "";
    } catch (const bridge::CommandError& e) {
      return e.what();
    }
  }

  test::TempDir dir_;
  std::filesystem::path installer_;
  std::vector<std::uint8_t> public_key_;
  unsigned char secret_key_[crypto_sign_SECRETKEYBYTES];
  int started_ = 0;
  // The first function names the program to restart; the second stands in for the launch and only
  // raises started_.
  InstallerLaunch launch_{[] { return std::filesystem::path("/opt/halovarde/halovarde"); },
                          [this](const std::filesystem::path&, const std::string&, const std::filesystem::path&) {
                            ++started_;
                          }};
};

TEST_F(InstallerTest, StartsNothingWithoutAValidSignature) {
  // No .sig file exists yet at this point.
  EXPECT_EQ(Refusal(public_key_), kNoSignature);
  // A well-formed signature by the right key, but over other content.
  test::WriteFile(dir_ / "Halovarde-update-2.3.0.exe.sig", Sign("another file"));
  EXPECT_EQ(Refusal(public_key_), kBadSignature);
  test::WriteFile(dir_ / "Halovarde-update-2.3.0.exe.sig", "garbage");
  EXPECT_EQ(Refusal(public_key_), kBadSignature);
  // From here the signature on disk is valid, so the refusals that follow are due to the key
  // alone.
  test::WriteFile(dir_ / "Halovarde-update-2.3.0.exe.sig", Sign(test::ReadAll(installer_)));
  EXPECT_EQ(Refusal({}), kNoKey);  // a build without a key refuses every installer
  std::vector<std::uint8_t> other(crypto_sign_PUBLICKEYBYTES);
  unsigned char other_secret[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(other.data(), other_secret);
  EXPECT_EQ(Refusal(other), kBadSignature);
  // Checked once at the end, so it covers all five refusals above.
  EXPECT_EQ(started_, 0);
}

TEST_F(InstallerTest, ValidSignatureStartsTheSequence) {
  const std::string sig = Sign(test::ReadAll(installer_));
  test::WriteFile(dir_ / "Halovarde-update-2.3.0.exe.sig", sig);
  EXPECT_EQ(Refusal(public_key_), "");
  EXPECT_EQ(started_, 1);
  // The Base64 form of the signature is accepted too.
  char b64[sodium_base64_ENCODED_LEN(crypto_sign_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  // The 64 signature bytes become 88 Base64 characters, and the newline added here shows that a
  // trailing line end is tolerated.
  test::WriteFile(dir_ / "Halovarde-update-2.3.0.exe.sig", std::string(b64) + "\n");
  EXPECT_EQ(Refusal(public_key_), "");
  // The counter runs on within the test: one start for the raw form, one for Base64.
  EXPECT_EQ(started_, 2);
}

// Windows starts the installer through PowerShell: its command line is checked above and its
// launch by the Windows tests.
#if !defined(_WIN32)
TEST_F(InstallerTest, PlatformLaunchRunsInstallerSilentlyThenTheProgram) {
  test::WriteFile(dir_ / "Halovarde-update-2.3.0.exe.sig", Sign(test::ReadAll(installer_)));
  // The quote and the space in the name would break a launch that put the path into a shell
  // command unquoted.
  const auto program = dir_ / "O'Neil program";
  // Leaves "restarted" only if "installed" already exists, so that file proves the order:
  // installer first, then program.
  test::WriteFile(program, "#!/bin/sh\n[ -f \"$(dirname \"$0\")/installed\" ] && touch \"$(dirname \"$0\")/restarted\"\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  InstallerLaunch launch = PlatformInstallerLaunch();
  // Only the program's path is replaced; the start step remains the platform's own.
  launch.program_path = [&] { return program; };
  RunInstaller(installer_, public_key_, launch);
  // Replacing the file after the check changes nothing: the checked bytes are what runs.
  test::WriteFile(installer_, "#!/bin/sh\necho replaced > '" + (dir_ / "installed").string() + "'\n");
  // The launched processes may still be running when RunInstaller returns, so this polls for up to
  // 50 x 100 ms, or 5 seconds.
  for (int i = 0; i < 50 && !std::filesystem::exists(dir_ / "restarted"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Had the replacement script run, the file would hold "replaced" instead.
  EXPECT_EQ(test::ReadAll(dir_ / "installed"), "/S\n");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "restarted"));
}
#endif

// Two digits make a byte, so 64 digits give 32 bytes. An odd length or a non-hex digit yields an
// empty key, the same value that RunInstaller refuses with kNoKey.
TEST(InstallerKey, ParsesHex) {
  EXPECT_EQ(PublicKeyFromHex(std::string(64, 'a')).size(), 32u);
  EXPECT_TRUE(PublicKeyFromHex("").empty());
  EXPECT_TRUE(PublicKeyFromHex(std::string(63, 'a')).empty());
  EXPECT_TRUE(PublicKeyFromHex(std::string(64, 'g')).empty());
}

}  // namespace
}  // namespace halovarde::update
