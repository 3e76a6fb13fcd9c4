/*
 * Checks how the recognition plugin is brought onto the machine, created, and set up and bound for
 * a run. PluginSetup works against a fake machine that gives preset answers and records each
 * request, so the tests compare the exact steps as well as the result. Preparation tries to create
 * the object first, and turns to the registration and the file only when that fails, ending in a
 * version or a failure text. The remaining tests cover the explanations of failures, the object
 * slots, the quoting of command lines and the calls made on a plugin when a run begins.
 */
#include "automation/plugin_setup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/sim_plugin.h"

namespace qelvo {
namespace {

// The folder has a blank in its name, so a command line that left the path unquoted would show up
// in the expected traces.
const std::string kDll = "C:\\Game Dir\\dm.dll";

// A plugin that says its version and remembers the calls of a run's set-up and bind.
class VersionPlugin : public sim::SimPlugin {
 public:
  // The trace is optional: objects made by FakeMachine get none and then record nothing.
  explicit VersionPlugin(VirtualClock& clock, std::vector<std::string>* trace = nullptr)
      : SimPlugin(clock, {}), trace_(trace) {}
  std::string Ver() override { return "7.2249"; }
  int SetShowErrorMsg(int show) override { return Note("SetShowErrorMsg " + std::to_string(show)); }
  int SetPath(const std::string& dir) override { return Note("SetPath " + dir); }
  int SetDict(int index, const std::string& file) override {
    return Note("SetDict " + std::to_string(index) + " " + file);
  }
  // Writes the modes down as they arrive, which lets the test see what Bind chose; the 1 returned
  // is what Bind passes on as its result.
  int BindWindow(int64_t hwnd, const std::string& display, const std::string& mouse,
                 const std::string& keyboard, int mode) override {
    Note("BindWindow " + std::to_string(hwnd) + " " + display + " " + mouse + " " + keyboard + " " +
         std::to_string(mode));
    return 1;
  }

 private:
  int Note(const std::string& call) {
    if (trace_) trace_->push_back(call);
    return 1;
  }
  std::vector<std::string>* trace_;
};

// A machine whose answers a case sets, and which writes down what was asked of it.
class FakeMachine : public PluginMachine {
 public:
  // Object creation succeeds from the start, only after a registration, or never.
  enum class Creatable { kAlways, kAfterRegistration, kNever };
  // Decides what CreateObject answers. With the default the first attempt fails, so preparation
  // has to go through the registration.
  Creatable creatable = Creatable::kAfterRegistration;
  // The path the registry is said to hold for the plugin; empty means that it is not registered.
  std::string registered;
  // A fixed answer: a successful write does not turn it to true.
  bool file_exists = false;
  bool write_ok = true;
  bool program_starts = true;

  std::vector<std::string> trace;
  // The bytes of the last successful write; stays empty when nothing was written.
  std::vector<unsigned char> written;

  // Returns null when creation fails and a new object each time it succeeds, so two runs can be
  // told apart by their pointers.
  std::shared_ptr<Plugin> CreateObject(const std::string& prog_id,
                                       const std::string& server_file) override {
    trace.push_back("create " + prog_id + " " + server_file);
    const bool ok = creatable == Creatable::kAlways ||
                    (creatable == Creatable::kAfterRegistration && registrations_ > 0);
    return ok ? std::make_shared<VersionPlugin>(clock_) : nullptr;
  }
  std::string ReadClassesRootDefault(const std::string& key) override {
    trace.push_back("read " + key);
    return registered;
  }
  void CreateDirectories(const std::string& dir) override { trace.push_back("mkdir " + dir); }
  bool FileExists(const std::string& path) override {
    trace.push_back("exists " + path);
    return file_exists;
  }
  bool WriteNewFile(const std::string& path, std::span<const unsigned char> bytes) override {
    trace.push_back("write " + path);
    if (!write_ok) return false;  // LastWriteError: 拒绝访问。
    // Copies the bytes, because the span only refers to memory owned by the caller.
    written.assign(bytes.begin(), bytes.end());
    return true;
  }
  std::string LastWriteError() override { return write_ok ? "" : "拒绝访问。"; }
  bool RunHiddenAndWait(const std::string& program, const std::string& command_line) override {
    trace.push_back("run " + program + ": " + command_line);
    if (!program_starts) return false;
    // Only a command without /u counts as a registration, so removing an old registration does not
    // make the object creatable. A program that did not start has already returned and counts for
    // nothing either.
    if (command_line.find("/u") == std::string::npos) ++registrations_;
    return true;
  }

