// The console over a run directory of our own, through a real loopback connection: what it
// refuses, what it writes into the shared files (byte for byte, GBK, as the controller writes
// them) and what its webhooks carry.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "app/app_rig.h"
#include "console/commands.h"
#include "console/fleet.h"
#include "console/notify.h"
#include "console/server.h"
#include "core/ini.h"
#include "core/md5.h"

namespace qelvo::console {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using test::ReadBytes;
using test::ScratchDir;
using test::WriteBytes;
using test::WriteGbkIni;

// A run directory of three instances as the controller leaves it.
void WriteRunDir(const ScratchDir& dir) {
  WriteGbkIni(dir / "pz.ini", "[qbpz]\nname=甲配置|1|乙配置|\n当前窗口=窗口3\n");
  WriteGbkIni(dir / "zh.ini", "[窗口1]\n配置=甲配置\n游戏密码=secret-pw\n[窗口2]\n配置=乙配置\n");
  WriteGbkIni(dir / "甲配置.ini", "[运行配置]\n选择框_魔教秘境=1\n");
  std::filesystem::create_directories(dir / "logs" / "窗口1" / "evidence");
  WriteBytes(dir / "logs" / "窗口1" / "evidence" / "2026-12-14_21-50-00.png", "\x89PNG fake");
  WriteBytes(dir / "outside.png", "\x89PNG outside");
}

struct Rig {
  ScratchDir dir;
  std::unique_ptr<Console> console;
  std::unique_ptr<httplib::Client> client;
  std::string page_value;

  Rig() {
    WriteRunDir(dir);
    ConsoleSettings s;
    s.run_dir = dir.path();
    s.poll_ms = 100;
    console = std::make_unique<Console>(std::move(s));
    EXPECT_TRUE(console->Start());
    client = std::make_unique<httplib::Client>("127.0.0.1", console->port());
    // The page carries its value for the changes.
    const auto page = client->Get("/", {{"Cookie", Cookie()}});
    EXPECT_TRUE(page && page->status == 200);
    if (page) {
      const size_t at = page->body.find("const PAGE=\"");
      if (at != std::string::npos) page_value = page->body.substr(at + 12, 32);
    }
  }
  std::string Cookie() const { return "qelvo_console=" + console->token(); }
  httplib::Result Post(const std::string& path, const Json& body) {
    return client->Post(path.c_str(),
                        {{"Cookie", Cookie()},
                         {"X-Qelvo-Page", page_value},
                         {"Origin", "http://127.0.0.1:" + std::to_string(console->port())},
                         {"Sec-Fetch-Site", "same-origin"}},
                        body.dump(), "application/json");
  }
};

TEST(Console, RefusesWhatDoesNotComeFromItsOwnPage) {
  Rig rig;
  const std::string host = "127.0.0.1:" + std::to_string(rig.console->port());
  const std::string cookie = rig.Cookie();
  const std::string zh_before = ReadBytes(rig.dir / "zh.ini");
  struct Case {
    const char* what;
    std::string method, path;
    httplib::Headers headers;
    std::string body, type;
    int status;
  };
  const std::string command = R"({"instances":["窗口1"],"command":"停止"})";
  const std::vector<Case> cases = {
      {"no token", "GET", "/api/state", {}, "", "", 403},
      {"a wrong token", "GET", "/api/state", {{"Cookie", "qelvo_console=00"}}, "", "", 403},
      {"a wrong token in the address", "GET", "/?token=0123", {}, "", "", 403},
      {"another host (DNS rebinding)",
       "GET",
       "/api/state",
       {{"Cookie", cookie}, {"Host", "evil.example:" + std::to_string(rig.console->port())}},
       "",
       "",
       421},
      {"localhost is another name",
       "GET",
       "/api/state",
       {{"Cookie", cookie}, {"Host", "localhost:" + std::to_string(rig.console->port())}},
       "",
       "",
       421},
      {"a change by GET",
       "GET",
       "/api/command?command=停止&instances=窗口1",
       {{"Cookie", cookie}},
       "",
       "",
       405},
      {"a cross-site form post",
       "POST",
       "/api/command",
       {{"Cookie", cookie}, {"Origin", "http://evil.example"}, {"Sec-Fetch-Site", "cross-site"}},
       "command=停止&instances=窗口1",
       "application/x-www-form-urlencoded",
       403},
      {"a post without the page value",
       "POST",
       "/api/command",
       {{"Cookie", cookie}},
       command,
       "application/json",
       403},
      {"a post from another origin",
       "POST",
       "/api/command",
       {{"Cookie", cookie}, {"Origin", "http://evil.example"}, {"X-Qelvo-Page", rig.page_value}},
       command,
       "application/json",
       403},
      {"a form body",
       "POST",
       "/api/command",
       {{"Cookie", cookie}, {"X-Qelvo-Page", rig.page_value}},
       command,
       "text/plain",
       415},
      {"PUT",
       "PUT",
       "/api/command",
       {{"Cookie", cookie}, {"X-Qelvo-Page", rig.page_value}},
       command,
       "application/json",
       405},
      {"../ in an evidence path",
       "GET",
       "/evidence/../outside.png",
       {{"Cookie", cookie}},
       "",
       "",
       404},
      {"an encoded ../", "GET", "/evidence/%2e%2e/outside.png", {{"Cookie", cookie}}, "", "", 404},
      {"a file that is no picture",
       "GET",
       "/evidence/窗口1/evidence/x.log",
       {{"Cookie", cookie}},
       "",
       "",
       404},
      {"a file outside evidence/",
       "GET",
       "/evidence/窗口1/../../zh.ini",
       {{"Cookie", cookie}},
       "",
       "",
       404},
      {"another path", "GET", "/zh.ini", {{"Cookie", cookie}}, "", "", 404},
  };
  for (const Case& c : cases) {
    httplib::Request req;
    req.method = c.method;
    req.path = c.path;
    req.headers = c.headers;
    if (!req.has_header("Host")) req.headers.emplace("Host", host);
    if (!c.body.empty()) {
      req.body = c.body;
      req.headers.emplace("Content-Type", c.type);
    }
    const auto res = rig.client->send(req);
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, c.status) << c.what;
  }
  EXPECT_EQ(ReadBytes(rig.dir / "zh.ini"), zh_before);

