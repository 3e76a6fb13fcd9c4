// Our test COM server: an in-process server that registers itself as the screen-automation plugin
// ("dm.dmsoft", the plugin's class id) and answers its verbs, called by name through IDispatch,
// by playing a scenario of the simulated game (the simulator's scene and rules). With it the whole
// Windows program runs under Wine against the simulated game.
//
// The scenario is the file named by the environment variable QELVO_TEST_SCENARIO, else
// "sim-scenario.json" beside this DLL, read afresh for every object; none (or a malformed one)
// gives an empty screen. Each object's game clock starts at the scenario's clock when the object
// is made and then keeps pace with the real clock, so the scenario's timed rules fire in real time.
//
// Switches for the cases a real plugin or machine brings, from the environment of the process:
//   QELVO_TEST_HANG=VERB        every call of VERB never returns (a plugin stuck in a call)
//   QELVO_TEST_BIND=N           BindWindow answers N (0: the bind fails)
//   QELVO_TEST_REGISTER=denied  DllRegisterServer fails as without the rights to the registry
#include <windows.h>
// (windows.h first: the headers below need its types)
#include <objbase.h>
#include <oleauto.h>
#include <olectl.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "scene_clock.h"
#include "sim/scenario.h"
#include "sim/sim_plugin.h"
#include "wide.h"

namespace {

using namespace qelvo;

// {26037A0E-7CBD-4FFF-9C63-56F2D0770214}
constexpr CLSID kClassId = {
    0x26037a0e, 0x7cbd, 0x4fff, {0x9c, 0x63, 0x56, 0xf2, 0xd0, 0x77, 0x02, 0x14}};
constexpr const wchar_t* kClassIdText = L"{26037A0E-7CBD-4FFF-9C63-56F2D0770214}";
constexpr const wchar_t* kProgId = L"dm.dmsoft";
constexpr const wchar_t* kScenarioVariable = L"QELVO_TEST_SCENARIO";
constexpr const wchar_t* kScenarioFile = L"sim-scenario.json";
constexpr const wchar_t* kHangVariable = L"QELVO_TEST_HANG";
constexpr const wchar_t* kBindVariable = L"QELVO_TEST_BIND";
constexpr const wchar_t* kRegisterVariable = L"QELVO_TEST_REGISTER";

// Set by DllMain on process attach. While it is null, GetModuleFileNameW would give the path of
// the host executable instead of this DLL.
HMODULE g_module = nullptr;
// Counts live PluginObjects; together with g_locks it decides whether DllCanUnloadNow lets the DLL
// go.
std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};

// The result has no trailing separator, so the caller adds its own; it is empty when the path
// holds no separator.
std::wstring ModuleDirectory() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(g_module, path, MAX_PATH);
  std::wstring dir(path, n);
  const size_t slash = dir.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : dir.substr(0, slash);
}

// The value of the environment variable `name`; empty when it is not set.
std::wstring Switch(const wchar_t* name) {
  wchar_t value[256];
  const DWORD n = GetEnvironmentVariableW(name, value, 256);
  return n > 0 && n < 256 ? std::wstring(value, n) : std::wstring();
}

sim::Scenario LoadScenario() {
  std::wstring file;
  wchar_t value[MAX_PATH * 2];
  const DWORD n = GetEnvironmentVariableW(kScenarioVariable, value, MAX_PATH * 2);
  // GetEnvironmentVariableW returns 0 for an unset or empty variable, and the size it needs when
  // the buffer is too small. Only a count between the two means that value was filled; otherwise
  // the file beside the DLL is used.
  if (n > 0 && n < MAX_PATH * 2) {
    file.assign(value, n);
  } else {
    file = ModuleDirectory() + L"\\" + kScenarioFile;
  }
  std::ifstream in(std::filesystem::path(file), std::ios::binary);
  const std::string text = in ? std::string(std::istreambuf_iterator<char>(in), {}) : "{}";
  try {
    return sim::ParseScenario(text);
  } catch (const sim::ScenarioError&) {
    // Relies on "{}" being a scenario the parser accepts, since an exception thrown here would
    // leave the function.
    return sim::ParseScenario("{}");
  }
}

