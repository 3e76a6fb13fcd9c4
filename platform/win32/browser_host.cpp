#include "browser_host.h"

#include <windows.h>
// (windows.h first: the headers below need its types)
#include <exdispid.h>
#include <mshtml.h>
#include <oleidl.h>

#include "web/page_script.h"
#include "wide.h"

namespace qelvo {

// The control's container: its client site, in-place site and frame, and the sink of its events.
// It lives as long as its BrowserHost; the reference count only answers COM's questions.
class BrowserHost::Site : public IOleClientSite,
                          public IOleInPlaceSite,
                          public IOleInPlaceFrame,
                          public IDispatch {
 public:
  explicit Site(BrowserHost& host) : host_(host) {}
  virtual ~Site() = default;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Each base has its own vtable, so the cast must match the interface asked for. IUnknown comes
    // from the same base each time, because COM compares those pointers to tell whether two
    // objects are one. IOleWindow is a base of both the in-place site and the frame, so one of
    // them has to be picked.
    if (riid == IID_IUnknown || riid == IID_IOleClientSite) {
      *out = static_cast<IOleClientSite*>(this);
    } else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite) {
      *out = static_cast<IOleInPlaceSite*>(this);
    } else if (riid == IID_IOleInPlaceUIWindow || riid == IID_IOleInPlaceFrame) {
      *out = static_cast<IOleInPlaceFrame*>(this);
    } else if (riid == IID_IDispatch || riid == DIID_DWebBrowserEvents2) {
      *out = static_cast<IDispatch*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }

  // IOleClientSite
  HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** c) override {
    *c = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow (of both the in-place site and the frame)
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* hwnd) override {
    *hwnd = host_.container_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                             LPRECT pos, LPRECT clip,
                                             LPOLEINPLACEFRAMEINFO info) override {
    *frame = static_cast<IOleInPlaceFrame*>(this);
    // The caller receives the frame as a reference of its own and will release it.
    AddRef();
    *doc = nullptr;
    // The control fills the container's whole client area, and the clip rectangle is the same, so
    // nothing of it is cut off.
    GetClientRect(host_.container_, pos);
    *clip = *pos;
    info->fMDIApp = FALSE;
    // The frame is the top-level window around the container, not the container itself.
    info->hwndFrame = GetAncestor(host_.container_, GA_ROOT);
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return E_NOTIMPL; }
  // Grants the control whatever rectangle it asks for by passing it straight back as both position
  // and clip. Before Create has stored the object, and after Close, there is nothing to resize and
  // the call just succeeds.
  HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT rect) override {
    IOleInPlaceObject* in_place = nullptr;
    if (host_.object_ && SUCCEEDED(host_.object_->QueryInterface(
                             IID_IOleInPlaceObject, reinterpret_cast<void**>(&in_place)))) {
      in_place->SetObjectRects(rect, rect);
      in_place->Release();
    }
    return S_OK;
  }

  // IOleInPlaceUIWindow
  HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override {
    return S_OK;
  }

  // IOleInPlaceFrame
  HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
  // S_FALSE tells the control that the frame did not use the keystroke.
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

  // IDispatch: the control's events (DWebBrowserEvents2); only the new-window requests matter.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  // Answers a new-window request by putting another browser's object into ppDisp, so the page
  // opens there. Each early return leaves ppDisp as it was and reports success, which leaves the
  // request to the control's default handling.
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                   EXCEPINFO*, UINT*) override {
    // NewWindow2 (ppDisp, Cancel) and NewWindow3 (ppDisp, Cancel, flags, context, url); the
    // arguments come last to first, so ppDisp is the last one.
    if ((id != DISPID_NEWWINDOW2 && id != DISPID_NEWWINDOW3) || !params || params->cArgs < 2)
      return S_OK;
    // NewWindow2 has 2 arguments, so ppDisp is at index 1; NewWindow3 has 5, so it is at index 4.
    VARIANTARG& target = params->rgvarg[params->cArgs - 1];
    if (target.vt != (VT_BYREF | VT_DISPATCH) || !target.ppdispVal) return S_OK;
    // A browser that raises both events for one request (while handling one message) gets one
    // answer: the two browsers swap once per request.
    const LONG now = GetMessageTime();
    // If NewWindow3 is answered at message time 5000, a NewWindow2 at 5000 is skipped, while a
    // NewWindow3 at 5200 is a new request. The same event twice at one time also counts as two
    // requests, since only a differing id marks the second half of a pair.
    if (last_id_ != 0 && id != last_id_ && now == last_time_) return S_OK;
    if (!host_.on_new_window) return S_OK;
    // The pointer is stored below without an AddRef, so the reference on_new_window returns passes
    // to the control.
    IDispatch* other = host_.on_new_window();
    if (!other) return S_OK;
    // Whatever the reference held is released before the other browser's object goes in.
    if (*target.ppdispVal) (*target.ppdispVal)->Release();
    *target.ppdispVal = other;
    last_id_ = id;
    last_time_ = now;
    return S_OK;
  }

  // A navigation asked for by the program starts afresh.
  void Forget() { last_id_ = 0; }

 private:
  BrowserHost& host_;
  ULONG refs_ = 1;
  // 0 means that no request has been answered yet, and last_time_ then has no meaning.
  DISPID last_id_ = 0;  // the event of the last request answered, and its message's time
  LONG last_time_ = 0;
};