  // The first visit: the token goes into a cookie that scripts and other sites never see.
  const auto first = rig.client->Get(("/?token=" + rig.console->token()).c_str());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 303);
  EXPECT_EQ(first->get_header_value("Set-Cookie"),
            "qelvo_console=" + rig.console->token() + "; Path=/; HttpOnly; SameSite=Strict");
  EXPECT_EQ(first->get_header_value("Location"), "/");
}

TEST(Console, ServesEvidencePicturesAndNoLinkOutOfLogs) {
  Rig rig;
  const httplib::Headers cookie = {{"Cookie", rig.Cookie()}};
  const auto good = rig.client->Get("/evidence/窗口1/evidence/2026-12-14_21-50-00.png", cookie);
  ASSERT_TRUE(good);
  EXPECT_EQ(good->status, 200);
  EXPECT_EQ(good->body, "\x89PNG fake");
  EXPECT_EQ(good->get_header_value("Content-Type"), "image/png");

  std::filesystem::create_symlink(rig.dir / "outside.png",
                                  rig.dir / "logs" / "窗口1" / "evidence" / "link.png");
  std::filesystem::create_directory_symlink(rig.dir.path(), rig.dir / "logs" / "up");
  for (const char* path : {"/evidence/窗口1/evidence/link.png", "/evidence/up/evidence/x.png"}) {
    const auto r = rig.client->Get(path, cookie);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404) << path;
  }
}