// The verbs, each with the number of its arguments.
struct Verb {
  const wchar_t* name;
  UINT args;
};
// A row's position fixes its DISPID: BindWindow is 1, FindPic 6, ver 19. Each name must match a
// branch in Invoke exactly, or the call returns S_OK without doing anything. The counts include
// the output coordinates, so FindPic's 10 are eight inputs plus x and y.
constexpr Verb kVerbs[] = {
    {L"BindWindow", 5},  {L"UnBindWindow", 0}, {L"SetShowErrorMsg", 1},
    {L"SetPath", 1},     {L"SetDict", 2},      {L"FindPic", 10},
    {L"FindStrFast", 9}, {L"FindColor", 9},    {L"Ocr", 6},
    {L"MoveTo", 2},      {L"MoveR", 2},        {L"LeftClick", 0},
    {L"LeftDown", 0},    {L"LeftUp", 0},       {L"KeyPress", 1},
    {L"KeyDown", 1},     {L"KeyUp", 1},        {L"EnumWindow", 4},
    {L"ver", 0},
};
// Ids start at 1 because DISPID 0 is COM's default member (DISPID_VALUE) and -1 is DISPID_UNKNOWN.
constexpr DISPID kFirstId = 1;

// The variable an argument stands for: the referenced variant when passed by reference.
VARIANT* Target(VARIANTARG& arg) {
  // Unwraps one level only. Other by-reference types, such as VT_BYREF | VT_I4, are returned as
  // they are, and VariantChangeType follows those itself.
  if (arg.vt == (VT_BYREF | VT_VARIANT) && arg.pvarVal) return arg.pvarVal;
  return &arg;
}

// Converts into a temporary, so the caller's variable keeps its type and value. Text "12" gives
// 12; an argument that can't be converted gives 0.
int IntOf(VARIANTARG& arg) {
  VARIANT tmp;
  VariantInit(&tmp);
  int out = 0;
  if (SUCCEEDED(VariantChangeType(&tmp, Target(arg), 0, VT_I4))) out = tmp.lVal;
  VariantClear(&tmp);
  return out;
}

float FloatOf(VARIANTARG& arg) {
  VARIANT tmp;
  VariantInit(&tmp);
  float out = 0;
  if (SUCCEEDED(VariantChangeType(&tmp, Target(arg), 0, VT_R4))) out = tmp.fltVal;
  VariantClear(&tmp);
  return out;
}

std::string TextOf(VARIANTARG& arg) {
  VARIANT tmp;
  VariantInit(&tmp);
  std::string out;
  // A null BSTR counts as empty text. The length comes from SysStringLen, not from a terminator,
  // so embedded nulls survive.
  if (SUCCEEDED(VariantChangeType(&tmp, Target(arg), 0, VT_BSTR)) && tmp.bstrVal)
    out = WideToUtf8(std::wstring_view(tmp.bstrVal, SysStringLen(tmp.bstrVal)));
  VariantClear(&tmp);
  return out;
}

// Writes a found coordinate back into the caller's variable (only one passed by reference can
// carry it back).
void WriteBack(VARIANTARG& arg, int value) {
  if (arg.vt != (VT_BYREF | VT_VARIANT) || !arg.pvarVal) return;
  // Frees whatever the caller's variable held, such as a string, before its type is overwritten;
  // otherwise that value would leak.
  VariantClear(arg.pvarVal);
  arg.pvarVal->vt = VT_I4;
  arg.pvarVal->lVal = value;
}

void SetInt(VARIANT* result, int value) {
  // A caller that discards the return value passes null here.
  if (!result) return;
  // Initialises rather than clears: the result slot is output only and may hold garbage, which
  // VariantClear could try to free.
  VariantInit(result);
  result->vt = VT_I4;
  result->lVal = value;
}

