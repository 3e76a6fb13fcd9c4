// The console in Chromium, driven by playwright-core, over a run directory of three headless
// instances: two farming, one waiting for a screen that never comes (its watchdog acts after a
// minute). Checks the cards, a stop that reaches one instance only, a profile saved from the form
// (GBK, byte for byte as the controller writes it), the stuck card and its one webhook, and the
// refusals. Writes a screenshot and prints the page's load time and size.
//   node browser_test.cjs QELVO_PILOT EXAMPLES_DIR SCREENSHOT
"use strict";
const { chromium } = require(process.env.QELVO_PLAYWRIGHT);
const { spawn } = require("child_process");
const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");

const [binary, examples, screenshot] = process.argv.slice(2);
const dir = fs.mkdtempSync(path.join(os.tmpdir(), "qelvo-console-browser-"));
const children = [];
let failures = 0;

function check(ok, what) {
  console.log((ok ? "ok   " : "FAIL ") + what);
  if (!ok) failures++;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function until(what, fn, ms = 15000) {
  const end = Date.now() + ms;
  for (;;) {
    try {
      if (await fn()) return true;
    } catch (e) {}
    if (Date.now() > end) {
      check(false, what + " (timed out)");
      return false;
    }
    await sleep(200);
  }
}

// GBK, as the controller's files are written: the encoder is the decoder's table turned round.
const gbkTable = (() => {
  const dec = new TextDecoder("gbk");
  const map = new Map();
  for (let a = 0x81; a <= 0xfe; a++)
    for (let b = 0x40; b <= 0xfe; b++) {
      if (b === 0x7f) continue;
      const ch = dec.decode(Uint8Array.of(a, b));
      if (ch.length === 1 && ch !== "\ufffd" && !map.has(ch)) map.set(ch, [a, b]);
    }
  return map;
})();
function gbk(text) {
  const out = [];
  for (const ch of text) {
    const c = ch.codePointAt(0);
    if (c < 0x80) out.push(c);
    else out.push(...gbkTable.get(ch));
  }
  return Buffer.from(out);
}
const ini = (text) => gbk(text.replace(/\n/g, "\r\n"));
const readIni = (file) => new TextDecoder("gbk").decode(fs.readFileSync(path.join(dir, file)));
function iniValue(file, section, key) {
  let inside = false;
  for (const line of readIni(file).split(/\r?\n/)) {
    const s = line.trim();
    if (s.startsWith("[")) inside = s === "[" + section + "]";
    else if (inside && s.startsWith(key + "=")) return s.slice(key.length + 1);
  }
  return "";
}
// The controller's write of one key: replaced in place, or added at the end of its section.
function controllerWrite(text, section, key, value) {
  const lines = text.split("\r\n");
  if (lines[lines.length - 1] === "") lines.pop();
  let start = lines.findIndex((l) => l.trim() === "[" + section + "]");
  if (start < 0) {
    lines.push("[" + section + "]", key + "=" + value);
    return lines.join("\r\n") + "\r\n";
  }
  let end = start + 1;
  while (end < lines.length && !lines[end].trim().startsWith("[")) end++;
  for (let i = start + 1; i < end; i++) {
    const eq = lines[i].indexOf("=");
    if (eq > 0 && lines[i].slice(0, eq).trim() === key) {
      lines[i] = key + "=" + value;
      return lines.join("\r\n") + "\r\n";
    }
  }
  let last = end;
  while (last > start + 1 && lines[last - 1].trim() === "") last--;
  lines.splice(last, 0, key + "=" + value);
  return lines.join("\r\n") + "\r\n";
}

function request(port, p, { method = "GET", headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: "127.0.0.1", port, path: p, method, headers }, (res) => {
      let data = "";
      res.on("data", (d) => (data += d));
      res.on("end", () => resolve({ status: res.statusCode, headers: res.headers, body: data }));
    });
    req.on("error", reject);
    if (body) req.write(body);
    req.end();
  });
}