TEST(Console, CommandsGoIntoTheCommandFileAsTheControllerWritesThem) {
  Rig rig;
  const auto r =
      rig.Post("/api/command", {{"instances", {"窗口1", "窗口3", "无名"}}, {"command", "停止"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  const Json results = Json::parse(r->body)["results"];
  EXPECT_EQ(results["窗口1"], "已发送");
  EXPECT_EQ(results["窗口3"], "已发送");  // named by pz.ini only: the section is added
  EXPECT_EQ(results["无名"], "没有这个窗口");
  std::string want;
  for (char c : Utf8ToGbk("[窗口1]\n配置=甲配置\n游戏密码=secret-pw\n停止状态=停止\n[窗口2]\n"
                          "配置=乙配置\n[窗口3]\n停止状态=停止\n")) {
    if (c == '\n') want += '\r';
    want += c;
  }
  EXPECT_EQ(ReadBytes(rig.dir / "zh.ini"), want);

  // Each command by its key; an unknown one writes nothing.
  const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> rows = {
      {"开始", {"开始状态", "开始"}},
      {"隐藏", {"隐藏", "隐藏"}},
      {"显示", {"显示", "显示"}},
      {"销毁", {"销毁", "销毁"}},
  };
  for (const auto& [command, kv] : rows) {
    ASSERT_TRUE(rig.Post("/api/command", {{"instances", {"窗口2"}}, {"command", command}}));
    EXPECT_EQ(IniRead(rig.dir / "zh.ini", "窗口2", kv.first), kv.second) << command;
  }
  const auto bad = rig.Post("/api/command", {{"instances", {"窗口2"}}, {"command", "重启"}});
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);

  // The page shows a command as sent until the instance acknowledges it.
  auto pending = [&](const std::string& name) {
    const Json state = Json::parse(rig.client->Get("/api/state", {{"Cookie", rig.Cookie()}})->body);
    for (const Json& s : state["instances"])
      if (s["name"] == name) return s["pending"];
    return Json::array();
  };
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(pending("窗口1").size(), 1u);
  IniWrite(rig.dir / "zh.ini", "窗口1", "停止状态", "未知");
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(pending("窗口1").empty());
}

TEST(CommandTracker, ACommandNotAcknowledgedWithinFiveSecondsIsLateOnce) {
  ScratchDir dir;
  WriteGbkIni(dir / "zh.ini", "[甲]\n停止状态=停止\n[乙]\n隐藏=隐藏\n销毁=销毁\n");
  CommandTracker t;
  t.Sent("甲", "停止", 0);
  t.Sent("乙", "隐藏", 0);
  t.Sent("乙", "销毁", 0);
  EXPECT_TRUE(t.Check(dir.path(), 4000).empty());
  IniWrite(dir / "zh.ini", "乙", "隐藏", "未知");
  const auto late = t.Check(dir.path(), 5001);
  ASSERT_EQ(late.size(), 1u);
  EXPECT_EQ(late[0].first, "甲");
  EXPECT_EQ(late[0].second.command, "停止");
  EXPECT_EQ(t.Shown("乙"), "隐藏");  // the window's place as the instance acknowledged it
  EXPECT_EQ(t.Shown("甲"), "");
  EXPECT_TRUE(t.Check(dir.path(), 9000).empty());  // told once
  const auto snap = t.Snapshot();
  ASSERT_EQ(snap.size(), 1u);  // the destruction is let go: it is never acknowledged
  EXPECT_TRUE(snap.at("甲")[0].late);
}

TEST(Console, SavesAProfileAsTheControllerWritesItAndRefusesBadValues) {
  Rig rig;
  const auto file = rig.dir / "甲配置.ini";
  const Json values = {{"选择框_优先检测BOSS", "1"}, {"选择框_魔教秘境", "0"},
                       {"单选框_原地复活", "0"},     {"单选框_普通复活", "1"},
                       {"组合框_野外BOSS1", "2"},    {"编辑框_捡取时间", "15"}};
  const auto r = rig.Post("/api/profile", {{"name", "甲配置"}, {"values", values}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200) << r->body;
  // The existing key in place, the new ones after it in the catalogue's order, GBK, CR LF.
  std::string want;
  for (char c :
       Utf8ToGbk("[运行配置]\n选择框_魔教秘境=0\n选择框_优先检测BOSS=1\n组合框_野外BOSS1=2\n"
                 "编辑框_捡取时间=15\n单选框_原地复活=0\n单选框_普通复活=1\n")) {
    if (c == '\n') want += '\r';
    want += c;
  }
  EXPECT_EQ(ReadBytes(file), want);
  const auto read =
      rig.client->Get("/api/profile?name=%E7%94%B2%E9%85%8D%E7%BD%AE", {{"Cookie", rig.Cookie()}});
  ASSERT_TRUE(read);
  EXPECT_EQ(Json::parse(read->body)["values"]["单选框_普通复活"], "1");

  const std::vector<std::pair<std::string, Json>> bad = {
      {"甲配置", {{"选择框_没有", "1"}}},
      {"甲配置", {{"选择框_主线任务", "2"}}},
      {"甲配置", {{"单选框_原地复活", "1"}, {"单选框_普通复活", "1"}}},
      {"甲配置", {{"组合框_野外BOSS1", "11"}}},
      {"甲配置", {{"编辑框_捡取时间", "101"}}},
      {"甲配置", {{"编辑框_捡取时间", "1x"}}},
      {"丙配置", {{"选择框_主线任务", "1"}}},  // not listed
      {"../zh", {{"选择框_主线任务", "1"}}},   // no plain name
  };
  for (const auto& [name, v] : bad) {
    const auto b = rig.Post("/api/profile", {{"name", name}, {"values", v}});
    ASSERT_TRUE(b);
    EXPECT_GE(b->status, 400) << v.dump();
  }
  EXPECT_EQ(ReadBytes(file), want);

  // Which instance uses which profile.
  ASSERT_TRUE(rig.Post("/api/assign", {{"instance", "窗口2"}, {"profile", "甲配置"}}));
  EXPECT_EQ(IniRead(rig.dir / "zh.ini", "窗口2", "配置"), "甲配置");
  const auto no = rig.Post("/api/assign", {{"instance", "窗口2"}, {"profile", "丙配置"}});
  EXPECT_EQ(no->status, 400);
  EXPECT_EQ(IniRead(rig.dir / "zh.ini", "窗口2", "配置"), "甲配置");
}

TEST(Fleet, FindsTheInstancesOfTheControllersFilesAndTheLogFolders) {
  ScratchDir dir;
  WriteRunDir(dir);
  std::filesystem::create_directories(dir / "logs" / "旧窗口");
  EXPECT_EQ(FindInstances(dir.path()),
            (std::vector<std::string>{"窗口1", "窗口2", "窗口3", "旧窗口"}));
  EXPECT_EQ(ListProfiles(dir.path()), (std::vector<std::string>{"甲配置", "乙配置"}));
}

TEST(Fleet, ReadsTheRunTheActivityAndTheDayFromTheJournal) {
  ScratchDir dir;
  WriteRunDir(dir);
  WriteBytes(dir / "logs" / "窗口1" / "2026-12-14.journal.jsonl",
             R"({"t":"2026-12-14 08:00:00.000","instance":"窗口1","event":"run_start","why":"start"}
{"t":"2026-12-14 08:01:00.000","instance":"窗口1","event":"begin","kind":"task","name":"日常任务"}
{"t":"2026-12-14 08:02:00.000","instance":"窗口1","event":"death"}
{"t":"2026-12-14 08:03:00.000","instance":"窗口1","event":"end","kind":"task","name":"日常任务","how":"handback","ms":120000}
{"t":"2026-12-14 08:03:00.000","instance":"窗口1","event":"handback"}
{"t":"2026-12-14 08:04:00.000","instance":"窗口1","event":"begin","kind":"farming","name":"野外挂机"}
{"t":"2026-12-14 08:05:00.000","instance":"窗口1","event":"watchdog","action":"handback","search":{"verb":"FindPic","region":[1,2,3,4],"words":"活动规则"},"evidence":"evidence/2026-12-14_21-50-00","within_hour":1}
)");
  WriteBytes(dir / "logs" / "窗口1" / "2026-12-14.log", "[8:0:0]a\r\n[8:5:0]b\r\n");
  FleetReader reader(dir.path());
  const FleetState f = reader.Read(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count());
  ASSERT_EQ(f.instances.size(), 3u);
  const InstanceState& s = f.instances[0];
  EXPECT_EQ(s.name, "窗口1");
  EXPECT_TRUE(s.running);
  EXPECT_EQ(s.since, "2026-12-14 08:00:00.000");
  EXPECT_EQ(s.activity, "farming·野外挂机");
  EXPECT_EQ(s.tasks_done, 1);
  EXPECT_EQ(s.deaths, 1);
  EXPECT_EQ(s.hand_backs, 1);
  EXPECT_EQ(s.deaths_last_hour, 1);
  EXPECT_EQ(s.log_tail, (std::vector<std::string>{"[8:0:0]a", "[8:5:0]b"}));
  EXPECT_EQ(s.incident.what, "FindPic 1,2,3,4 “活动规则”");
  EXPECT_EQ(s.incident.picture, "窗口1/evidence/2026-12-14_21-50-00.png");
  EXPECT_FALSE(s.bands.empty());
  EXPECT_EQ(f.running, 1);
  EXPECT_EQ(f.dead_last_hour, 1);
}

TEST(Notify, ReadsItsSettingsAndTellsTheEventsOfAChange) {
  ScratchDir dir;
  WriteGbkIni(
      dir / "qelvo-pilot.ini",
      "[通知]\n地址1=http://127.0.0.1:9/a\n事件1=看门狗|死亡|别的\n地址2=https://h.example/b\n"
      "地址3=ftp://x\n死亡次数=2\n重试=9\n");
  const NotifySettings s = ReadNotifySettings(dir / "qelvo-pilot.ini");
  ASSERT_EQ(s.hooks.size(), 2u);
  EXPECT_EQ(s.hooks[0].events, (std::vector<Event>{Event::kWatchdog, Event::kDeaths}));
  EXPECT_EQ(s.hooks[1].events.size(), 5u);
  EXPECT_EQ(s.deaths_per_hour, 2);
  EXPECT_EQ(s.attempts, 3);
  EXPECT_EQ(s.problems.size(), 3u);  // 别的, ftp://, 重试=9

  FleetState before, after;
  InstanceState a;
  a.name = "甲";
  a.running = true;
  a.since = "1";
  a.deaths_last_hour = 1;
  before.instances = {a};
  a.running = false;
  a.since = "2";
  a.stop_why = "watchdog";
  a.deaths_last_hour = 2;
  a.incident.at = "2026-12-14 21:50:00.000";
  a.incident.picture = "甲/evidence/x.png";
  after.instances = {a};
  const std::vector<Message> m = FleetEvents(before, after, 2);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].event, Event::kWatchdog);
  EXPECT_EQ(m[1].event, Event::kStoppedByItself);
  EXPECT_EQ(m[2].event, Event::kDeaths);
  EXPECT_TRUE(FleetEvents(after, after, 2).empty());  // nothing new
  a.running = true;
  before.instances = {a};
  a.running = false;
  a.stop_why = "stop";  // stopped by the player or the controller
  a.since = "3";
  after.instances = {a};
  EXPECT_TRUE(FleetEvents(before, after, 2).empty());
}

TEST(Notify, PostsToAReceiverOnLoopbackWithRetriesAndNoSecrets) {
  httplib::Server receiver;
  std::mutex mu;
  std::vector<std::string> bodies;
  std::atomic<int> calls{0};
  receiver.Post("/hook", [&](const httplib::Request& req, httplib::Response& res) {
    // The first attempt fails: the second is the one that counts.
    if (calls++ == 0) {
      res.status = 500;
      return;
    }
    std::lock_guard<std::mutex> lock(mu);
    bodies.push_back(req.body);
  });
  const int port = receiver.bind_to_any_port("127.0.0.1");
  std::thread serve([&] { receiver.listen_after_bind(); });

  NotifySettings settings;
  settings.hooks = {{"http://127.0.0.1:" + std::to_string(port) + "/hook", {Event::kWatchdog}},
                    {"http://127.0.0.1:" + std::to_string(port) + "/other", {Event::kDeaths}}};
  std::vector<std::string> log;
  {
    Notifier n(PostHttp, [&](const std::string& line) { log.push_back(line); });
    Message m{Event::kWatchdog,
              "窗口1",
              "2027-01-02 22:00:00",
              "等 secret-pw",
              {"[8:0:0]密码 secret-pw", "摘要 " + Md5Hex("secret-pw")},
              "http://x/evidence/a.png"};
    n.Send(settings, m, {"secret-pw", Md5Hex("secret-pw")});
    n.Drain();
  }
  receiver.stop();
  serve.join();
  EXPECT_EQ(calls.load(), 2);
  ASSERT_EQ(bodies.size(), 1u);
  const Json body = Json::parse(bodies[0]);
  EXPECT_EQ(body["instance"], "窗口1");
  EXPECT_EQ(body["event"], "watchdog");
  EXPECT_EQ(body["time"], "2027-01-02 22:00:00");
  EXPECT_EQ(body["evidence"], "http://x/evidence/a.png");
  EXPECT_EQ(body["last_lines"].size(), 2u);
  EXPECT_EQ(bodies[0].find("secret-pw"), std::string::npos);
  EXPECT_EQ(bodies[0].find(Md5Hex("secret-pw")), std::string::npos);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("通知已发送", 0), 0u);
}

