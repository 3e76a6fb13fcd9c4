// QelvoConsole.exe under Wine: it serves the page on 127.0.0.1 with its token, refuses a request
// without it, and a command sent from the page's own origin reaches zh.ini as the controller
// writes it.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "core/ini.h"
#include "core/text.h"
#include "win32/wine_helpers.h"
#include "win32/wine_world.h"

namespace qelvo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void WriteGbk(const fs::path& file, const std::string& utf8) {
  std::string text;
  for (char c : Utf8ToGbk(utf8)) {
    if (c == '\n') text += '\r';
    text += c;
  }
  std::ofstream(file, std::ios::binary) << text;
}

// A port nobody listens on now.
int FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(s);
  return ntohs(addr.sin_port);
}

class WineConsole : public WineCase {};

TEST_P(WineConsole, ServesThePageAndWritesACommandIntoTheCommandFile) {
  const fs::path dir = world_->base() / "runs" / ("console-" + GetParam().name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(build_ / "QelvoConsole.exe", dir / "QelvoConsole.exe");
  WriteGbk(dir / "pz.ini", "[qbpz]\nname=默认\n当前窗口=窗口1\n");
  WriteGbk(dir / "zh.ini", "[窗口1]\n配置=默认\n[窗口2]\n配置=默认\n");

  // The address with its token is the program's one line of output.
  const int port = FreePort();
  const fs::path out = dir / "address.txt";
  WineProcess console({"/bin/sh", "-c",
                       "exec '" + GetParam().loader + "' '" +
                           WindowsPath(dir / "QelvoConsole.exe") + "' --port " +
                           std::to_string(port) + " > '" + out.string() + "'"});
  std::string address;
  WaitUntil(
      [&] {
        address = ReadFile(out);
        return address.find('\n') != std::string::npos;
      },
      60s, 100ms);
  const std::string prefix = "http://127.0.0.1:" + std::to_string(port) + "/?token=";
  ASSERT_EQ(address.rfind(prefix, 0), 0u) << address;
  std::string token = address.substr(prefix.size());
  while (!token.empty() && (token.back() == '\n' || token.back() == '\r')) token.pop_back();
  ASSERT_EQ(token.size(), 32u);

  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(10, 0);
  const auto refused = client.Get("/api/state");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);
  const auto first = client.Get(("/?token=" + token).c_str());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 303);
  EXPECT_EQ(first->get_header_value("Set-Cookie"),
            "qelvo_console=" + token + "; Path=/; HttpOnly; SameSite=Strict");

  const httplib::Headers cookie = {{"Cookie", "qelvo_console=" + token}};
  const auto page = client.Get("/", cookie);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("<title>Qelvo 控制台</title>"), std::string::npos);
  const size_t at = page->body.find("const PAGE=\"");
  ASSERT_NE(at, std::string::npos);
  const std::string page_value = page->body.substr(at + 12, 32);
  const auto state = client.Get("/api/state", cookie);
  ASSERT_TRUE(state);
  const nlohmann::json s = nlohmann::json::parse(state->body);
  EXPECT_EQ(s["fleet"]["instances"], 2);

  const auto sent = client.Post("/api/command",
                                {{"Cookie", "qelvo_console=" + token},
                                 {"X-Qelvo-Page", page_value},
                                 {"Origin", "http://127.0.0.1:" + std::to_string(port)}},
                                R"({"instances":["窗口2"],"command":"停止"})", "application/json");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->status, 200) << sent->body;
  std::string want;
  for (char c : Utf8ToGbk("[窗口1]\n配置=默认\n[窗口2]\n配置=默认\n停止状态=停止\n")) {
    if (c == '\n') want += '\r';
    want += c;
  }
  EXPECT_EQ(ReadFile(dir / "zh.ini"), want);
  const auto evidence = client.Get("/evidence/../zh.ini", cookie);
  ASSERT_TRUE(evidence);
  EXPECT_EQ(evidence->status, 404);
}

INSTANTIATE_TEST_SUITE_P(Bitness, WineConsole, ::testing::ValuesIn(WineBitnesses()), BitnessName);

}  // namespace
}  // namespace qelvo::test