void SetText(VARIANT* result, const std::string& text) {
  if (!result) return;
  VariantInit(result);
  const std::wstring wide = Utf8ToWide(text);
  result->vt = VT_BSTR;
  // The caller becomes the owner of this string and frees it by clearing the variant.
  result->bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

class PluginObject : public IDispatch {
 public:
  PluginObject() : scenario_(LoadScenario()), clock_(scenario_.clock) {
    plugin_ = std::make_unique<sim::SimPlugin>(clock_, scenario_.screen, scenario_.rules);
    ++g_objects;
  }
  virtual ~PluginObject() { --g_objects; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because refs_ no longer exists once the object has deleted
    // itself.
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Matches names without regard to case, so "findpic" also gives 6. An unknown name gets
  // DISPID_UNKNOWN and makes the whole call fail, but the remaining names are still resolved.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override {
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
      ids[i] = DISPID_UNKNOWN;
      for (size_t v = 0; v < std::size(kVerbs); ++v)
        if (_wcsicmp(names[i], kVerbs[v].name) == 0) ids[i] = kFirstId + static_cast<DISPID>(v);
      if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
  }

  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO*, UINT*) override {
    const DISPID index = id - kFirstId;
    if (index < 0 || index >= static_cast<DISPID>(std::size(kVerbs))) return DISP_E_MEMBERNOTFOUND;
    const UINT n = params ? params->cArgs : 0;
    if (n != kVerbs[index].args) return DISP_E_BADPARAMCOUNT;
    // The arguments come last to first.
    auto arg = [params, n](UINT i) -> VARIANTARG& { return params->rgvarg[n - 1 - i]; };
    clock_.Sync();
    sim::SimPlugin& p = *plugin_;
    const std::wstring_view verb = kVerbs[index].name;
    if (verb == hang_) {
      for (;;) Sleep(INFINITE);
    }
    int x = -1, y = -1;
    if (verb == L"BindWindow") {
      const int bound = p.BindWindow(IntOf(arg(0)), TextOf(arg(1)), TextOf(arg(2)), TextOf(arg(3)),
                                     IntOf(arg(4)));
      SetInt(result, bind_.empty() ? bound : _wtoi(bind_.c_str()));
    } else if (verb == L"UnBindWindow") {
      SetInt(result, p.UnBindWindow());
    } else if (verb == L"SetShowErrorMsg") {
      SetInt(result, p.SetShowErrorMsg(IntOf(arg(0))));
    } else if (verb == L"SetPath") {
      SetInt(result, p.SetPath(TextOf(arg(0))));
    } else if (verb == L"SetDict") {
      SetInt(result, p.SetDict(IntOf(arg(0)), TextOf(arg(1))));
    } else if (verb == L"FindPic") {
      SetInt(result,
             p.FindPic(IntOf(arg(0)), IntOf(arg(1)), IntOf(arg(2)), IntOf(arg(3)), TextOf(arg(4)),
                       TextOf(arg(5)), FloatOf(arg(6)), IntOf(arg(7)), x, y));
      WriteBack(arg(8), x);
      WriteBack(arg(9), y);
    } else if (verb == L"FindStrFast") {
      SetInt(result, p.FindStrFast(IntOf(arg(0)), IntOf(arg(1)), IntOf(arg(2)), IntOf(arg(3)),
                                   TextOf(arg(4)), TextOf(arg(5)), FloatOf(arg(6)), x, y));
      WriteBack(arg(7), x);
      WriteBack(arg(8), y);
    } else if (verb == L"FindColor") {
      SetInt(result, p.FindColor(IntOf(arg(0)), IntOf(arg(1)), IntOf(arg(2)), IntOf(arg(3)),
                                 TextOf(arg(4)), FloatOf(arg(5)), IntOf(arg(6)), x, y));
      WriteBack(arg(7), x);
      WriteBack(arg(8), y);
    } else if (verb == L"Ocr") {
      SetText(result, p.Ocr(IntOf(arg(0)), IntOf(arg(1)), IntOf(arg(2)), IntOf(arg(3)),
                            TextOf(arg(4)), FloatOf(arg(5))));
    } else if (verb == L"MoveTo") {
      SetInt(result, p.MoveTo(IntOf(arg(0)), IntOf(arg(1))));
    } else if (verb == L"MoveR") {
      SetInt(result, p.MoveR(IntOf(arg(0)), IntOf(arg(1))));
    } else if (verb == L"LeftClick") {
      SetInt(result, p.LeftClick());
    } else if (verb == L"LeftDown") {
      SetInt(result, p.LeftDown());
    } else if (verb == L"LeftUp") {
      SetInt(result, p.LeftUp());
    } else if (verb == L"KeyPress") {
      SetInt(result, p.KeyPress(IntOf(arg(0))));
    } else if (verb == L"KeyDown") {
      SetInt(result, p.KeyDown(IntOf(arg(0))));
    } else if (verb == L"KeyUp") {
      SetInt(result, p.KeyUp(IntOf(arg(0))));
    } else if (verb == L"EnumWindow") {
      SetText(result, p.EnumWindow(IntOf(arg(0)), TextOf(arg(1)), TextOf(arg(2)), IntOf(arg(3))));
    } else if (verb == L"ver") {
      SetText(result, p.Ver());
    }
    return S_OK;
  }

 private:
  std::atomic<ULONG> refs_{1};
  const std::wstring hang_ = Switch(kHangVariable);
  const std::wstring bind_ = Switch(kBindVariable);
  sim::Scenario scenario_;
  PacedClock clock_;
  std::unique_ptr<sim::SimPlugin> plugin_;
};