// A failed sign-in in an instance's journal is told once to the address that wants 登录失败 and to
// no other, with the reason and without the password or its digest; the card's data carries it.
TEST(Console, TellsAFailedSignInOnceToTheAddressesThatWantIt) {
  httplib::Server receiver;
  std::mutex mu;
  std::vector<std::pair<std::string, std::string>> got;  // path, body
  receiver.Post(R"(/(want|other))", [&](const httplib::Request& req, httplib::Response&) {
    std::lock_guard<std::mutex> lock(mu);
    got.emplace_back(req.path, req.body);
  });
  const int port = receiver.bind_to_any_port("127.0.0.1");
  std::thread serve([&] { receiver.listen_after_bind(); });
  auto received = [&] {
    std::lock_guard<std::mutex> lock(mu);
    return got;
  };

  Rig rig;
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  WriteGbkIni(rig.dir / "qelvo-pilot.ini", "[通知]\n地址1=" + base +
                                               "/want\n事件1=登录失败\n地址2=" + base +
                                               "/other\n事件2=看门狗|自行停止|死亡|未应答\n");
  auto state = [&] {
    const auto r = rig.client->Get("/api/state", {{"Cookie", rig.Cookie()}});
    return r && r->status == 200 ? Json::parse(r->body, nullptr, false) : Json();
  };
  // The console has read the run directory once: what it finds from now on is news.
  for (int i = 0; i < 100 && !state().contains("instances"); ++i) std::this_thread::sleep_for(20ms);

  const std::string digest = Md5Hex("secret-pw");
  const auto journal = rig.dir / "logs" / "窗口1" / "2026-12-14.journal.jsonl";
  WriteBytes(
      journal,
      R"({"t":"2026-12-14 07:59:58.500","instance":"窗口1","event":"signin_failed","outcome":"rejected","why":"no answer from the sign-in: secret-pw )" +
          digest + R"("}
{"t":"2026-12-14 08:00:00.000","instance":"窗口1","event":"run_start","why":"start"}
)");
  WriteBytes(rig.dir / "logs" / "窗口1" / "2026-12-14.log",
             "[7:59:58]口令 secret-pw " + digest + "\r\n");
  for (int i = 0; i < 250 && received().empty(); ++i) std::this_thread::sleep_for(20ms);
  // More lines of the same day are read again, and tell nothing new.
  WriteBytes(journal, ReadBytes(journal) +
                          R"({"t":"2026-12-14 08:01:00.000","instance":"窗口1","event":"handback"})"
                          "\n");
  std::this_thread::sleep_for(500ms);
  rig.console->DrainNotifications();

  const auto bodies = received();
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0].first, "/want");
  const Json body = Json::parse(bodies[0].second);
  EXPECT_EQ(body["instance"], "窗口1");
  EXPECT_EQ(body["event"], "signin_failed");
  EXPECT_EQ(body["event_name"], "登录失败");
  EXPECT_NE(body["detail"].get<std::string>().find("no answer from the sign-in"),
            std::string::npos);
  EXPECT_EQ(body["last_lines"].size(), 1u);
  EXPECT_EQ(bodies[0].second.find("secret-pw"), std::string::npos);
  EXPECT_EQ(bodies[0].second.find(digest), std::string::npos);

  const Json s = state();
  ASSERT_TRUE(s.contains("instances"));
  const Json& card = s["instances"][0];
  EXPECT_EQ(card["name"], "窗口1");
  EXPECT_EQ(card["signin_failed"]["at"], "2026-12-14 07:59:58.500");
  EXPECT_EQ(card["signin_failed"]["outcome"], "rejected");
  EXPECT_EQ(card["signin_failed"]["why"].get<std::string>().find("secret-pw"), std::string::npos);
  EXPECT_TRUE(s["instances"][1]["signin_failed"].is_null());

  rig.console.reset();
  receiver.stop();
  serve.join();
}

}  // namespace
}  // namespace qelvo::console
