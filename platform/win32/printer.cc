// The printer on Windows: BINDERY_PRINTER names a file or a device (LPT1,
// a shared printer's \\server\name), written raw; without it the printout
// goes to the default printer through the spooler as one raw document, so
// that the printer's own codes in it reach the printer untouched.
#include "platform/printer.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <winspool.h>

#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/win32/wide.h"

namespace bindery {
namespace {

// The one printout going to the spooler (PrinterChannel keeps the file
// descriptor of a device; a spooler job has a printer handle instead).
HANDLE spool_printer = nullptr;

std::string PrinterDevice() { return EnvironmentValue("BINDERY_PRINTER"); }

std::wstring DefaultPrinter() {
  DWORD n = 0;
  GetDefaultPrinterW(nullptr, &n);
  if (n == 0) return L"";
  std::wstring name(n, L'\0');
  if (!GetDefaultPrinterW(name.data(), &n)) return L"";
  name.resize(n > 0 ? n - 1 : 0);
  return name;
}

int OpenDevice(const std::string& path) {
  HANDLE h = CreateFileW(Wide(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return -1;
  const int fd = _open_osfhandle(intptr_t(h), _O_WRONLY | _O_APPEND | _O_BINARY);
  if (fd < 0) CloseHandle(h);
  return fd;
}

bool StartSpoolJob() {
  std::wstring name = DefaultPrinter();
  if (name.empty()) return false;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.data(), &printer, nullptr)) return false;
  DOC_INFO_1W doc{};
  wchar_t title[] = L"Bindery printout";
  wchar_t raw[] = L"RAW";
  doc.pDocName = title;
  doc.pDatatype = raw;
  if (StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&doc)) == 0) {
    ClosePrinter(printer);
    return false;
  }
  StartPagePrinter(printer);
  spool_printer = printer;
  return true;
}

}  // namespace

bool PrinterReady() {
  const std::string device = PrinterDevice();
  if (device.empty()) return !DefaultPrinter().empty();
  // A file not there yet is ready when its directory takes new files.
  if (!PathExists(device)) return PathExists(DirectoryOf(device));
  HANDLE h = CreateFileW(Wide(device).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

bool PrinterChannel::Open() {
  Close();
  buffer_.clear();
  error_.clear();
  given_up_ = false;
  const std::string device = PrinterDevice();
  if (!device.empty()) {
    fd_ = OpenDevice(device);
    return fd_ >= 0;
  }
  if (!StartSpoolJob()) return false;
  child_ = 1;  // printing through the spooler
  return true;
}

bool PrinterChannel::Write(std::string_view bytes) {
  if ((fd_ < 0 && child_ < 0) || Failed() || given_up_) return false;
  buffer_.append(bytes);
  return buffer_.size() < kBufferSize || Flush();
}

// The spooler and a file take what they are given at once; a device that
// stops is the spooler's to time out.
bool PrinterChannel::Flush() {
  if (Failed() || given_up_) return false;
  if (buffer_.empty()) return true;
  if (fd_ >= 0) {
    if (!WriteAll(fd_, buffer_)) error_ = "the printer took no more";
  } else if (child_ >= 0 && spool_printer) {
    DWORD wrote = 0;
    if (!WritePrinter(spool_printer, buffer_.data(), DWORD(buffer_.size()), &wrote) || wrote != buffer_.size())
      error_ = "the print spooler took no more";
  }
  buffer_.clear();
  return !Failed();
}

bool PrinterChannel::Close() {
  Flush();
  if (fd_ >= 0) {
    _close(fd_);
    fd_ = -1;
  }
  if (child_ >= 0) {
    if (spool_printer) {
      EndPagePrinter(spool_printer);
      EndDocPrinter(spool_printer);
      ClosePrinter(spool_printer);
      spool_printer = nullptr;
    }
    child_ = -1;
  }
  return !Failed() && !given_up_;
}

}  // namespace bindery
