#include "com_plugin.h"

#include <windows.h>
// (windows.h first: the headers below need its types)
#include <oaidl.h>
#include <objbase.h>
#include <oleauto.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "thread_event.h"
#include "wide.h"

namespace qelvo {
namespace {

// Waits for `event` while serving what other threads send to this one: a plugin that sends a
// message to a window of the waiting thread (the bound browser, say) must not hang.
void WaitServingSent(HANDLE event) {
  for (;;) {
    const DWORD r = MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_SENDMESSAGE);
    // Only "a sent message is waiting" keeps the loop going; the event being set, or the wait
    // failing, ends it.
    if (r != WAIT_OBJECT_0 + 1) return;
    MSG msg;
    // PeekMessageW delivers the pending sent messages from inside the call, so its result and
    // `msg` go unused. Posted messages stay queued for the thread's own loop.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

// One argument: a value of the caller's that the call may change.
class Arg {
 public:
  explicit Arg(int v) {
    VariantInit(&v_);
    v_.vt = VT_I4;
    v_.lVal = v;
  }
  explicit Arg(float v) {
    VariantInit(&v_);
    v_.vt = VT_R4;
    v_.fltVal = v;
  }
  explicit Arg(const std::string& v) {
    VariantInit(&v_);
    const std::wstring wide = Utf8ToWide(v);
    v_.vt = VT_BSTR;
    // Allocated with an explicit length, so nulls inside the text survive. The VARIANT owns the
    // string and VariantClear frees it.
    v_.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  }
  ~Arg() { VariantClear(&v_); }
  Arg(const Arg&) = delete;
  // Needed when the vector of arguments grows. The VARIANT is taken over bit by bit, so the source
  // must be made empty, or both destructors would free the same string.
  Arg(Arg&& o) noexcept {
    VariantInit(&v_);
    v_ = o.v_;
    VariantInit(&o.v_);
  }
  VARIANT* get() { return &v_; }

 private:
  VARIANT v_;
};

// Converts a copy, because the object may have stored another type than was passed. What cannot be
// converted gives 0, and so does the empty result of a call that never reached the object.
int VariantToInt(VARIANT* v) {
  VARIANT tmp;
  VariantInit(&tmp);
  int out = 0;
  if (SUCCEEDED(VariantChangeType(&tmp, v, 0, VT_I4))) out = tmp.lVal;
  VariantClear(&tmp);
  return out;
}

// As VariantToInt, but for text: an empty or unconvertible value gives an empty string.
std::string VariantToString(VARIANT* v) {
  VARIANT tmp;
  VariantInit(&tmp);
  std::string out;
  if (SUCCEEDED(VariantChangeType(&tmp, v, 0, VT_BSTR)) && tmp.bstrVal)
    out = WideToUtf8(std::wstring_view(tmp.bstrVal, SysStringLen(tmp.bstrVal)));
  VariantClear(&tmp);
  return out;
}

}  // namespace

// The object's thread and the calls waiting for it.
struct ComPlugin::Apartment : std::enable_shared_from_this<ComPlugin::Apartment> {
  std::thread thread;
  HANDLE wake = nullptr;       // set when a job is queued or the apartment is to end
  HANDLE abandoned = nullptr;  // set, for good, when the caller of a hung call gave up on it
  std::mutex mu;
  std::deque<std::function<void()>> jobs;
  bool ending = false;
  bool given_up = false;                // under mu; `abandoned` is set
  IDispatch* object = nullptr;          // used on the apartment's thread only
  std::map<std::string, DISPID> names;  // likewise

  ~Apartment() {
    // Finish has joined or left the thread; a thread still joinable here would end the program.
    if (thread.joinable()) thread.detach();
    if (wake) CloseHandle(wake);
    if (abandoned) CloseHandle(abandoned);
  }

  // Ends the apartment: waits for its thread, or, when a call of its never came back, leaves the
  // thread behind (it releases the object and ends by itself if the call ever returns).
  void Finish() {
    bool leave;
    {
      std::lock_guard<std::mutex> lock(mu);
      ending = true;
      leave = given_up;
    }
    if (wake) SetEvent(wake);
    if (!thread.joinable()) return;
    if (leave) {
      thread.detach();
    } else {
      thread.join();
    }
  }

