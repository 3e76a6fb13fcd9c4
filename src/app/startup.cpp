#include "app/startup.h"

#include "app/command_poll.h"
#include "app/journal_file.h"
#include "app/log_folder.h"
#include "app/options.h"
#include "core/file_read.h"
#include "core/ini.h"
#include "core/ini_check.h"
#include "core/text.h"
#include "web/login.h"

namespace qelvo {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCommandFile = "zh.ini";
constexpr const char* kProfileListFile = "pz.ini";
constexpr const char* kProfileListSection = "qbpz";
constexpr const char* kInstanceNameKey = "当前窗口";
constexpr const char* kProfileKey = "配置";
constexpr const char* kStartModeKey = "启动方式";
constexpr const char* kAutomaticStart = "自动启动";
// Tells the controller that this instance's start-up, sign-in included, is over.
constexpr const char* kProgressKey = "登录进度";
constexpr const char* kProgressDone = "登陆完成";
constexpr const char* kDllFileName = "\\dm.dll";

constexpr const char* kOptionsSection = "运行配置";

constexpr const char* kBrowserNames[3] = {"", "互联网浏览器1", "互联网浏览器2"};

// The name on one line: control bytes as "\xNN".
std::string EscapedName(std::string_view name) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7f || c == '\\') {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xf];
    } else {
      out += c;
    }
  }
  return out;
}

void SetBrowserVisible(MainWindow& window, StartupPlatform& platform, int which, bool visible) {
  window.SetVisible(kBrowserNames[which], visible);
  platform.SetBrowserVisible(which, visible);
}

// Selects the item whose text is `name`, the last one when several are; none leaves the selection
// as it is.
void SelectProfileNamed(MainWindow& window, const std::string& name) {
  int found = -1;
  for (int i = 0; i < window.ComboCount(); ++i)
    if (window.ComboItem(i) == name) found = i;
  if (found >= 0) window.ComboSelect(found);
}

// "<file> 不是可用的 GBK ini 文件：<what>", when the file is there and is not one.
bool SayIfUnusable(MainWindow& window, const std::string& file_name, const IniCheck& check,
                   std::string_view then = {}) {
  if (check.fault == IniCheck::Fault::kNone) return false;
  window.AppendLog(file_name + " 不是可用的 GBK ini 文件：" + check.problem + std::string(then));
  return true;
}

// One line for each of the controller's files that is missing or cannot be read as a GBK ini
// file, and for an instance without a name, each saying what happens next. Nothing is said when
// all is well. Returns false when "pz.ini" must not be written: its text is not GBK, and a GBK
// line added to it would spoil it for the controller.
bool SayWhatIsMissing(MainWindow& window, const std::string& instance) {
  const fs::path& dir = window.run_dir();
  bool profile_list_writable = true;
  const FileRead list = ReadWholeFile(dir / kProfileListFile, kIniSizeLimit);
  if (list.fault == FileFault::kMissing) {
    window.AppendLog(std::string("找不到 ") + kProfileListFile +
                     "：没有配置列表，也没有窗口名；本实例没有名字，日志写入 " + kLogsFolderName +
                     "/" + kUnnamedInstance + "/，所有选项按未选处理");
  } else {
    const IniCheck check = CheckIniFile(list, kProfileListSection);
    profile_list_writable = check.fault != IniCheck::Fault::kEncoding;
    SayIfUnusable(window, kProfileListFile, check,
                  profile_list_writable ? "" : std::string("；不写回 ") + kProgressKey);
    if (instance.empty())
      window.AppendLog(std::string(kProfileListFile) + " 没有窗口名（[" + kProfileListSection +
                       "] " + kInstanceNameKey + "）：本实例没有名字，日志写入 " + kLogsFolderName +
                       "/" + kUnnamedInstance + "/");
    if (window.ComboCount() == 0)
      window.AppendLog(std::string(kProfileListFile) + " 没有配置列表（[" + kProfileListSection +
                       "] name）：没有可选的配置，所有选项按未选处理");
  }

  const FileRead commands = ReadWholeFile(dir / kCommandFile, kIniSizeLimit);
  if (commands.fault != FileFault::kMissing) {
    IniCheck check = CheckIniFile(commands, instance);
    // An instance without a name has no section of its own to look for.
    if (instance.empty() && check.fault == IniCheck::Fault::kNoSection) check = {};
    SayIfUnusable(window, kCommandFile, check);
  }

  if (window.ComboCount() > 0) {
    const fs::path profile = ProfileOptions(window).ProfilePath();
    const std::string name = window.SelectedProfile() + ".ini";
    const FileRead read = ReadWholeFile(profile, kIniSizeLimit);
    if (read.fault == FileFault::kMissing)
      window.AppendLog("找不到配置文件 " + name + "：所有选项按未选处理");
    else
      SayIfUnusable(window, name, CheckIniFile(read, kOptionsSection));
  }
  return profile_list_writable;
}