BrowserHost::BrowserHost(HWND container) : container_(container) {}

// Close makes the control drop the Site first; deleting it earlier would leave the control calling
// a dead object.
BrowserHost::~BrowserHost() {
  Close();
  delete site_;
}

// Returns false when the control cannot be made or has no IWebBrowser2. The Site outlives Close,
// so a later Create uses it again.
bool BrowserHost::Create() {
  if (!site_) site_ = new Site(*this);
  IOleObject* ole = nullptr;
  if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                              reinterpret_cast<void**>(&ole))))
    return false;
  object_ = ole;
  // Set before activation, because the control asks its site for the window and the frame while it
  // activates.
  ole->SetClientSite(static_cast<IOleClientSite*>(site_));
  OleSetContainedObject(ole, TRUE);
  RECT rect;
  GetClientRect(container_, &rect);
  ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(site_), 0, container_,
              &rect);
  if (FAILED(ole->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser_)))) {
    Close();
    return false;
  }
  IConnectionPointContainer* points = nullptr;
  if (SUCCEEDED(
          ole->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&points)))) {
    if (SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, &events_)) &&
        FAILED(events_->Advise(static_cast<IDispatch*>(site_), &cookie_))) {
      // Without a subscription the cookie is not valid, so events_ goes back to null and Close
      // skips Unadvise.
      events_->Release();
      events_ = nullptr;
    }
    points->Release();
  }
  // Events are optional: a browser without them still loads pages, but on_new_window is not asked.
  return true;
}

// Events are cut off first, so that none arrives during the teardown, and the control is closed
// before its site is taken away. Each pointer is set to null once released, which makes a second
// call, such as the destructor's, do nothing.
void BrowserHost::Close() {
  if (events_) {
    events_->Unadvise(cookie_);
    events_->Release();
    events_ = nullptr;
  }
  if (browser_) {
    browser_->Release();
    browser_ = nullptr;
  }
  if (object_) {
    IOleObject* ole = static_cast<IOleObject*>(object_);
    ole->Close(OLECLOSE_NOSAVE);
    ole->SetClientSite(nullptr);
    ole->Release();
    object_ = nullptr;
  }
}

void BrowserHost::SetVisible(bool visible) {
  ShowWindow(container_, visible ? SW_SHOW : SW_HIDE);
}

// True means that the control accepted the request, not that the page has loaded.
bool BrowserHost::Navigate(const std::string& url) {
  if (!browser_) return false;
  // A new-window request that follows within the same message time would otherwise pass for the
  // second event of the one answered before.
  if (site_) site_->Forget();
  const std::wstring wide = Utf8ToWide(url);
  BSTR target = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  VARIANT empty;
  VariantInit(&empty);
  const HRESULT hr = browser_->Navigate(target, &empty, &empty, &empty, &empty);
  SysFreeString(target);
  return SUCCEEDED(hr);
}

void BrowserHost::GoBack() {
  if (browser_) browser_->GoBack();
}

void BrowserHost::GoForward() {
  if (browser_) browser_->GoForward();
}

void BrowserHost::Reload() {
  if (browser_) browser_->Refresh();
}

