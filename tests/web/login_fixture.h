// What the sign-in tests share: the operator's texts, a run directory holding the command file
// and our settings, and the fixed parts of the four requests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "core/ini.h"
#include "web/login.h"

namespace qelvo::test {

inline constexpr const char* kSuccessText = "操作成功";
// The same text as percent-encoded UTF-8.
inline constexpr const char* kSuccessEncoded = "%E6%93%8D%E4%BD%9C%E6%88%90%E5%8A%9F";
inline constexpr const char* kAccountKey = "游戏账号";
inline constexpr const char* kPasswordKey = "游戏密码";
inline constexpr const char* kServerKey = "区服";
// A name outside ASCII, and its GBK bytes percent-encoded.
inline constexpr const char* kChineseName = "掌门师太";
inline constexpr const char* kChineseNameGbkEncoded = "%D5%C6%C3%C5%CA%A6%CC%AB";

inline constexpr const char* kSignInQueryHead =
    "callback=jQuery18304520606807830159_1463228000823&username=";
inline constexpr const char* kSignInQueryTail = "&captcha=&remember=1&_=1463228010884";
inline constexpr const char* kLauncherQueryTail = "&platform=lumora&iframe=1&client=0&install_swf=";
inline constexpr const char* kStatisticsQueryTail =
    "&&platform=lumora&&os=other&&browser=other&&resolution=1920*1080&&mac=00-00-00-00-00-00&&"
    "acttype=1&&result=0&&net=exe";

// A fresh run directory for one test, removed afterwards.
class RunDir {
 public:
  RunDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "none";
    for (char& c : name)
      if (c == '/') c = '_';
    path_ = std::filesystem::temp_directory_path() /
            ("qelvo-web-" + name + "-" + std::to_string(std::random_device{}()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~RunDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  RunDir(const RunDir&) = delete;
  RunDir& operator=(const RunDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  void SetHosts(const LoginEndpoints& e) const {
    const auto file = path_ / kSettingsFileName;
    ASSERT_TRUE(IniWrite(file, kServerSection, kSignInHostKey, e.sign_in));
    ASSERT_TRUE(IniWrite(file, kServerSection, kLauncherHostKey, e.launcher));
    ASSERT_TRUE(IniWrite(file, kServerSection, kStatisticsHostKey, e.statistics));
    ASSERT_TRUE(IniWrite(file, kServerSection, kGameHostKey, e.game));
  }

  void SetAccount(const std::string& instance, const LoginAccount& a) const {
    const auto file = path_ / "zh.ini";
    ASSERT_TRUE(IniWrite(file, instance, kAccountKey, a.account));
    ASSERT_TRUE(IniWrite(file, instance, kPasswordKey, a.password));
    ASSERT_TRUE(IniWrite(file, instance, kServerKey, a.server));
  }

 private:
  std::filesystem::path path_;
};

}  // namespace qelvo::test
