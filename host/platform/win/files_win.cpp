// Windows form of WriteFileAtomically (common/files.h): a temporary file beside the target, its
// buffers flushed, then renamed over the target (MoveFileExW, replace and write through).
#include <windows.h>

#include <random>
#include <stdexcept>

#include "common/files.h"
#include "platform/win/unicode_win.h"

namespace halovarde {

void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  std::random_device rd;
  std::filesystem::path tmp = path;
  // Process id and random number keep concurrent writers apart, and CREATE_NEW fails rather than
  // reuse an existing file. Staying in the target's folder keeps the final rename on one volume.
  tmp += ".tmp-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(rd());
  HANDLE file = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error(platform::win::LastErrorText());
  // The error code comes in as an argument, so it is read before CloseHandle and DeleteFileW can
  // change it.
  auto fail = [&](DWORD err) {
    CloseHandle(file);
    DeleteFileW(tmp.c_str());
    throw std::runtime_error(platform::win::ErrorText(err));
  };
  for (std::size_t done = 0; done < bytes.size();) {
    // WriteFile takes a DWORD length, so large contents go in pieces of at most 1 GiB: 2.5 GiB
    // takes at least three rounds.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) fail(GetLastError());
    done += written;
  }
  if (!FlushFileBuffers(file)) fail(GetLastError());
  // The file was opened without sharing, so the rename would fail while this handle is open.
  CloseHandle(file);
  if (!MoveFileExW(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD err = GetLastError();
    DeleteFileW(tmp.c_str());
    throw std::runtime_error(platform::win::ErrorText(err));
  }
}

}  // namespace halovarde