// A sign-in that did not end signed in leaves one line in the instance's journal of the day, the
// same file its runs write (no run is going yet); the log says nothing more than the sign-in did.
void RecordFailedSignIn(MainWindow& window, const LoginResult& result) {
  if (result.outcome == LoginOutcome::kSignedIn) return;
  const fs::path run_dir = window.run_dir();
  const std::string instance = window.caption();
  JournalFile journal(window.clock(), instance, [run_dir, instance](const LocalTime& day) {
    return JournalPath(run_dir, instance, day);
  });
  journal.SignInFailed(result.outcome == LoginOutcome::kRefused ? "refused" : "rejected",
                       result.reason);
}

}  // namespace

std::string ServerListUrl(const fs::path& run_dir) {
  const std::string host = IniRead(run_dir / kSettingsFileName, kServerSection, kSiteHostKey);
  if (host.empty()) return {};
  return "http://" + host + kServerListPath;
}

void OnCreated(MainWindow& window, StartupPlatform& platform, const StartupSteps& steps) {
  const fs::path command_file = window.run_dir() / kCommandFile;
  const fs::path profile_list = window.run_dir() / kProfileListFile;

  platform.ApplySkin();

  SetBrowserVisible(window, platform, 2, false);
  SetBrowserVisible(window, platform, 1, true);
  // Without a configured site there is no page to load; browser 1 stays as it is.
  if (const std::string url = ServerListUrl(window.run_dir()); !url.empty())
    platform.Navigate(1, url);

  // The plugin's version or what went wrong, on a line of its own without a time stamp; the
  // start-up goes on either way.
  window.AppendRaw(steps.prepare_plugin(platform.RunDirectory() + kDllFileName) + "\r\n");
  if (steps.explain_plugin) {
    if (const std::string why = steps.explain_plugin(); !why.empty()) window.AppendLog(why);
  }

  FillProfileList(window);

  // The name is the section of this instance in the command file from here on.
  const std::string instance = IniRead(profile_list, kProfileListSection, kInstanceNameKey);
  window.SetCaption(instance);
  if (!IniSectionNameUsable(instance))
    window.AppendLog("窗口名 \"" + EscapedName(instance) +
                     "\" 不能作为 zh.ini 的节名: 命令只执行一次, 不回写");

  SelectProfileNamed(window, IniRead(command_file, instance, kProfileKey));
  const bool profile_list_writable = SayWhatIsMissing(window, instance);

  const bool automatic = IniRead(command_file, instance, kStartModeKey) == kAutomaticStart;
  if (automatic) RecordFailedSignIn(window, steps.sign_in(instance));
  if (profile_list_writable)
    IniWrite(profile_list, kProfileListSection, kProgressKey, kProgressDone);
  window.SetTimerInterval(kLoopTimerMs);
  if (automatic) steps.start_script();
}

int OnNewWindow(MainWindow& window, StartupPlatform& platform, int asking) {
  const int other = asking == 1 ? 2 : 1;
  SetBrowserVisible(window, platform, asking == 1 ? 1 : 2, false);
  SetBrowserVisible(window, platform, other, true);
  return other;
}

void OnDestroying(ProcessPort& processes) {
  std::optional<uint32_t> target = processes.TopLevelWindowProcess(kCloseProcessName);
  if (!target) {
    for (const ProcessPort::Process& p : processes.Processes()) {
      if (EqualsAsciiNoCase(p.exe_name, kCloseProcessName)) {
        target = p.id;
        break;
      }
    }
  }
  if (target) processes.Terminate(*target, 0);
  processes.ExitProgram(0);
}

}  // namespace qelvo
