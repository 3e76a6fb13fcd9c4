#include "process_list.h"

#include <windows.h>
// (windows.h first: the headers below need its types)
#include <tlhelp32.h>

#include "wide.h"

namespace qelvo {

std::optional<uint32_t> WinProcesses::TopLevelWindowProcess(const std::string& title) {
  HWND window = FindWindowW(nullptr, Utf8ToWide(title).c_str());
  if (!window) return std::nullopt;
  DWORD id = 0;
  GetWindowThreadProcessId(window, &id);
  if (id == 0) return std::nullopt;
  return id;
}

std::vector<ProcessPort::Process> WinProcesses::Processes() {
  std::vector<Process> list;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return list;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
    list.push_back({entry.th32ProcessID, WideToUtf8(entry.szExeFile)});
  CloseHandle(snapshot);
  return list;
}

void WinProcesses::Terminate(uint32_t id, int exit_code) {
  // This program ends by its own close sequence right after; it is never killed on the way.
  if (id == GetCurrentProcessId()) return;
  HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, id);
  if (!process) return;
  TerminateProcess(process, static_cast<UINT>(exit_code));
  CloseHandle(process);
}

void WinProcesses::ExitProgram(int exit_code) {
  if (exit_program_) exit_program_(exit_code);
}

}  // namespace qelvo
