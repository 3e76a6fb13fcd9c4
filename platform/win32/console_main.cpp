// QelvoConsole.exe: the console over the run directory it lies in (or --run-dir DIR), on
// 127.0.0.1 (--port N, or any free port). Prints the address to open, with its token, and serves
// until Ctrl+C or the console window closes. New instances are QelvoPilot.exe, started from the
// run directory as the controller starts them.
//   QelvoConsole.exe [--run-dir DIR] [--port N]
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "console/server.h"

namespace {

namespace fs = std::filesystem;

qelvo::console::Console* g_console = nullptr;

BOOL WINAPI OnControl(DWORD) {
  if (g_console) g_console->Stop();
  return TRUE;
}

std::string Utf8(const std::wstring& w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

fs::path ExeDir() {
  std::wstring exe(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
    if (n == 0) return {};
    if (n < exe.size()) {
      exe.resize(n);
      return fs::path(exe).parent_path();
    }
    exe.resize(exe.size() * 2);
  }
}

// QelvoPilot.exe of the run directory, without a shell; it takes its name from "当前窗口".
std::string StartInstance(const fs::path& run_dir) {
  const fs::path exe = run_dir / L"QelvoPilot.exe";
  std::error_code ec;
  if (!fs::is_regular_file(exe, ec)) return "运行目录中没有 QelvoPilot.exe";
  std::wstring command = L"\"" + exe.wstring() + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(exe.wstring().c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      run_dir.wstring().c_str(), &si, &pi))
    return "启动失败：" + std::to_string(GetLastError());
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return {};
}

int Usage() {
  std::cerr << "usage: QelvoConsole.exe [--run-dir DIR] [--port N]\n";
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  fs::path run_dir = ExeDir();
  int port = 0;
  for (int i = 1; i < argc; ++i) {
    const std::wstring a = argv[i];
    if (a == L"--run-dir" && i + 1 < argc) {
      run_dir = fs::path(argv[++i]);
    } else if (a == L"--port" && i + 1 < argc) {
      const std::wstring v = argv[++i];
      wchar_t* end = nullptr;
      const long n = std::wcstol(v.c_str(), &end, 10);
      if (v.empty() || *end != L'\0' || n < 1 || n > 65535) {
        std::cerr << "--port: expected a port from 1 to 65535, got \"" << Utf8(v) << "\"\n";
        return 2;
      }
      port = static_cast<int>(n);
    } else {
      std::cerr << "unknown argument " << Utf8(a) << "\n";
      return Usage();
    }
  }
  std::error_code ec;
  if (run_dir.empty() || !fs::is_directory(run_dir, ec)) {
    std::cerr << Utf8(run_dir.wstring()) << ": not a directory\n";
    return 2;
  }
  SetConsoleOutputCP(CP_UTF8);

  qelvo::console::ConsoleSettings settings;
  settings.run_dir = run_dir;
  settings.port = port;
  settings.start_instance = [run_dir](const std::string&) { return StartInstance(run_dir); };
  settings.log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
  qelvo::console::Console console(std::move(settings));
  if (!console.Start()) {
    std::cerr << "cannot listen on 127.0.0.1" << (port ? ":" + std::to_string(port) : "") << "\n";
    return 1;
  }
  g_console = &console;
  SetConsoleCtrlHandler(OnControl, TRUE);
  std::printf("%s\n", console.Address().c_str());
  std::fflush(stdout);
  console.Wait();
  console.Stop();
  g_console = nullptr;
  return 0;
}
