// Authenticode: WinVerifyTrust on the open file, then the signer's name read from the signature
// embedded in the same bytes.
#include "platform/win/authenticode_win.h"

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <mutex>
#include <vector>

#include "bridge/bridge.h"
#include "platform/win/unicode_win.h"
#include "update/installer.h"

namespace halovarde::platform::win {
namespace {

// The simple display name of the signer of the signed image `bytes`; empty when it has none.
std::wstring SignerName(const std::string& bytes) {
  // CERT_BLOB takes a non-const pointer, hence the cast. The blob refers to the caller's bytes
  // without copying them, so `bytes` must outlive the query.
  CERT_BLOB blob{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
  HCERTSTORE store = nullptr;
  HCRYPTMSG msg = nullptr;
  if (!CryptQueryObject(CERT_QUERY_OBJECT_BLOB, &blob, CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
                        CERT_QUERY_FORMAT_FLAG_BINARY, 0, nullptr, nullptr, nullptr, &store, &msg, nullptr)) {
    return {};
  }
  std::wstring name;
  DWORD size = 0;
  // The first call asks for the size, the second fills the buffer. CMSG_SIGNER_INFO holds pointers
  // into the same buffer, so `buf` must live as long as `signer` is read.
  if (CryptMsgGetParam(msg, CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size)) {
    std::vector<BYTE> buf(size);
    auto* signer = reinterpret_cast<CMSG_SIGNER_INFO*>(buf.data());
    if (CryptMsgGetParam(msg, CMSG_SIGNER_INFO_PARAM, 0, signer, &size)) {
      // Issuer and serial number together identify a certificate; CERT_FIND_SUBJECT_CERT reads
      // these two fields of `info` and no others.
      CERT_INFO info{};
      info.Issuer = signer->Issuer;
      info.SerialNumber = signer->SerialNumber;
      if (PCCERT_CONTEXT cert = CertFindCertificateInStore(store, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0,
                                                           CERT_FIND_SUBJECT_CERT, &info, nullptr)) {
        // Room for 255 characters and the terminating null. A longer display name is cut, and so
        // can no longer equal a longer publisher name.
        wchar_t text[256] = {};
        CertGetNameStringW(cert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, text, 256);
        name = text;
        CertFreeCertificateContext(cert);
      }
    }
  }
  CryptMsgClose(msg);
  CertCloseStore(store, 0);
  return name;
}

// Handles of checked installers, kept open until the process ends.
void KeepOpen(HANDLE file) {
  static std::mutex mutex;
  static std::vector<HANDLE> kept;
  std::lock_guard lock(mutex);
  kept.push_back(file);
}

}  // namespace

LONG SystemTrust(HANDLE file, const std::wstring& path) {
  WINTRUST_FILE_INFO info{sizeof info};
  info.pcwszFilePath = path.c_str();
  info.hFile = file;
  WINTRUST_DATA data{sizeof data};
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &info;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  // INVALID_HANDLE_VALUE as the window tells WinVerifyTrust that no interactive user is present.
  const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  // The verify call leaves state allocated in `data`, and a second call with the close action
  // releases it. `status` is taken before that, as the answer is that of the first call.
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  return status;
}

std::string VerifyAuthenticode(const std::filesystem::path& installer, const std::wstring& publisher,
                               const TrustDecision& trust) {
  HANDLE file = CreateFileW(installer.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw bridge::CommandError(update::kNoSignature);
  std::string bytes;
  LARGE_INTEGER size{};
  // A file of 2^31 bytes (2 GiB) or more counts as unreadable, which keeps the DWORD casts below
  // exact.
  bool read = GetFileSizeEx(file, &size) && size.QuadPart < (LONGLONG{1} << 31);
  if (read) {
    bytes.resize(static_cast<std::size_t>(size.QuadPart));
    DWORD got = 0;
    // A read that returns fewer bytes than the file's size counts as failed; an empty file needs
    // no read.
    read = bytes.empty() || (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) &&
                             got == bytes.size());
  }
  // Reading moved the file pointer to the end; `trust` gets the handle back at the start.
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  // A file that could not be read is never shown to `trust`: it takes the status of an unsigned
  // one and leaves as kNoSignature.
  const LONG status = read ? trust(file, installer.wstring()) : TRUST_E_NOSIGNATURE;
  if (status != ERROR_SUCCESS) {
    CloseHandle(file);
    // These three statuses mean that no usable signature was found. Any other failure, such as a
    // digest that does not match, means there is one and it is refused.
    if (status == TRUST_E_NOSIGNATURE || status == TRUST_E_SUBJECT_FORM_UNKNOWN || status == TRUST_E_PROVIDER_UNKNOWN) {
      throw bridge::CommandError(update::kNoSignature);
    }
    throw bridge::CommandError(update::kBadSignature);
  }
  if (SignerName(bytes) != publisher) {
    CloseHandle(file);
    throw bridge::CommandError(kUnknownPublisher);
  }
  // Success is the one path that does not close the handle. Closing it here would let others
  // replace the file between this check and its start.
  KeepOpen(file);
  return bytes;
}

std::filesystem::path PowerShellPath() {
  wchar_t system[MAX_PATH];
  const UINT n = GetSystemDirectoryW(system, MAX_PATH);
  // When the buffer is too small the function returns the size it needs, so `n` at or above
  // MAX_PATH is a failure too.
  if (n == 0 || n >= MAX_PATH) throw std::runtime_error(LastErrorText());
  return std::filesystem::path(std::wstring(system, n)) / L"WindowsPowerShell" / L"v1.0" / L"powershell.exe";
}

}  // namespace halovarde::platform::win