 private:
  int registrations_ = 0;
  VirtualClock clock_{0};
};

const unsigned char kEmbedded[] = {'M', 'Z', 0x90, 0x00, 0x03};

// The rows below are filled by position. The four flags stand side by side and have the same type,
// so a change in their order would compile and silently change the cases.
struct PrepareCase {
  const char* name;
  std::string release_path;
  FakeMachine::Creatable creatable;
  std::string registered;
  bool file_exists, write_ok, program_starts, embedded;
  std::string result;
  std::vector<std::string> trace;
};

// GoogleTest finds this through the namespace of the type and shows a case by its name instead of
// dumping its bytes.
void PrintTo(const PrepareCase& c, std::ostream* os) {
  *os << c.name;
}

const std::string kKey = "read CLSID\\{26037A0E-7CBD-4FFF-9C63-56F2D0770214}\\InprocServer32";
// Built from kDll, which must be defined above it: objects in one source file are initialized in
// the order of their definitions.
const std::string kCreate = "create dm.dmsoft " + kDll;
// Has the form in which FakeMachine records a run: the program, a colon, then the whole command
// line.
const std::string kRegister = "run regsvr32: regsvr32 /s \"" + kDll + "\"";

using C = FakeMachine::Creatable;

// A path without a dot is refused before the machine is asked for anything. An object that can be
// created at once leaves file and registration alone, even one registered elsewhere. Otherwise the
// registration is read, one pointing to another path is removed, the file is written unless it
// exists, and creation is tried again after registering. Each failure ends the trace at the step
// that failed, so nothing is registered after a failed write.
const PrepareCase kPrepareCases[] = {
    {"NoDotInThePath",
     "C:\\Game\\dmdll",
     C::kAlways,
     "",
     false,
     true,
     true,
     true,
     "释放路径不符合格式",
     {}},
    {"CreatableAtOnceKeepsFileAndRegistration",
     kDll,
     C::kAlways,
     "D:\\old\\dm.dll",
     false,
     true,
     true,
     true,
     "7.2249",
     {"mkdir C:\\Game Dir", kCreate}},
    {"StaleRegistrationIsRemovedThenTheFileWrittenAndRegistered",
     kDll,
     C::kAfterRegistration,
     "D:\\old\\dm.dll",
     false,
     true,
     true,
     true,
     "7.2249",
     {"mkdir C:\\Game Dir", kCreate, kKey, "run regsvr32: regsvr32 /u /s \"D:\\old\\dm.dll\"",
      "exists " + kDll, "write " + kDll, kRegister, kCreate}},
    {"NoRegistrationHasNothingToRemove",
     kDll,
     C::kAfterRegistration,
     "",
     false,
     true,
     true,
     true,
     "7.2249",
     {"mkdir C:\\Game Dir", kCreate, kKey, "exists " + kDll, "write " + kDll, kRegister, kCreate}},
    {"WriteFails",
     kDll,
     C::kAfterRegistration,
     "",
     false,
     false,
     true,
     true,
     "插件解压失败",
     {"mkdir C:\\Game Dir", kCreate, kKey, "exists " + kDll, "write " + kDll}},
    {"NothingEmbeddedAndNoFile",
     kDll,
     C::kAfterRegistration,
     "",
     false,
     true,
     true,
     false,
     "插件解压失败",
     {"mkdir C:\\Game Dir", kCreate, kKey, "exists " + kDll}},
    {"NothingEmbeddedButTheFileIsThere",
     kDll,
     C::kAfterRegistration,
     "",
     true,
     true,
     true,
     false,
     "7.2249",
     {"mkdir C:\\Game Dir", kCreate, kKey, "exists " + kDll, kRegister, kCreate}},
    {"RegistrationProgramDoesNotStart",
     kDll,
     C::kAfterRegistration,
     "",
     false,
     true,
     false,
     true,
     "插件注册失败",
     {"mkdir C:\\Game Dir", kCreate, kKey, "exists " + kDll, "write " + kDll, kRegister}},
    // Registered at DllPath itself, with a file that cannot be loaded: no unregistration, no
    // rewrite, a new registration, and creation still fails.
    {"OwnPathRegisteredButUnloadable",
     kDll,
     C::kNever,
     kDll,
     true,
     true,
     true,
     true,
     "插件创建异常",
     {"mkdir C:\\Game Dir", kCreate, kKey, "exists " + kDll, kRegister, kCreate}},
};

class PreparePluginTest : public ::testing::TestWithParam<PrepareCase> {};

TEST_P(PreparePluginTest, FollowsItsStepsToTheResult) {
  const PrepareCase& c = GetParam();
  FakeMachine machine;
  machine.creatable = c.creatable;
  machine.registered = c.registered;
  machine.file_exists = c.file_exists;
  machine.write_ok = c.write_ok;
  machine.program_starts = c.program_starts;
  // An empty span stands for a program that carries no plugin file.
  PluginSetup setup(machine, c.embedded ? std::span<const unsigned char>(kEmbedded)
                                        : std::span<const unsigned char>());
  EXPECT_EQ(setup.PreparePlugin(c.release_path), c.result);
  EXPECT_EQ(machine.trace, c.trace);
  // The test object lives on exactly when the version came back.
  EXPECT_EQ(setup.test_object() != nullptr, c.result == "7.2249");
  // Cases that wrote nothing have no bytes to compare; for the others the file must hold exactly
  // the embedded bytes.
  if (!machine.written.empty()) {
    EXPECT_EQ(machine.written,
              std::vector<unsigned char>(std::begin(kEmbedded), std::end(kEmbedded)));
  }
}

// Each failure gets one line: what could not be done, the system's reason, and what happens next.
TEST(PluginSetupTest, EachFailureIsExplainedWithTheReasonAndWhatHappensNext) {
  // own is the text expected when the run can fall back on its own recognition engine, none the
  // text when it cannot. The last row succeeds, and its explanation must be empty.
  const struct {
    bool write_ok, program_starts, embedded;
    FakeMachine::Creatable creatable;
    std::string own, none;
  } cases[] = {
      {false, true, true, C::kAfterRegistration,
       "插件 dm.dll 无法写到 " + kDll + "（拒绝访问。）：运行时改用自带的识别引擎，脚本照常运行",
       "插件 dm.dll 无法写到 " + kDll + "（拒绝访问。）：没有识别引擎可用，脚本看不到游戏画面"},
      {true, true, false, C::kAfterRegistration,
       "程序里没有带插件 dm.dll，" + kDll + " 也没有：运行时改用自带的识别引擎，脚本照常运行", ""},
      {true, false, true, C::kAfterRegistration,
       "插件 " + kDll +
           " 无法注册（注册程序 regsvr32 无法启动）：运行时改用自带的识别引擎，脚本照常运行",
       ""},
      {true, true, true, C::kNever,
       "插件 " + kDll +
           " 已写出并注册，但无法创建 dm.dmsoft 对象：运行时改用自带的识别引擎，脚本照常运行",
       ""},
      {true, true, true, C::kAfterRegistration, "", ""},
  };
  for (const auto& c : cases) {
    FakeMachine machine;
    machine.write_ok = c.write_ok;
    machine.program_starts = c.program_starts;
    machine.creatable = c.creatable;
    PluginSetup setup(machine, c.embedded ? std::span<const unsigned char>(kEmbedded)
                                          : std::span<const unsigned char>());
    setup.PreparePlugin(kDll);
    EXPECT_EQ(setup.Explanation(true), c.own);
    // An empty none means that the row does not check the second text, not that the text must be
    // empty.
    if (!c.none.empty()) {
      EXPECT_EQ(setup.Explanation(false), c.none);
    }
  }
}

// The case name becomes part of the test's name, so it has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, PreparePluginTest, ::testing::ValuesIn(kPrepareCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PluginSetupTest, RunObjectsNameTheDllPathAndEachStartGetsItsOwnSlot) {
  FakeMachine machine;
  machine.creatable = C::kAlways;
  PluginSetup setup(machine, {});
  ASSERT_EQ(setup.PreparePlugin(kDll), "7.2249");
  PluginTable table;
  // Drops the requests made during preparation, so the trace holds just the two creations.
  machine.trace.clear();
  // Slots are numbered from 1, and each start gets the next one with an object of its own, also
  // distinct from the one used for testing.
  const int first = CreatePluginInstance(table, setup.CreateObject());
  const int second = CreatePluginInstance(table, setup.CreateObject());
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  EXPECT_NE(table.Get(1), table.Get(2));
  EXPECT_NE(table.Get(1), setup.test_object());
  EXPECT_EQ(machine.trace, (std::vector<std::string>{kCreate, kCreate}));
  // A failed creation is not detected: the slot is there, empty.
  machine.creatable = C::kNever;
  // The null object still takes slot 3, so a valid slot number does not prove that there is a
  // plugin behind it; callers have to check what Get returns.
  EXPECT_EQ(CreatePluginInstance(table, setup.CreateObject()), 3);
  EXPECT_EQ(table.Get(3), nullptr);
}

TEST(PluginSetupTest, RegistrationCommandLinesQuoteThePathAsOneArgument) {
  struct Row {
    std::string dll, registration, quoted;
  };
  // An ordinary path is only put in quotes. The empty path still gives a pair of quotes, so the
  // command keeps one argument instead of losing it.
  const Row rows[] = {
      {kDll, "regsvr32 /s \"C:\\Game Dir\\dm.dll\"", "\"C:\\Game Dir\\dm.dll\""},
      {"C:\\游戏 多开\\dm.dll", "regsvr32 /s \"C:\\游戏 多开\\dm.dll\"",
       "\"C:\\游戏 多开\\dm.dll\""},
      // A backslash before the closing quote is doubled, or it would escape the quote.
      {"C:\\a.b\\", "regsvr32 /s \"C:\\a.b\\\\\"", "\"C:\\a.b\\\\\""},
      // A quote cannot end the argument early, so nothing can be appended to the command.
      {"C:\\x\" & del *.*", "regsvr32 /s \"C:\\x\\\" & del *.*\"", "\"C:\\x\\\" & del *.*\""},
      {"", "regsvr32 /s \"\"", "\"\""},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(RegisterCommandLine(r.dll), r.registration) << r.dll;
    EXPECT_EQ(UnregisterCommandLine(r.dll), "regsvr32 /u /s " + r.quoted) << r.dll;
    EXPECT_EQ(QuoteArgument(r.dll), r.quoted) << r.dll;
  }
}

TEST(PluginSetupTest, RunSetUpCallsFollowTheirLogLinesAndBindUsesTheRunModes) {
  std::vector<std::string> trace;
  VirtualClock clock(0);
  VersionPlugin plugin(clock, &trace);
  // Log lines and plugin calls go into the same trace, which shows that each line is written
  // before the call it announces.
  SetUpRunPlugin(&plugin, "C:\\Game",
                 [&](std::string_view line) { trace.push_back("log " + std::string(line)); });
  // The two binds differ in window and keyboard mode; display, mouse and the final mode stay the
  // same in both.
  EXPECT_EQ(Bind(&plugin, 4242, kKeyboardDx), 1);
  EXPECT_EQ(Bind(&plugin, 1111, kKeyboardWindows), 1);
  EXPECT_EQ(trace, (std::vector<std::string>{
                       "log 设置游戏弹窗",
                       "SetShowErrorMsg 0",
                       "log 等待设置游戏运行路径",
                       "SetPath C:\\Game\\zrth\\",
                       "log 等待设置脚本运行环境",
                       "SetDict 0 qelvo.txt",
                       "BindWindow 4242 dx2 windows3 dx 0",
                       "BindWindow 1111 dx2 windows3 windows 0",
                   }));
  // Without an object the log lines are still written, and nothing is bound.
  trace.clear();
  SetUpRunPlugin(nullptr, "C:\\Game",
                 [&](std::string_view line) { trace.push_back(std::string(line)); });
  // The same three messages appear without a plugin, and Bind reports 0 instead of using the null
  // pointer.
  EXPECT_EQ(trace.size(), 3u);
  EXPECT_EQ(Bind(nullptr, 4242, kKeyboardDx), 0);
}

}  // namespace
}  // namespace qelvo