  // Gives up on the call now running: its caller goes on at once, and every later call fails at
  // once. False when the apartment had already been given up.
  bool GiveUp() {
    std::lock_guard<std::mutex> lock(mu);
    if (given_up) return false;
    given_up = true;
    SetEvent(abandoned);
    return true;
  }

  // Runs `job` on the apartment's thread and waits for it. False when the apartment has been
  // given up (before or during the wait): the job's results are then not to be read.
  bool Run(std::function<void()> job);

  // The thread's whole life: enter COM, create the object, report the outcome, serve jobs and
  // messages, release. `created` and `ready` belong to the waiting Create.
  void Serve(const std::wstring& prog_id, bool& created, HANDLE ready) {
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    CLSID clsid;
    if (SUCCEEDED(init) && SUCCEEDED(CLSIDFromProgID(prog_id.c_str(), &clsid))) {
      void* p = nullptr;
      if (SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, &p)))
        object = static_cast<IDispatch*>(p);
    }
    created = object != nullptr;
    // The last use of `created` and `ready`: once signalled, Create may close the event and
    // return.
    SetEvent(ready);
    // The apartment serves its messages between calls, as a single-threaded apartment must.
    for (;;) {
      std::function<void()> job;
      {
        std::lock_guard<std::mutex> lock(mu);
        // Jobs go before the end check, so the queue is drained before the thread leaves. Without
        // an object the first pass breaks at once.
        if (!jobs.empty()) {
          job = std::move(jobs.front());
          jobs.pop_front();
        } else if (ending || !object) {
          break;
        }
      }
      // Run outside the lock, so other threads can queue calls meanwhile.
      if (job) {
        job();
        continue;
      }
      if (MsgWaitForMultipleObjects(1, &wake, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        // Emptied completely, since the next wait reports only input that is new since this look
        // at the queue.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
          TranslateMessage(&msg);
          DispatchMessageW(&msg);
        }
      }
    }
    // Released on the thread that created it and before COM is left. CoUninitialize is called only
    // to balance a successful initialisation.
    if (object) object->Release();
    object = nullptr;
    if (SUCCEEDED(init)) CoUninitialize();
  }

  // On the apartment's thread: `method` by name with every argument by reference. False when the
  // object has no such method or the call failed; the arguments then hold what they held.
  bool Invoke(const char* method, std::vector<Arg>& args, VARIANT* result) {
    if (!object) return false;
    DISPID id;
    // Ids are cached by method name, so the object is asked once per name; a failed lookup is not
    // stored and is tried again.
    auto known = names.find(method);
    if (known != names.end()) {
      id = known->second;
    } else {
      std::wstring wide = Utf8ToWide(method);
      LPOLESTR name = wide.data();
      if (FAILED(object->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id))) return false;
      names.emplace(method, id);
    }
    // IDispatch takes the arguments last to first.
    std::vector<VARIANTARG> refs(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
      // With ten arguments, args[0] lands in refs[9] and args[9] in refs[0]. The entries only
      // point into `args`, which must not grow during the call, and they own nothing to clear.
      VARIANTARG& ref = refs[args.size() - 1 - i];
      VariantInit(&ref);
      ref.vt = VT_BYREF | VT_VARIANT;
      ref.pvarVal = args[i].get();
    }
    DISPPARAMS params{refs.empty() ? nullptr : refs.data(), nullptr, static_cast<UINT>(refs.size()),
                      0};
    EXCEPINFO error{};
    UINT bad_arg = 0;
    const HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                                      result, &error, &bad_arg);
    // The caller owns these strings; SysFreeString accepts null, so they are freed whether or not
    // the object filled them.
    SysFreeString(error.bstrSource);
    SysFreeString(error.bstrDescription);
    SysFreeString(error.bstrHelpFile);
    return SUCCEEDED(hr);
  }
};

namespace {

// The apartment each thread is waiting on, if any: what a stop that cannot wait any longer gives
// up on.
std::mutex g_waits_mu;
std::map<DWORD, std::weak_ptr<ComPlugin::Apartment>> g_waits;

}  // namespace

