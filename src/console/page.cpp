// The console's one page: HTML, style and script in one piece, nothing fetched from elsewhere.
// It reads /api/state every two seconds and draws a card per instance.
#include <string>

#include "console/server.h"

namespace qelvo::console {
namespace {

constexpr const char* kMarker = "@PAGE_VALUE@";

constexpr const char* kPage = R"PAGE(<!doctype html>
<html lang="zh-CN"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Qelvo 控制台</title>
<style>
:root{--bg:#f3f4f6;--card:#fff;--ink:#1f2937;--dim:#6b7280;--run:#16a34a;--idle:#9ca3af;--warn:#f59e0b;--bad:#dc2626;--line:#e5e7eb}
*{box-sizing:border-box}body{margin:0;font:14px/1.4 system-ui,"Noto Sans CJK SC","Droid Sans Fallback",sans-serif;background:var(--bg);color:var(--ink)}
header{position:sticky;top:0;z-index:2;background:#111827;color:#fff;padding:8px 16px;display:flex;gap:16px;align-items:center;flex-wrap:wrap}
header h1{font-size:16px;margin:0 12px 0 0}.strip span{display:inline-block;padding:2px 10px;border-radius:12px;background:#374151;margin-right:6px}
.strip b{font-size:15px}.strip .bad{background:var(--bad)}.strip .warn{background:var(--warn);color:#111}
.tools{margin-left:auto;display:flex;gap:6px;align-items:center}button{font:inherit;border:1px solid #cbd5e1;background:#fff;border-radius:6px;padding:3px 9px;cursor:pointer}
button:hover{background:#eef2ff}header button{background:#1f2937;color:#fff;border-color:#4b5563}
main{display:grid;grid-template-columns:repeat(auto-fill,minmax(420px,1fr));gap:12px;padding:12px 16px}
.card{background:var(--card);border-radius:10px;border-left:6px solid var(--idle);box-shadow:0 1px 3px rgba(0,0,0,.08);padding:10px 12px;min-width:0}
.card.running{border-left-color:var(--run)}.card.stuck{border-left-color:var(--warn);background:#fffbeb}.card.dead{border-left-color:var(--bad)}
.top{display:flex;gap:8px;align-items:center}.top h2{font-size:16px;margin:0}.badge{font-size:12px;border-radius:10px;padding:1px 8px;background:#e5e7eb}
.badge.run{background:#dcfce7;color:#166534}.badge.warn{background:var(--warn);color:#111}.badge.late{background:#fee2e2;color:#991b1b}.badge.sent{background:#dbeafe;color:#1e40af}
.meta{color:var(--dim);font-size:12px;margin:4px 0}.counts{display:flex;gap:10px;margin:6px 0;font-size:13px}.counts b{font-size:15px}
.cmds{display:flex;gap:4px;flex-wrap:wrap;margin:6px 0}.cmds select{font:inherit}
.timeline{position:relative;height:18px;background:#f1f5f9;border-radius:4px;margin:6px 0;overflow:hidden}
.timeline i{position:absolute;top:0;bottom:0}.timeline .hub{background:#cbd5e1}.timeline .task{background:#60a5fa}.timeline .boss{background:#f87171}.timeline .event{background:#c084fc}.timeline .farming{background:#4ade80}
.timeline u{position:absolute;top:0;width:2px;height:18px;background:#111}.timeline u.death{background:var(--bad)}.timeline u.watchdog{background:var(--warn)}
.hours{display:flex;justify-content:space-between;font-size:10px;color:var(--dim)}
pre{background:#0f172a;color:#e2e8f0;font-size:11px;line-height:1.35;padding:6px;border-radius:6px;max-height:170px;overflow:auto;white-space:pre-wrap;word-break:break-all;margin:6px 0 0}
.incident{font-size:12px;background:#fff7ed;border:1px solid #fed7aa;border-radius:6px;padding:4px 6px;margin-top:6px}.incident img{max-width:100%;display:block;margin-top:4px}
dialog{border:none;border-radius:10px;max-width:760px;width:95vw;max-height:90vh;overflow:auto}fieldset{border:1px solid var(--line);border-radius:6px;margin:6px 0}legend{font-weight:600}
.opt{display:inline-flex;gap:4px;align-items:center;margin:2px 12px 2px 0}.opt.unread{color:var(--dim)}#msg{color:#fde68a}
</style></head><body>
<header><h1>Qelvo 控制台</h1>
<div class="strip" id="strip"></div>
<div class="tools">
<span>选中的窗口：</span>
<button data-all="开始">开始</button><button data-all="停止">停止</button><button data-all="隐藏">隐藏</button><button data-all="显示">显示</button><button data-all="销毁">销毁</button>
<button id="profiles">配置</button><button id="new">新窗口</button><span id="msg"></span></div></header>
<main id="cards"></main>
<dialog id="dlg"><form method="dialog" id="pform" onsubmit="return false">
<div><label>配置 <select id="pname"></select></label> <button type="button" id="psave">保存</button> <button type="button" id="pclose">关闭</button> <span id="pmsg"></span></div>
<div id="pfields"></div></form></dialog>
<dialog id="ndlg"><div><label>窗口名 <input id="nname"></label> <label>配置 <select id="nprof"></select></label>
<button type="button" id="nstart">启动</button> <button type="button" id="nclose">关闭</button> <span id="nmsg"></span></div></dialog>
<script>
"use strict";
const PAGE="@PAGE_VALUE@";
const $=s=>document.querySelector(s);
const esc=s=>String(s??"").replace(/[&<>"']/g,c=>({"&":"&amp;","<":"&lt;",">":"&gt;",'"':"&quot;","'":"&#39;"}[c]));
const dur=ms=>{if(ms==null||ms<0)return "";const s=Math.floor(ms/1000);return Math.floor(s/3600)+":"+String(Math.floor(s/60)%60).padStart(2,"0")+":"+String(s%60).padStart(2,"0")};
const selected=new Set();let state=null,catalogue=null;
async function post(path,body){const r=await fetch(path,{method:"POST",headers:{"Content-Type":"application/json","X-Qelvo-Page":PAGE},body:JSON.stringify(body)});
let j={};try{j=await r.json()}catch(e){}if(!r.ok)throw new Error(j.error||("HTTP "+r.status));return j}
const sent=new Map();
async function command(names,cmd){try{const t=Date.now();await post("/api/command",{instances:names,command:cmd});for(const n of names)sent.set(n+"\u0000"+cmd,{name:n,command:cmd,t});$("#msg").textContent=cmd+" → "+names.join("、");refresh()}catch(e){$("#msg").textContent=e.message}}
function card(s){
const shown=s.pending.slice();for(const p of sent.values())if(p.name===s.name&&!shown.some(q=>q.command===p.command))shown.push({command:p.command,late:false});
const pend=shown.map(p=>p.late?`<span class="badge late" data-pending="${esc(p.command)}">${esc(p.command)}：5 秒内没有应答</span>`:`<span class="badge sent" data-pending="${esc(p.command)}">已发送 ${esc(p.command)}</span>`).join(" ");
const state=s.running?(s.stuck?'<span class="badge warn" data-state="stuck">卡住</span>':'<span class="badge run" data-state="running">运行中</span>'):'<span class="badge" data-state="stopped">未运行</span>';
const since=s.since?(s.running?"运行自 ":"停止于 ")+esc(s.since)+(s.running?"":(s.stop_why?"（"+esc(s.stop_why)+"）":"")):"今天没有运行";
const act=s.running?(s.activity?"当前："+esc(s.activity)+" "+dur(s.activity_ms):"当前：任务列表"):"";
const shownText=s.shown==="隐藏"?"窗口已隐藏":s.shown==="显示"?"窗口显示中":"窗口位置未知";
const quiet=s.quiet_ms>=0?"日志安静 "+dur(s.quiet_ms):"没有日志";
const c=s.counts;
const bands=s.bands.map(b=>`<i class="${b.kind}" title="${esc(b.label)}" style="left:${b.from/864e3}%;width:${Math.max(.15,(b.to-b.from)/864e3)}%"></i>`).join("")+
 s.marks.map(m=>`<u class="${m.kind}" title="${esc(m.kind+" "+m.label)}" style="left:${m.at/864e3}%"></u>`).join("");
const opts=state_profiles().map(p=>`<option${p===s.profile?" selected":""}>${esc(p)}</option>`).join("");
const inc=s.incident?`<div class="incident" data-incident>看门狗 ${esc(s.incident.at)}：${s.incident.action==="stop"?"停止运行":"交回任务列表"}，一直在等 ${esc(s.incident.what||"（没有查找）")}（一小时内第 ${s.incident.within_hour} 次）${s.incident.picture?`<img alt="证据" src="${esc(s.incident.picture)}">`:""}</div>`:"";
const sf=s.signin_failed?`<div class="incident" data-signin-failed>登录失败 ${esc(s.signin_failed.at)}（${s.signin_failed.outcome==="refused"?"设置不可用，没有发出登录请求":"平台没有登录成功"}）：${esc(s.signin_failed.why)}</div>`:"";
const cls=["card",s.running?"running":"",s.stuck?"stuck":"",s.deaths_last_hour>0?"dead":""].join(" ");
return `<section class="${cls}" data-name="${esc(s.name)}"><div class="top"><input type="checkbox" data-sel="${esc(s.name)}"${selected.has(s.name)?" checked":""}><h2>${esc(s.name)}</h2>${state} ${pend}</div>
<div class="meta">${since}${act?" · "+act:""} · <span data-shown="${esc(s.shown)}">${shownText}</span> · ${quiet}</div>
<div class="counts"><span>任务 <b data-count="tasks">${c.tasks}</b></span><span>击杀 <b data-count="kills">${c.kills}</b></span><span>死亡 <b data-count="deaths">${c.deaths}</b></span><span>活动 <b data-count="events">${c.events}</b></span><span>交回 <b data-count="hand_backs">${c.hand_backs}</b></span></div>
<div class="cmds">${["开始","停止","隐藏","显示","销毁"].map(k=>`<button data-cmd="${k}" data-for="${esc(s.name)}">${k}</button>`).join("")}
<label>配置 <select data-assign="${esc(s.name)}"><option value=""${s.profile?"":" selected"}>（无）</option>${opts}</select></label></div>
<div class="timeline" title="${esc(s.day)}">${bands}</div><div class="hours"><span>0</span><span>6</span><span>12</span><span>18</span><span>24</span></div>
${sf}${inc}${s.log.length?`<pre>${esc(s.log.join("\n"))}</pre>`:""}</section>`}
function state_profiles(){return state?state.profiles:[]}
function draw(){
const f=state.fleet;
$("#strip").innerHTML=`<span>窗口 <b>${f.instances}</b></span><span>运行中 <b id="f-running">${f.running}</b></span><span class="${f.stuck?"warn":""}">卡住 <b id="f-stuck">${f.stuck}</b></span><span class="${f.dead_last_hour?"bad":""}">一小时内死亡 <b id="f-dead">${f.dead_last_hour}</b></span><span>${esc(state.time)}</span>`;
const open=document.activeElement&&document.activeElement.closest("select");if(open)return;
$("#cards").innerHTML=state.instances.map(card).join("");
for(const p of document.querySelectorAll("#cards pre"))p.scrollTop=p.scrollHeight}
async function refresh(){try{const r=await fetch("/api/state");if(!r.ok)throw new Error("HTTP "+r.status);state=await r.json();
// A command shows as sent until a reading of the run directory made after it no longer lists it.
for(const [k,p] of sent){const s=state.instances.find(i=>i.name===p.name);if(state.built_ms>p.t+50&&!(s&&s.pending.some(q=>q.command===p.command)))sent.delete(k)}
draw()}catch(e){$("#msg").textContent="连接断开："+e.message}}
document.addEventListener("click",e=>{const b=e.target.closest("button");if(!b)return;
if(b.dataset.cmd)command([b.dataset.for],b.dataset.cmd);
if(b.dataset.all){const n=[...selected];if(!n.length){$("#msg").textContent="没有选中窗口";return}command(n,b.dataset.all)}});
document.addEventListener("change",async e=>{const t=e.target;
if(t.dataset.sel){t.checked?selected.add(t.dataset.sel):selected.delete(t.dataset.sel)}
if(t.dataset.assign!==undefined&&t.value){try{await post("/api/assign",{instance:t.dataset.assign,profile:t.value});$("#msg").textContent=t.dataset.assign+" 使用配置 "+t.value}catch(x){$("#msg").textContent=x.message}t.blur();refresh()}});
async function loadProfile(){const name=$("#pname").value;const box=$("#pfields");box.innerHTML="";$("#pmsg").textContent="";if(!name)return;
const r=await fetch("/api/profile?name="+encodeURIComponent(name));const p=await r.json();if(!r.ok){$("#pmsg").textContent=p.error;return}
const areas=new Map();for(const o of catalogue){if(!areas.has(o.area))areas.set(o.area,[]);areas.get(o.area).push(o)}
for(const [area,list] of areas){const fs=document.createElement("fieldset");fs.innerHTML=`<legend>${esc(area)}</legend>`;const groups=new Map();
for(const o of list){const v=p.values[o.key];const id="o_"+btoa(unescape(encodeURIComponent(o.key))).replace(/[^a-z0-9]/gi,"");let h;
if(o.kind==="checkbox")h=`<input type="checkbox" id="${id}" data-key="${esc(o.key)}"${v==="1"?" checked":""}>`;
else if(o.kind==="radio")h=`<input type="radio" id="${id}" name="g_${esc(o.group)}" data-key="${esc(o.key)}"${v==="1"?" checked":""}>`;
else if(o.kind==="combo")h=`<select id="${id}" data-key="${esc(o.key)}">${o.values.map((t,i)=>`<option value="${i}"${String(i)===v?" selected":""}>${esc(t)}</option>`).join("")}</select>`;
else h=`<input type="number" id="${id}" data-key="${esc(o.key)}" min="${o.min}" max="${o.max}" value="${esc(v??"")}" style="width:6em">`;
const label=`<span class="opt${o.read?"":" unread"}" title="${esc(o.key)}">${o.kind==="combo"||o.kind==="edit"?`<label for="${id}">${esc(o.text)}</label> `+h:h+` <label for="${id}">${esc(o.text)}</label>`}</span>`;
if(o.kind==="radio"){if(!groups.has(o.group)){const g=document.createElement("div");g.innerHTML=`<small>${esc(o.group)}：</small>`;groups.set(o.group,g);fs.appendChild(g)}groups.get(o.group).insertAdjacentHTML("beforeend",label)}
else fs.insertAdjacentHTML("beforeend",label)}
box.appendChild(fs)}}
async function saveProfile(){const values={};for(const el of $("#pfields").querySelectorAll("[data-key]")){const k=el.dataset.key;
if(el.type==="checkbox"||el.type==="radio")values[k]=el.checked?"1":"0";else if(el.value!=="")values[k]=el.value}
try{await post("/api/profile",{name:$("#pname").value,values});$("#pmsg").textContent="已保存"}catch(e){$("#pmsg").textContent=e.message}}
$("#profiles").onclick=async()=>{if(!catalogue)catalogue=await (await fetch("/api/catalogue")).json();
$("#pname").innerHTML=state_profiles().map(p=>`<option>${esc(p)}</option>`).join("");$("#dlg").showModal();loadProfile()};
$("#pname").onchange=loadProfile;$("#psave").onclick=saveProfile;$("#pclose").onclick=()=>$("#dlg").close();
$("#new").onclick=()=>{$("#nprof").innerHTML='<option value="">（无）</option>'+state_profiles().map(p=>`<option>${esc(p)}</option>`).join("");$("#ndlg").showModal()};
$("#nclose").onclick=()=>$("#ndlg").close();
$("#nstart").onclick=async()=>{try{await post("/api/start",{name:$("#nname").value.trim(),profile:$("#nprof").value});$("#nmsg").textContent="已启动";refresh()}catch(e){$("#nmsg").textContent=e.message}};
refresh();setInterval(refresh,2000);
</script></body></html>
)PAGE";

}  // namespace

std::string PageHtml(const std::string& page_value) {
  std::string page = kPage;
  const size_t at = page.find(kMarker);
  if (at != std::string::npos) page.replace(at, std::string(kMarker).size(), page_value);
  return page;
}

}  // namespace qelvo::console