class Factory : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // static: lives with the module
  // Never reports 0, and nothing is deleted. References to the factory are not counted, so a
  // client keeps the DLL loaded through LockServer or a live object.
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    PluginObject* object = new PluginObject();
    const HRESULT hr = object->QueryInterface(riid, out);
    // Drops the constructor's reference. After a successful QueryInterface the caller's remains;
    // after a failed one the count reaches 0 and the object deletes itself.
    object->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    lock ? ++g_locks : --g_locks;
    return S_OK;
  }
};

Factory g_factory;

// Creates the key if needed and writes one text value; a null name means the key's default value.
bool SetDefault(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  HKEY k;
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k,
                      nullptr) != ERROR_SUCCESS)
    return false;
  // The size is in bytes and includes the terminator: "Apartment" takes (9 + 1) * 2 = 20.
  const LONG rc = RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(k);
  return rc == ERROR_SUCCESS;
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = instance;
    // Nothing here is kept per thread, so thread attach and detach notices are turned off.
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (clsid != kClassId) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(riid, out);
}

STDAPI DllCanUnloadNow() {
  return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE;
}

STDAPI DllRegisterServer() {
  if (Switch(kRegisterVariable) == L"denied") return E_ACCESSDENIED;
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(g_module, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return SELFREG_E_CLASS;
  const std::wstring clsid_key = std::wstring(L"CLSID\\") + kClassIdText;
  const bool ok = SetDefault(kProgId, nullptr, kProgId) &&
                  SetDefault(std::wstring(kProgId) + L"\\CLSID", nullptr, kClassIdText) &&
                  SetDefault(clsid_key, nullptr, kProgId) &&
                  SetDefault(clsid_key + L"\\ProgID", nullptr, kProgId) &&
                  SetDefault(clsid_key + L"\\InprocServer32", nullptr, std::wstring(path, n)) &&
                  SetDefault(clsid_key + L"\\InprocServer32", L"ThreadingModel", L"Apartment");
  return ok ? S_OK : SELFREG_E_CLASS;
}

STDAPI DllUnregisterServer() {
  // Removes the key with its subkeys. Results are ignored, so unregistering when nothing is
  // registered still succeeds.
  RegDeleteTreeW(HKEY_CLASSES_ROOT, (std::wstring(L"CLSID\\") + kClassIdText).c_str());
  RegDeleteTreeW(HKEY_CLASSES_ROOT, kProgId);
  return S_OK;
}

}  // extern "C"