bool ComPlugin::Apartment::Run(std::function<void()> job) {
  HANDLE done = ThreadEvent<false>();
  // The job's end is told to the caller only while the caller still waits for it.
  auto finished = std::make_shared<bool>(false);
  {
    std::lock_guard<std::mutex> lock(mu);
    if (given_up) return false;
    jobs.push_back([this, job = std::move(job), done, finished] {
      job();
      std::lock_guard<std::mutex> lock(mu);
      *finished = true;
      if (!given_up) SetEvent(done);
    });
  }
  SetEvent(wake);
  const DWORD me = GetCurrentThreadId();
  {
    std::lock_guard<std::mutex> lock(g_waits_mu);
    g_waits[me] = weak_from_this();
  }
  // Waits while serving what other threads send to this one: a plugin that sends a message to a
  // window of the waiting thread (the bound browser, say) must not hang.
  HANDLE events[2] = {done, abandoned};
  for (;;) {
    const DWORD r = MsgWaitForMultipleObjects(2, events, FALSE, INFINITE, QS_SENDMESSAGE);
    if (r != WAIT_OBJECT_0 + 2) break;
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  {
    std::lock_guard<std::mutex> lock(g_waits_mu);
    g_waits.erase(me);
  }
  std::lock_guard<std::mutex> lock(mu);
  if (!given_up) return true;
  // Given up while the job ended: its end was told (SetEvent before the give-up), so the event is
  // taken back here and the results stand.
  if (*finished) {
    WaitForSingleObject(done, 0);
    return true;
  }
  return false;
}

bool ComPlugin::GiveUpCallOf(uint32_t thread_id) {
  std::shared_ptr<Apartment> apartment;
  {
    std::lock_guard<std::mutex> lock(g_waits_mu);
    auto it = g_waits.find(thread_id);
    if (it != g_waits.end()) apartment = it->second.lock();
  }
  return apartment && apartment->GiveUp();
}

namespace {

// One call: its arguments and result live as long as the call's job, which may outlive a caller
// that gave up on it.
struct CallData {
  const char* method;
  std::vector<Arg> args;
  VARIANT result;
  explicit CallData(const char* m) : method(m) { VariantInit(&result); }
  ~CallData() { VariantClear(&result); }
};

// Builds the arguments, runs the call on the object's thread and reads back the result and the
// arguments that the call wrote; a call given up on reads as 0, empty text and unchanged
// arguments.
struct Call {
  ComPlugin::Apartment& apartment;
  std::shared_ptr<CallData> data;
  bool answered = false;

  Call(ComPlugin::Apartment& a, const char* m)
      : apartment(a), data(std::make_shared<CallData>(m)) {}
  template <typename T>
  Call& With(T value) {
    data->args.emplace_back(value);
    return *this;
  }
  Call& Run() {
    ComPlugin::Apartment& a = apartment;
    std::shared_ptr<CallData> d = data;
    answered = a.Run([&a, d] { a.Invoke(d->method, d->args, &d->result); });
    return *this;
  }
  int Int() { return answered ? VariantToInt(&data->result) : 0; }
  std::string Text() { return answered ? VariantToString(&data->result) : std::string(); }
  int ArgInt(size_t i, int unchanged) {
    return answered ? VariantToInt(data->args[i].get()) : unchanged;
  }
};

}  // namespace

std::shared_ptr<ComPlugin> ComPlugin::Create(const std::string& prog_id) {
  auto apartment = std::make_shared<Apartment>();
  apartment->wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  apartment->abandoned = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!apartment->wake || !apartment->abandoned || !ready) {
    if (ready) CloseHandle(ready);
    return nullptr;
  }
  bool created = false;
  const std::wstring wide = Utf8ToWide(prog_id);
  // The thread holds its apartment: one that is left behind keeps what it uses.
  apartment->thread =
      std::thread([a = apartment, wide, &created, ready] { a->Serve(wide, created, ready); });
  WaitServingSent(ready);
  CloseHandle(ready);
  if (!created) {
    apartment->Finish();  // the apartment has ended by itself
    return nullptr;
  }
  return std::shared_ptr<ComPlugin>(new ComPlugin(std::move(apartment)));
}

ComPlugin::ComPlugin(std::shared_ptr<Apartment> apartment) : apartment_(std::move(apartment)) {}

ComPlugin::~ComPlugin() {
  apartment_->Finish();
}