async function main() {
  // The receiver of the webhooks, which also serves another site's page with a form.
  const hooks = [];
  const receiver = http.createServer((req, res) => {
    let data = "";
    req.on("data", (d) => (data += d));
    req.on("end", () => {
      if (req.method === "POST" && req.url === "/hook") {
        hooks.push(JSON.parse(data));
        res.end("ok");
      } else {
        res.setHeader("Content-Type", "text/html");
        res.end(attackPage);
      }
    });
  });
  let attackPage = "";
  await new Promise((r) => receiver.listen(0, "127.0.0.1", r));
  const hookPort = receiver.address().port;

  fs.writeFileSync(path.join(dir, "dm.dll"), "MZ");
  fs.writeFileSync(
    path.join(dir, "zh.ini"),
    ini("[甲]\n配置=挂机\n启动方式=自动启动\n游戏密码=pw-not-sent\n[乙]\n配置=挂机\n启动方式=自动启动\n" +
        "[丙]\n配置=活动\n启动方式=自动启动\n[丁]\n配置=活动\n"));
  fs.writeFileSync(path.join(dir, "挂机.ini"),
                   ini("[运行配置]\n选择框_主线任务=1\n单选框_野外挂机=1\n选择框_技能1=1\n"));
  fs.writeFileSync(path.join(dir, "活动.ini"), ini("[运行配置]\n选择框_魔教秘境=1\n"));
  fs.writeFileSync(path.join(dir, "qelvo-pilot.ini"),
                   ini(`[看门狗]\n分钟=1\n[通知]\n地址1=http://127.0.0.1:${hookPort}/hook\n事件1=看门狗\n`));
  // The instances start one after another, each named by "当前窗口" as the controller does.
  const scenarios = { 甲: "farming.json", 乙: "farming.json", 丙: "watchdog.json" };
  for (const [name, scenario] of Object.entries(scenarios)) {
    fs.writeFileSync(path.join(dir, "pz.ini"), ini(`[qbpz]\nname=挂机|活动\n当前窗口=${name}\n`));
    const child = spawn(binary, ["instance", "--run-dir", dir, "--scenario",
                                 path.join(examples, scenario)], { stdio: ["ignore", "ignore", "pipe"] });
    children.push(child);
    await new Promise((resolve) => {
      child.stderr.on("data", (d) => { if (String(d).includes("caption\t" + name)) resolve(); });
      setTimeout(resolve, 5000);
    });
  }
  const started = Date.now();

  const consoleProc = spawn(binary, ["console", "--run-dir", dir], { stdio: ["ignore", "pipe", "inherit"] });
  children.push(consoleProc);
  const address = await new Promise((resolve, reject) => {
    let out = "";
    consoleProc.stdout.on("data", (d) => {
      out += d;
      const m = out.match(/^(http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{32})\n/);
      if (m) resolve(m[1]);
    });
    setTimeout(() => reject(new Error("the console printed no address")), 10000);
  });
  const url = new URL(address);
  const port = Number(url.port);
  const token = url.searchParams.get("token");
  const cookie = `qelvo_console=${token}`;
  const host = `127.0.0.1:${port}`;

  // Refusals, over plain HTTP.
  check((await request(port, "/api/state")).status === 403, "no token: refused");
  check((await request(port, "/api/state", { headers: { Cookie: cookie, Host: `evil.example:${port}` } })).status === 421,
        "a wrong Host: refused");
  check((await request(port, "/evidence/../pz.ini", { headers: { Cookie: cookie } })).status === 404,
        "../ in an evidence path: refused");
  check((await request(port, "/evidence/%2E%2E/%2E%2E/zh.ini", { headers: { Cookie: cookie } })).status === 404,
        "an encoded ../ in an evidence path: refused");
  check((await request(port, "/api/command", {
    method: "POST", headers: { Cookie: cookie, Host: host, Origin: "http://evil.example",
                               "Content-Type": "application/x-www-form-urlencoded" },
    body: "command=停止&instances=乙" })).status === 403, "a cross-origin form post with the cookie: refused");

  const browser = await chromium.launch({
    executablePath: process.env.QELVO_CHROMIUM,
    args: process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [],
  });
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 }, locale: "zh-CN" });
  const page = await context.newPage();
  const t0 = Date.now();
  const first = await page.goto(address);
  await page.waitForSelector("section.card");
  const loadMs = Date.now() - t0;
  const html = await (await context.request.get(`http://${host}/`)).text();
  check(page.url() === `http://${host}/`, "the token left the address bar");
  check(first.ok(), "the page loads");
  const cookies = await context.cookies();
  check(cookies.some((c) => c.name === "qelvo_console" && c.httpOnly && c.sameSite === "Strict"),
        "the token is kept in an HttpOnly, SameSite=Strict cookie");

  const card = (name) => page.locator(`section.card[data-name="${name}"]`);
  const stateOf = async (name) => card(name).locator("[data-state]").getAttribute("data-state");
  check((await page.locator("section.card").count()) === 4, "a card per instance (丁 has only its section)");
  await until("甲 and 乙 show as running", async () =>
    (await stateOf("甲")) === "running" && (await stateOf("乙")) === "running");
  await until("the fleet strip counts the running instances", async () =>
    Number(await page.textContent("#f-running")) >= 2);
  // The automatic start found no sign-in hosts set: 甲's start-up wrote its failed sign-in, which
  // its card shows; 丁, never started, has none.
  await until("甲's card shows its failed sign-in", async () =>
    (await card("甲").locator("[data-signin-failed]").count()) === 1, 5000);
  check((await card("丁").locator("[data-signin-failed]").count()) === 0, "丁's card shows no sign-in");

  // A cross-site form post from another site's page: no cookie goes with it, nothing is written.
  const zhBefore = fs.readFileSync(path.join(dir, "zh.ini"));
  attackPage = `<form method="POST" action="http://${host}/api/command" enctype="text/plain">` +
    `<input name='{"instances":["乙"],"command":"停止","x":"' value='"}'></form>` +
    `<script>document.forms[0].submit()</script>`;
  const attacker = await context.newPage();
  const posted = attacker.waitForResponse((r) => r.url().includes("/api/command"));
  await attacker.goto(`http://localhost:${hookPort}/attack`);
  const attackReply = await posted;
  check(attackReply.status() >= 400, `a cross-site form post: refused (${attackReply.status()})`);
  await attacker.close();
  check(Buffer.compare(zhBefore, fs.readFileSync(path.join(dir, "zh.ini"))) === 0,
        "the cross-site post wrote nothing");

  // 停止 on 甲 stops 甲 and no other.
  await card("甲").locator('button[data-cmd="停止"]').click();
  await until("甲's card shows the command as sent", async () =>
    (await card("甲").locator('[data-pending="停止"]').count()) === 1, 3000);
  await until("甲 acknowledged the stop", async () => iniValue("zh.ini", "甲", "停止状态") === "未知");
  await until("甲's card shows it stopped", async () => (await stateOf("甲")) === "stopped");
  await sleep(2500);
  check((await stateOf("乙")) === "running", "乙 still runs");
  check((await stateOf("丙")) === "running", "丙 still runs");
  check(iniValue("zh.ini", "乙", "停止状态") === "" && iniValue("zh.ini", "丙", "停止状态") === "",
        "no stop was written for 乙 or 丙");

  // 隐藏 on 乙: once acknowledged, its card says the window is hidden.
  await card("乙").locator('button[data-cmd="隐藏"]').click();
  await until("乙's card shows its window hidden", async () =>
    (await card("乙").locator('[data-shown="隐藏"]').count()) === 1);

  // The selection: 显示 for 乙 and 丙 from the buttons on top, nothing for the others.
  await card("乙").locator("input[data-sel]").check();
  await card("丙").locator("input[data-sel]").check();
  await page.click('header button[data-all="显示"]');
  await until("乙 and 丙 acknowledged 显示", async () =>
    iniValue("zh.ini", "乙", "显示") === "未知" && iniValue("zh.ini", "丙", "显示") === "未知");
  check(iniValue("zh.ini", "甲", "显示") === "" && iniValue("zh.ini", "丁", "显示") === "",
        "no 显示 for 甲 or 丁");

  // 丁 has no instance behind it: its card says when the command went unanswered for 5 s.
  await card("丁").locator('button[data-cmd="开始"]').click();
  // The click returns before the page's request is answered: the write is waited for.
  await until("开始 written for 丁", async () => iniValue("zh.ini", "丁", "开始状态") === "开始", 3000);
  await until("丁's card says the command was not acknowledged within 5 s", async () =>
    (await card("丁").locator(".badge.late").count()) === 1, 9000);

  // A new instance from the page: named through "当前窗口", started headless.
  await page.click("#new");
  await page.fill("#nname", "戊");
  await page.selectOption("#nprof", "挂机");
  await page.click("#nstart");
  await until("the new instance is started", async () => (await page.textContent("#nmsg")) === "已启动", 5000);
  await page.click("#nclose");
  check(iniValue("pz.ini", "qbpz", "当前窗口") === "戊" && iniValue("zh.ini", "戊", "配置") === "挂机",
        "the new instance is named in pz.ini and uses its profile");
  await until("the new instance writes its log", async () => fs.existsSync(path.join(dir, "logs", "戊")), 10000);
  await until("a card for the new instance", async () => (await card("戊").count()) === 1);

  // A profile from the form: toggle options and save; the file is what the controller writes.
  await page.click("#profiles");
  await page.selectOption("#pname", "挂机");
  await page.waitForSelector("#pfields [data-key]");
  const original = fs.readFileSync(path.join(dir, "挂机.ini"));
  const boxes = page.locator('#pfields input[type="checkbox"]');
  await boxes.nth(0).click();
  await boxes.nth(1).click();
  const radios = page.locator('#pfields input[type="radio"]');
  await radios.nth(1).check();
  const combos = page.locator("#pfields select");
  if ((await combos.count()) > 0) await combos.nth(0).selectOption({ index: 1 });
  const edits = page.locator('#pfields input[type="number"]');
  if ((await edits.count()) > 0) await edits.nth(0).fill("12");
  const form = await page.$$eval("#pfields [data-key]", (els) => els.map((e) => ({
    key: e.dataset.key,
    value: e.type === "checkbox" || e.type === "radio" ? (e.checked ? "1" : "0") : e.value })));
  await page.click("#psave");
  await until("the profile is saved", async () => (await page.textContent("#pmsg")) === "已保存", 5000);
  // The controller writes its controls in the catalogue's order.
  const order = (await (await context.request.get(`http://${host}/api/catalogue`)).json()).map((o) => o.key);
  form.sort((a, b) => order.indexOf(a.key) - order.indexOf(b.key));
  let want = new TextDecoder("gbk").decode(original);
  for (const { key, value } of form) if (value !== "") want = controllerWrite(want, "运行配置", key, value);
  check(Buffer.compare(fs.readFileSync(path.join(dir, "挂机.ini")), gbk(want)) === 0,
        "the saved profile reads back byte for byte as the controller writes it (GBK)");
  await page.click("#pclose");

  // The stuck instance: its card turns and one webhook goes out.
  await until("丙's card turns to stuck", async () => (await stateOf("丙")) === "stuck",
              Math.max(10000, 95000 - (Date.now() - started)));
  await until("the webhook came", async () => hooks.length >= 1, 10000);
  await sleep(3000);
  check(hooks.length === 1, `one webhook (${hooks.length})`);
  if (hooks.length) {
    const h = hooks[0];
    check(h.instance === "丙" && h.event === "watchdog" && Array.isArray(h.last_lines) &&
          h.last_lines.length > 0 && typeof h.time === "string", "the webhook names the instance, the event, the time and the last lines");
    check(!JSON.stringify(hooks).includes("pw-not-sent"), "no password in the webhook");
  }
  check((await card("丙").locator("[data-incident]").count()) === 1, "丙's card shows the watchdog's incident");
  check(Number(await page.textContent("#f-stuck")) >= 1, "the fleet strip counts the stuck instance");

  await page.screenshot({ path: screenshot, fullPage: true });
  console.log(`page: ${Buffer.byteLength(html)} bytes, loaded with its first data in ${loadMs} ms`);
  await browser.close();
  receiver.close();
}

main()
  .catch((e) => {
    console.error(e);
    failures++;
  })
  .finally(async () => {
    // The instances end by the controller's destruction; whatever is left is killed.
    try {
      for (const name of ["甲", "乙", "丙", "戊"]) {
        const text = readIni("zh.ini").replace(`[${name}]\r\n`, `[${name}]\r\n销毁=销毁\r\n`);
        fs.writeFileSync(path.join(dir, "zh.ini"), gbk(text));
      }
      await sleep(1500);
    } catch (e) {}
    for (const c of children) if (c.exitCode === null) c.kill("SIGKILL");
    fs.rmSync(dir, { recursive: true, force: true });
    console.log(failures ? `${failures} failed` : "all passed");
    process.exit(failures ? 1 : 0);
  });
