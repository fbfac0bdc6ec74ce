// What the Windows forms share: UTF-8 <-> UTF-16 at the system's boundaries and the system's
// error texts. Internal to platform/win.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace halovarde::platform::win {

std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// The system's text for a Win32 or Winsock error code, in UTF-8, without the final period.
std::string ErrorText(DWORD code);
inline std::string LastErrorText() { return ErrorText(GetLastError()); }

}  // namespace halovarde::platform::win