// The caller owns the reference returned and must release it; null when there is no browser or the
// call fails.
IDispatch* BrowserHost::Application() {
  if (!browser_) return nullptr;
  IDispatch* app = nullptr;
  if (FAILED(browser_->get_Application(&app))) return nullptr;
  return app;
}

namespace {

// The window of the shown document, as the page script reaches it.
class HtmlScriptWindow : public ScriptWindow {
 public:
  explicit HtmlScriptWindow(IHTMLWindow2* window) : window_(window) {}

  bool ExecScript(const std::string& script) override {
    const std::wstring code = Utf8ToWide(script);
    BSTR code_b = SysAllocStringLen(code.data(), static_cast<UINT>(code.size()));
    BSTR language = SysAllocString(L"JavaScript");
    VARIANT result;
    VariantInit(&result);
    const HRESULT ran = window_->execScript(code_b, language, &result);
    VariantClear(&result);
    SysFreeString(language);
    SysFreeString(code_b);
    return SUCCEEDED(ran);
  }

  bool Eval(const std::string& script) override {
    // The script language's eval is a method of the window object, reached by its name.
    IDispatch* dispatch = nullptr;
    if (FAILED(window_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) ||
        !dispatch)
      return false;
    wchar_t eval_name[] = L"eval";
    LPOLESTR names[] = {eval_name};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (SUCCEEDED(hr)) {
      const std::wstring code = Utf8ToWide(script);
      VARIANTARG arg;
      VariantInit(&arg);
      arg.vt = VT_BSTR;
      arg.bstrVal = SysAllocStringLen(code.data(), static_cast<UINT>(code.size()));
      DISPPARAMS params{&arg, nullptr, 1, 0};
      VARIANT result;
      VariantInit(&result);
      EXCEPINFO error{};
      UINT bad_arg = 0;
      hr = dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result,
                            &error, &bad_arg);
      SysFreeString(error.bstrSource);
      SysFreeString(error.bstrDescription);
      SysFreeString(error.bstrHelpFile);
      VariantClear(&result);
      VariantClear(&arg);
    }
    dispatch->Release();
    return SUCCEEDED(hr);
  }

 private:
  IHTMLWindow2* window_;
};

}  // namespace

bool BrowserHost::RunScript(const std::string& script,
                            const std::function<void(std::string_view)>& log) {
  if (!browser_) return false;
  IDispatch* doc_dispatch = nullptr;
  if (FAILED(browser_->get_Document(&doc_dispatch)) || !doc_dispatch) return false;
  IHTMLDocument2* doc = nullptr;
  const HRESULT has_doc =
      doc_dispatch->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&doc));
  doc_dispatch->Release();
  if (FAILED(has_doc)) return false;
  IHTMLWindow2* window = nullptr;
  const HRESULT has_window = doc->get_parentWindow(&window);
  doc->Release();
  if (FAILED(has_window) || !window) return false;
  HtmlScriptWindow script_window(window);
  const bool ran = RunPageScriptIn(script_window, script, log);
  window->Release();
  return ran;
}

std::string WinPage::ClassName(int64_t hwnd) {
  wchar_t name[256];
  // The buffer takes 255 characters and the terminator; n leaves the terminator out and is 0 on
  // failure, which gives an empty name.
  const int n = GetClassNameW(reinterpret_cast<HWND>(static_cast<intptr_t>(hwnd)), name, 256);
  return n > 0 ? WideToUtf8(std::wstring_view(name, static_cast<size_t>(n))) : std::string();
}

int64_t WinPage::FirstChild(int64_t hwnd) {
  return reinterpret_cast<intptr_t>(
      GetWindow(reinterpret_cast<HWND>(static_cast<intptr_t>(hwnd)), GW_CHILD));
}

int64_t WinPage::NextSibling(int64_t hwnd) {
  return reinterpret_cast<intptr_t>(
      GetWindow(reinterpret_cast<HWND>(static_cast<intptr_t>(hwnd)), GW_HWNDNEXT));
}

void WinPage::RunPageScript(int64_t ie_server, const std::string& script) {
  // No rendering window: nothing on the page changes.
  HWND target = reinterpret_cast<HWND>(static_cast<intptr_t>(ie_server));
  if (!target) return;
  for (BrowserHost* b : browsers_)
    if (b && (b->hwnd() == target || IsChild(b->hwnd(), target))) {
      b->RunScript(script, log_);
      return;
    }
}

}  // namespace qelvo
