#include "web/page_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/game_window.h"

namespace qelvo {
namespace {

// A document window whose two ways of running a script work or fail as told, and which records
// what was asked of it.
class FakeWindow : public ScriptWindow {
 public:
  FakeWindow(bool exec_works, bool eval_works) : exec_works_(exec_works), eval_works_(eval_works) {}
  bool ExecScript(const std::string& script) override {
    calls.push_back("execScript " + script);
    return exec_works_;
  }
  bool Eval(const std::string& script) override {
    calls.push_back("eval " + script);
    return eval_works_;
  }
  std::vector<std::string> calls;

 private:
  bool exec_works_, eval_works_;
};

TEST(PageScriptTest, ExecScriptFirstThenEvalAndOneLineWhenBothFail) {
  const std::string& script = PageCleanupScript();
  struct Case {
    const char* what;
    bool exec_works, eval_works;
    std::vector<std::string> calls;
    bool ran;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"an older browser: execScript runs it", true, true, {"execScript " + script}, true, {}},
      {"Internet Explorer 11: no execScript, eval runs it",
       false,
       true,
       {"execScript " + script, "eval " + script},
       true,
       {}},
      {"neither",
       false,
       false,
       {"execScript " + script, "eval " + script},
       false,
       {kPageScriptFailed}},
  };
  for (const Case& c : cases) {
    FakeWindow window(c.exec_works, c.eval_works);
    std::vector<std::string> log;
    const bool ran =
        RunPageScriptIn(window, script, [&](std::string_view line) { log.emplace_back(line); });
    EXPECT_EQ(ran, c.ran) << c.what;
    EXPECT_EQ(window.calls, c.calls) << c.what;
    EXPECT_EQ(log, c.log) << c.what;
  }
}

}  // namespace
}  // namespace qelvo
