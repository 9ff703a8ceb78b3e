#include <windows.h>

#include "platform/WindowsText.h"
#include "x2/SerialPort.h"

namespace x2 {
namespace {

HANDLE handleOf(std::intptr_t port) { return reinterpret_cast<HANDLE>(port); }

// "COM12" names a device only in the "\\.\" namespace (above COM9); a full device path stays.
std::wstring devicePath(const std::string& path) {
  const std::wstring wide = dozeru::platform::WideFromUtf8(path);
  return wide.rfind(L"\\\\", 0) == 0 ? wide : L"\\\\.\\" + wide;
}

// Closes the event of an overlapped read on every way out.
class ReadEvent {
 public:
  ReadEvent() : handle_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~ReadEvent() {
    if (handle_ != nullptr) CloseHandle(handle_);
  }
  ReadEvent(const ReadEvent&) = delete;
  ReadEvent& operator=(const ReadEvent&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace

SerialPort::~SerialPort() { close(); }

bool SerialPort::fail(const std::string& cause, unsigned long errorCode) {
  error_ = cause;
  if (errorCode != 0) error_ += " (" + dozeru::platform::SystemErrorText(errorCode) + ")";
  close();
  return false;
}

bool SerialPort::open(const std::string& path, int baud) {
  close();
  if (baud <= 0) return fail("unsupported baud rate " + std::to_string(baud), 0);
  HANDLE handle = CreateFileW(devicePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return fail("cannot open the serial port", GetLastError());
  port_ = reinterpret_cast<std::intptr_t>(handle);
  DCB options{};
  options.DCBlength = sizeof options;
  if (!GetCommState(handle, &options)) return fail("not a serial port", GetLastError());
  options.BaudRate = static_cast<DWORD>(baud);
  options.ByteSize = 8;
  options.Parity = NOPARITY;
  options.StopBits = ONESTOPBIT;
  options.fBinary = TRUE;
  options.fParity = FALSE;
  options.fOutxCtsFlow = FALSE;
  options.fOutxDsrFlow = FALSE;
  options.fDtrControl = DTR_CONTROL_DISABLE;  // DTR is the motor switch: setDtr() drives it
  options.fRtsControl = RTS_CONTROL_DISABLE;
  options.fDsrSensitivity = FALSE;
  options.fOutX = FALSE;
  options.fInX = FALSE;
  options.fNull = FALSE;
  options.fAbortOnError = FALSE;
  if (!SetCommState(handle, &options)) return fail("cannot configure the serial port", GetLastError());
  // A read returns as soon as at least one byte is there, with every byte already received;
  // it waits for the first byte as long as the system allows, and read() waits on its event.
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
  timeouts.ReadTotalTimeoutConstant = MAXDWORD - 1;
  if (!SetCommTimeouts(handle, &timeouts)) return fail("cannot configure the serial port", GetLastError());
  PurgeComm(handle, PURGE_RXCLEAR | PURGE_RXABORT);
  error_.clear();
  return true;
}

void SerialPort::close() {
  if (isOpen()) CloseHandle(handleOf(port_));
  port_ = -1;
}

bool SerialPort::setDtr(bool raised) {
  if (isOpen() && EscapeCommFunction(handleOf(port_), raised ? SETDTR : CLRDTR)) return true;
  error_ = "cannot set DTR (" +
           dozeru::platform::SystemErrorText(isOpen() ? GetLastError() : ERROR_INVALID_HANDLE) + ")";
  return false;
}

SerialPort::ReadStatus SerialPort::read(std::uint8_t* buffer, std::size_t capacity,
                                        std::size_t& received, const WakeEvent& wake) {
  received = 0;
  const HANDLE port = handleOf(port_);
  const ReadEvent done;
  if (done.get() == nullptr) {
    error_ = "cannot wait for data (" + dozeru::platform::SystemErrorText(GetLastError()) + ")";
    return ReadStatus::Lost;
  }
  OVERLAPPED request{};
  request.hEvent = done.get();
  const DWORD wanted = static_cast<DWORD>(capacity < MAXDWORD ? capacity : MAXDWORD);
  if (!ReadFile(port, buffer, wanted, nullptr, &request) && GetLastError() != ERROR_IO_PENDING) {
    error_ = "read failed (" + dozeru::platform::SystemErrorText(GetLastError()) + ")";
    return ReadStatus::Lost;
  }
  const HANDLE events[2] = {done.get(), handleOf(wake.native())};
  const DWORD signalled = WaitForMultipleObjects(2, events, FALSE, INFINITE);
  if (signalled == WAIT_OBJECT_0 + 1) {
    // The request must be over before its buffer and event go: cancel, then wait for it.
    CancelIoEx(port, &request);
    DWORD ignored = 0;
    GetOverlappedResult(port, &request, &ignored, TRUE);
    return ReadStatus::Interrupted;
  }
  DWORD count = 0;
  if (signalled != WAIT_OBJECT_0 || !GetOverlappedResult(port, &request, &count, TRUE)) {
    const DWORD cause = GetLastError();
    CancelIoEx(port, &request);
    GetOverlappedResult(port, &request, &count, TRUE);
    error_ = "read failed (" + dozeru::platform::SystemErrorText(cause) + ")";
    return ReadStatus::Lost;
  }
  received = count;  // 0 when the time-out ran out: nothing arrived, nothing lost
  return ReadStatus::Data;
}

}  // namespace x2
