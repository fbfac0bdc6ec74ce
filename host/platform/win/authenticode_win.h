// The Authenticode check of installers on Windows (platform/win/authenticode_win.cpp).
#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>

namespace halovarde::platform::win {

// The system's trust decision for an open file (WinVerifyTrust's status). Injectable: a test
// root that the system does not know is judged by the test's own decision.
using TrustDecision = std::function<LONG(HANDLE file, const std::wstring& path)>;
// WinVerifyTrust, generic verify v2, no user interface, revocation checked on the whole chain.
LONG SystemTrust(HANDLE file, const std::wstring& path);

// Opens `installer` for reading only, sharing it for reading only (nobody may write, rename or
// delete it while the handle lives; the handle is kept until the process ends), reads its bytes,
// asks `trust` and reads the signer from the same bytes. Answers the bytes. Throws
// bridge::CommandError: kNoSignature (unsigned or unreadable), kBadSignature (not trusted,
// tampered), kUnknownPublisher (signer's display name is not `publisher`).
std::string VerifyAuthenticode(const std::filesystem::path& installer, const std::wstring& publisher,
                               const TrustDecision& trust);
inline constexpr const char* kUnknownPublisher = "installeur refusé : éditeur inconnu";

// powershell.exe in the system folder (never looked up on PATH).
std::filesystem::path PowerShellPath();

}  // namespace halovarde::platform::win
