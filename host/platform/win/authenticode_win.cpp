// The Windows form of the installer check: a valid Authenticode signature, trusted by the
// system, whose signer is the publisher named by the build setting HALOVARDE_INSTALLER_PUBLISHER.
// Not built on Linux; the Windows build calls it from update/installer.cpp in place of the
// Ed25519 check.
#include <windows.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <string>

#include "bridge/bridge.h"

#ifndef HALOVARDE_INSTALLER_PUBLISHER
#define HALOVARDE_INSTALLER_PUBLISHER L"Halovarde"
#endif

namespace halovarde::update {
namespace {

// The simple display name of the signer of `file`; empty when it cannot be read.
std::wstring SignerName(const std::wstring& file) {
  HCERTSTORE store = nullptr;
  HCRYPTMSG msg = nullptr;
  if (!CryptQueryObject(CERT_QUERY_OBJECT_FILE, file.c_str(), CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
                        CERT_QUERY_FORMAT_FLAG_BINARY, 0, nullptr, nullptr, nullptr, &store, &msg, nullptr)) {
    return {};
  }
  std::wstring name;
  DWORD size = 0;
  if (CryptMsgGetParam(msg, CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size)) {
    std::string buf(size, '\0');
    auto* signer = reinterpret_cast<CMSG_SIGNER_INFO*>(buf.data());
    if (CryptMsgGetParam(msg, CMSG_SIGNER_INFO_PARAM, 0, signer, &size)) {
      CERT_INFO info{};
      info.Issuer = signer->Issuer;
      info.SerialNumber = signer->SerialNumber;
      if (PCCERT_CONTEXT cert = CertFindCertificateInStore(store, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0,
                                                           CERT_FIND_SUBJECT_CERT, &info, nullptr)) {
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

}  // namespace

void VerifyAuthenticode(const std::wstring& installer) {
  WINTRUST_FILE_INFO file{sizeof file};
  file.pcwszFilePath = installer.c_str();
  WINTRUST_DATA data{sizeof data};
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  if (status == TRUST_E_NOSIGNATURE) throw bridge::CommandError("installeur refusé : signature absente");
  if (status != ERROR_SUCCESS) throw bridge::CommandError("installeur refusé : signature invalide");
  if (SignerName(installer) != HALOVARDE_INSTALLER_PUBLISHER) {
    throw bridge::CommandError("installeur refusé : éditeur inconnu");
  }
}

}  // namespace halovarde::update