int ComPlugin::BindWindow(int64_t hwnd, const std::string& display, const std::string& mouse,
                          const std::string& keyboard, int mode) {
  // Window handles fit in 32 bits on 64-bit Windows too.
  return Call(*apartment_, "BindWindow")
      .With(static_cast<int>(hwnd))
      .With(display)
      .With(mouse)
      .With(keyboard)
      .With(mode)
      .Run()
      .Int();
}

int ComPlugin::UnBindWindow() {
  return Call(*apartment_, "UnBindWindow").Run().Int();
}

int ComPlugin::SetShowErrorMsg(int show) {
  return Call(*apartment_, "SetShowErrorMsg").With(show).Run().Int();
}

int ComPlugin::SetPath(const std::string& directory) {
  return Call(*apartment_, "SetPath").With(directory).Run().Int();
}

int ComPlugin::SetDict(int index, const std::string& file) {
  return Call(*apartment_, "SetDict").With(index).With(file).Run().Int();
}

int ComPlugin::FindPic(int x1, int y1, int x2, int y2, const std::string& pictures,
                       const std::string& delta_color, float similarity, int direction, int& x,
                       int& y) {
  Call c(*apartment_, "FindPic");
  c.With(x1).With(y1).With(x2).With(y2).With(pictures).With(delta_color).With(similarity);
  c.With(direction).With(x).With(y).Run();
  x = c.ArgInt(8, x);
  y = c.ArgInt(9, y);
  return c.Int();
}

int ComPlugin::FindStrFast(int x1, int y1, int x2, int y2, const std::string& text,
                           const std::string& color, float similarity, int& x, int& y) {
  Call c(*apartment_, "FindStrFast");
  c.With(x1).With(y1).With(x2).With(y2).With(text).With(color).With(similarity);
  c.With(x).With(y).Run();
  x = c.ArgInt(7, x);
  y = c.ArgInt(8, y);
  return c.Int();
}

int ComPlugin::FindColor(int x1, int y1, int x2, int y2, const std::string& color, float similarity,
                         int direction, int& x, int& y) {
  Call c(*apartment_, "FindColor");
  c.With(x1).With(y1).With(x2).With(y2).With(color).With(similarity).With(direction);
  c.With(x).With(y).Run();
  x = c.ArgInt(7, x);
  y = c.ArgInt(8, y);
  return c.Int();
}

std::string ComPlugin::Ocr(int x1, int y1, int x2, int y2, const std::string& color,
                           float similarity) {
  return Call(*apartment_, "Ocr")
      .With(x1)
      .With(y1)
      .With(x2)
      .With(y2)
      .With(color)
      .With(similarity)
      .Run()
      .Text();
}

int ComPlugin::MoveTo(int x, int y) {
  return Call(*apartment_, "MoveTo").With(x).With(y).Run().Int();
}

int ComPlugin::MoveR(int dx, int dy) {
  return Call(*apartment_, "MoveR").With(dx).With(dy).Run().Int();
}

int ComPlugin::LeftClick() {
  return Call(*apartment_, "LeftClick").Run().Int();
}

int ComPlugin::LeftDown() {
  return Call(*apartment_, "LeftDown").Run().Int();
}

int ComPlugin::LeftUp() {
  return Call(*apartment_, "LeftUp").Run().Int();
}

int ComPlugin::KeyPress(int vk) {
  return Call(*apartment_, "KeyPress").With(vk).Run().Int();
}

int ComPlugin::KeyDown(int vk) {
  return Call(*apartment_, "KeyDown").With(vk).Run().Int();
}

int ComPlugin::KeyUp(int vk) {
  return Call(*apartment_, "KeyUp").With(vk).Run().Int();
}

// The parent handle is narrowed to 32 bits, as in BindWindow. A failed call yields empty text.
std::string ComPlugin::EnumWindow(int64_t parent, const std::string& title,
                                  const std::string& class_name, int filter) {
  return Call(*apartment_, "EnumWindow")
      .With(static_cast<int>(parent))
      .With(title)
      .With(class_name)
      .With(filter)
      .Run()
      .Text();
}

std::string ComPlugin::Ver() {
  return Call(*apartment_, "ver").Run().Text();
}

}  // namespace qelvo
