#include "plugin_registry.h"

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "com_plugin.h"
#include "wide.h"

namespace qelvo {
namespace {

// "The requested operation requires elevation" (winerror.h; not in every mingw's headers).
constexpr DWORD kElevationRequired = 740;

constexpr const char* kNeedsAdministrator =
    "插件注册失败：没有写入系统注册表的权限。请右键“以管理员身份运行”本程序一次完成注册；"
    "在此之前由自带识别引擎运行";

}  // namespace

bool MayRegisterClasses() {
  HKEY key = nullptr;
  const LONG rc =
      RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\CLSID", 0, KEY_CREATE_SUB_KEY, &key);
  if (rc == ERROR_SUCCESS) RegCloseKey(key);
  return rc != ERROR_ACCESS_DENIED;
}

std::shared_ptr<Plugin> WinPluginMachine::CreateObject(const std::string& prog_id,
                                                       const std::string&) {
  // By ProgID through the registration, in-process; the preparation has made sure that the
  // registration names our DLL, so the server file is not needed here.
  return ComPlugin::Create(prog_id);
}

std::string WinPluginMachine::ReadClassesRootDefault(const std::string& key) {
  const std::wstring wide = Utf8ToWide(key);
  DWORD bytes = 0;
  if (RegGetValueW(HKEY_CLASSES_ROOT, wide.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, nullptr,
                   &bytes) != ERROR_SUCCESS ||
      bytes == 0)
    return {};
  std::wstring value(bytes / sizeof(wchar_t), L'\0');
  if (RegGetValueW(HKEY_CLASSES_ROOT, wide.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value.data(),
                   &bytes) != ERROR_SUCCESS)
    return {};
  value.resize(wcsnlen(value.c_str(), value.size()));
  return WideToUtf8(value);
}

void WinPluginMachine::CreateDirectories(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(Utf8ToWide(dir)), ec);
}

bool WinPluginMachine::FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Utf8ToWide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

// The system's words for an error code, without the line end it comes with.
std::string SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = n && text ? std::wstring(text, n) : std::wstring();
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' ||
                              message.back() == L' ' || message.back() == L'.'))
    message.pop_back();
  if (message.empty()) return "错误 " + std::to_string(code);
  return WideToUtf8(message) + "，错误 " + std::to_string(code);
}

}  // namespace

bool WinPluginMachine::WriteNewFile(const std::string& path, std::span<const unsigned char> bytes) {
  // Written beside the target and moved into place, so the DLL is there whole or not at all; the
  // move fails rather than replace a file that appeared meanwhile.
  const std::wstring target = Utf8ToWide(path);
  const std::wstring part = target + L".part";
  HANDLE file = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    last_write_error_ = SystemMessage(GetLastError());
    return false;
  }
  bool ok = true;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 20));
    DWORD written = 0;
    ok = WriteFile(file, bytes.data() + done, chunk, &written, nullptr) && written == chunk;
    done += written;
  }
  ok = ok && FlushFileBuffers(file);
  CloseHandle(file);
  if (ok) ok = MoveFileExW(part.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
  if (!ok) {
    last_write_error_ = SystemMessage(GetLastError());
    DeleteFileW(part.c_str());
  }
  return ok;
}

bool WinPluginMachine::RunHiddenAndWait(const std::string& program,
                                        const std::string& command_line) {
  // Only the system's own registration program, from the system directory: never looked up
  // along the search path, never through a shell.
  if (program != kRegistrationProgram) return false;
  wchar_t system_dir[MAX_PATH];
  const UINT n = GetSystemDirectoryW(system_dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  const std::wstring application = std::wstring(system_dir) + L"\\" + Utf8ToWide(program) + L".exe";
  std::wstring line = Utf8ToWide(command_line);  // CreateProcessW may write to it
  std::vector<wchar_t> buffer(line.begin(), line.end());
  buffer.push_back(L'\0');

  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION pi{};
  // "regsvr32 /u /s ..." takes a registration away; every other line of ours makes one.
  const bool registering = command_line.rfind("regsvr32 /u ", 0) != 0;
  if (!CreateProcessW(application.c_str(), buffer.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &si, &pi)) {
    // A registration program that asks for elevation cannot be started by us as we are.
    if (registering && GetLastError() == kElevationRequired && notice) notice(kNeedsAdministrator);
    return false;
  }
  CloseHandle(pi.hThread);
  // Waits while serving what other threads send to this one, so a run's log line cannot hang it.
  for (;;) {
    const DWORD r = MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, INFINITE, QS_SENDMESSAGE);
    if (r != WAIT_OBJECT_0 + 1) break;
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(pi.hProcess, &code)) code = 0;
  CloseHandle(pi.hProcess);
  if (registering && code != 0 && notice) {
    // Without the rights to the machine's classes, the DLL's registration function fails.
    if (code == kRegistrationFunctionFailed && !MayRegisterClasses()) {
      notice(kNeedsAdministrator);
    } else {
      notice("插件注册程序失败，退出码 " + std::to_string(code));
    }
  }
  return true;
}

}  // namespace qelvo
