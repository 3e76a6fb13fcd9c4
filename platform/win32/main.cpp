// QelvoPilot.exe: one instance of the game's player, started by the controller program from the
// folder that holds its files.
#include <windows.h>
// (windows.h first: the headers below need its types)
#include <objbase.h>
#include <ole2.h>

#include <filesystem>
#include <string>

#include "instance.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // The browsers are OLE controls: the user-interface thread is a single-threaded apartment.
  if (FAILED(OleInitialize(nullptr))) return 1;
  std::wstring exe(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
    if (n == 0) {
      OleUninitialize();
      return 1;
    }
    if (n < exe.size()) {
      exe.resize(n);
      break;
    }
    exe.resize(exe.size() * 2);
  }
  // The run directory is the program's own.
  const std::filesystem::path run_dir = std::filesystem::path(exe).parent_path();
  const int code = qelvo::RunInstance(instance, run_dir);
  OleUninitialize();
  return code;
}
