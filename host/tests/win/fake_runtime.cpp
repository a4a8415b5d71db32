// A stand-in for the web-view runtime's DLL, for tests of the real korvena.exe under Wine. It
// exports the runtime's environment-creation entry and makes environment, controller and web view
// objects that write every call korvena makes to calls.txt in the folder named by
// KORVENA_FAKE_RUNTIME_DIR, and the folder it was loaded from to runtime.txt. Once the page is
// loaded it plays the page's side from the tables the test puts in that folder: requests.txt (one
// URI a line) for the application origin, and posts.txt (source URI, a tab, the message; {KEY}
// stands for the invoke key that the shell's script received, {X*N} for N times "x") for the
// bridge. Two messages are no posts: {NEW-DOCUMENT} is the page loading a new document in its
// place, and {PROCESS-FAILED kind} is the runtime reporting that one of its processes failed (the
// kind as the runtime numbers it: 0 its browser process, 1 the page's renderer, 2 a renderer that
// hangs), after which the posts go on in the document that korvena loads next, by a reload or in a
// web view made anew (for any other kind, in the same document). Once every post is played it
// minimizes, restores, moves and activates the window, asks for a new window, resizes the window
// and closes it when every post is answered. The host's events for the page's callbacks are
// recorded and answer no post. Each document loaded and each process failure is recorded with the
// milliseconds since the runtime was loaded, for the tests of korvena's delays. Callbacks come
// later on korvena's own message loop, as the runtime's do.
//
// KORVENA_FAKE_RUNTIME_FAIL=step[:result[:times]] makes a step of the creation ("environment" or
// "controller") fail with a result code (E_FAIL for the environment, E_ABORT for the controller
// unless given, in hexadecimal), every time or the first `times` times.
// KORVENA_FAKE_RUNTIME_LACKS names interfaces, comma-separated, that it answers as an older
// runtime does: not at all ("Settings3", "Settings5", "Settings6", "Controller4").

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../../src/win/win_webview2.hpp"

using namespace korvena::win::wv2;

namespace {

std::filesystem::path g_folder;
HWND g_parent = nullptr;

std::wstring environment_value(const wchar_t* name) {
    wchar_t value[256] = {};
    GetEnvironmentVariableW(name, value, 256);
    return value;
}

// The result the creation of `step` ("environment" or "controller") ends with, as
// KORVENA_FAKE_RUNTIME_FAIL asks; each step counts its tries over the run.
HRESULT creation_result(const std::wstring& step, HRESULT failure) {
    static std::map<std::wstring, unsigned> tries;
    std::wstring asked = environment_value(L"KORVENA_FAKE_RUNTIME_FAIL");
    if (asked.substr(0, asked.find(L':')) != step) return S_OK;
    unsigned times = ~0u;
    if (std::size_t colon = asked.find(L':'); colon != std::wstring::npos) {
        failure = static_cast<HRESULT>(std::wcstoul(asked.c_str() + colon + 1, nullptr, 16));
        if (std::size_t second = asked.find(L':', colon + 1); second != std::wstring::npos)
            times = static_cast<unsigned>(std::wcstoul(asked.c_str() + second + 1, nullptr, 10));
    }
    return tries[step]++ < times ? failure : S_OK;
}

// Whether the test has this runtime lack the interface `name`.
bool lacks(const std::wstring& name) {
    std::wstring lacking = L"," + environment_value(L"KORVENA_FAKE_RUNTIME_LACKS") + L",";
    return lacking.find(L"," + name + L",") != std::wstring::npos;
}

// Milliseconds since the runtime was loaded, for the tests that time korvena's restarts.
std::string clock_text() {
    static const ULONGLONG loaded = GetTickCount64();
    return std::to_string(GetTickCount64() - loaded);
}

std::string narrow(std::wstring_view text) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr,
                                   nullptr);
    std::string out(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr,
                        nullptr);
    return out;
}

std::wstring widen(std::string_view text) {
    int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(size, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size);
    return out;
}

void record(const std::string& line) {
    std::ofstream log(g_folder / L"calls.txt", std::ios::app | std::ios::binary);
    log << line << "\n";
}

void write_file(const std::wstring& name, const std::string& bytes) {
    std::ofstream(g_folder / name, std::ios::binary) << bytes;
}

std::vector<std::string> read_lines(const std::wstring& name) {
    std::ifstream file(g_folder / name, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

LPWSTR co_text(const std::wstring& text) {
    auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    wcscpy(out, text.c_str());
    return out;
}

// Runs `step` later on the calling thread's message loop, as the runtime answers.
std::vector<std::function<void()>> g_later;
void CALLBACK run_later(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    auto steps = std::move(g_later);
    g_later.clear();
    for (auto& step : steps) step();
}
void later(std::function<void()> step) {
    if (g_later.empty()) SetTimer(nullptr, 0, 10, run_later);
    g_later.push_back(std::move(step));
}

template <class Interface>
class Object : public Interface {
public:
    explicit Object(std::string name = {}) : name_(std::move(name)) {}
    virtual ~Object() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, Interface::kIid)) {
            *object = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --count_;
        if (left == 0) {
            if (!name_.empty()) record(name_ + " released");
            delete this;
        }
        return left;
    }

private:
    std::string name_;
    ULONG count_ = 1;
};

class Response : public Object<ICoreWebView2WebResourceResponse> {
public:
    std::string body;
    int status = 0;
    std::wstring reason, headers;
};

class Request : public Object<ICoreWebView2WebResourceRequest> {
public:
    explicit Request(std::wstring uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        *uri = co_text(uri_);
        return S_OK;
    }

private:
    std::wstring uri_;
};

class ResourceArgs : public Object<ICoreWebView2WebResourceRequestedEventArgs> {
public:
    explicit ResourceArgs(std::wstring uri) : request_(new Request(std::move(uri))) {}
    ~ResourceArgs() override {
        request_->Release();
        if (response) response->Release();
    }
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
        request_->AddRef();
        *request = request_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* given) override {
        given->AddRef();
        if (response) response->Release();
        response = static_cast<Response*>(given);
        return S_OK;
    }
    Response* response = nullptr;

private:
    Request* request_;
};

class MessageArgs : public Object<ICoreWebView2WebMessageReceivedEventArgs> {
public:
    MessageArgs(std::wstring source, std::wstring message)
        : source_(std::move(source)), message_(std::move(message)) {}
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override {
        *uri = co_text(source_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* message) override {
        *message = co_text(message_);
        return S_OK;
    }

private:
    std::wstring source_, message_;
};

class NewWindowArgs : public Object<ICoreWebView2NewWindowRequestedEventArgs> {
public:
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
        record("new-window put_Handled " + std::to_string(handled));
        return S_OK;
    }
};

// Every version of the settings korvena knows, less those the test has the runtime lack.
class Settings : public Object<ICoreWebView2Settings6> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        for (auto [name, version] : {std::pair{L"Settings3", ICoreWebView2Settings3::kIid},
                                     std::pair{L"Settings5", ICoreWebView2Settings5::kIid},
                                     std::pair{L"Settings6", ICoreWebView2Settings6::kIid}})
            if (IsEqualIID(iid, version)) {
                if (lacks(name)) {
                    *object = nullptr;
                    return E_NOINTERFACE;
                }
                *object = static_cast<ICoreWebView2Settings6*>(this);
                AddRef();
                return S_OK;
            }
        if (IsEqualIID(iid, ICoreWebView2Settings::kIid)) {
            *object = static_cast<ICoreWebView2Settings*>(this);
            AddRef();
            return S_OK;
        }
        return Object::QueryInterface(iid, object);
    }
    HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL on) override {
        return put("IsScriptEnabled", on);
    }
    HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL on) override {
        return put("IsWebMessageEnabled", on);
    }
    HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL on) override {
        return put("IsStatusBarEnabled", on);
    }
    HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL on) override {
        return put("AreDevToolsEnabled", on);
    }
    HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL on) override {
        return put("AreDefaultContextMenusEnabled", on);
    }
    HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL on) override {
        return put("IsZoomControlEnabled", on);
    }
    HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL on) override {
        return put("AreBrowserAcceleratorKeysEnabled", on);
    }
    HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL on) override {
        return put("IsPinchZoomEnabled", on);
    }
    HRESULT STDMETHODCALLTYPE put_IsSwipeNavigationEnabled(BOOL on) override {
        return put("IsSwipeNavigationEnabled", on);
    }

private:
    HRESULT put(const char* name, BOOL on) {
        record(std::string("settings ") + name + " " + std::to_string(on));
        return S_OK;
    }
};

class ProcessFailedArgs : public Object<ICoreWebView2ProcessFailedEventArgs> {
public:
    explicit ProcessFailedArgs(int kind) : kind_(kind) {}
    HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(int* kind) override {
        *kind = kind_;
        return S_OK;
    }

private:
    int kind_;
};

class Environment;

// What the page plays over the run: its posts go on from one document to the next when a
// process failure makes korvena load the page again.
struct Page {
    bool requested = false;  // the origin's requests are made by the first document only
    std::vector<std::string> posts;
    size_t next_post = 0;
    size_t replies = 0;
    size_t replies_due = 0;
    bool played = false;
    bool closing = false;
} g_page;

// A window of another program that takes the activation from korvena's.
HWND other_window() {
    static HWND window = [] {
        WNDCLASSW type{};
        type.lpfnWndProc = DefWindowProcW;
        type.hInstance = GetModuleHandleW(nullptr);
        type.lpszClassName = L"korvena-fake-other";
        RegisterClassW(&type);
        return CreateWindowExW(0, type.lpszClassName, L"other", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                               nullptr, nullptr, type.hInstance, nullptr);
    }();
    return window;
}

void close_window() {
    if (g_page.closing) return;
    g_page.closing = true;
    later([] { PostMessageW(g_parent, WM_CLOSE, 0, 0); });
}

class WebView : public Object<ICoreWebView2> {
public:
    explicit WebView(Environment* environment) : Object("webview") { environment_ = environment; }
    ~WebView() override;

    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
        *settings = new Settings();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override {
        *uri = co_text(source_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
        record("navigate " + narrow(uri));
        source_ = uri;
        open_page();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reload() override {
        record("reload");
        open_page();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script,
        ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* done) override {
        std::string text = narrow(script);
        size_t number = scripts_++;
        write_file(L"script-" + std::to_wstring(number) + L".js", text);
        record("script " + std::to_string(number));
        // The shell's script is called with the key and the channel: `)("<key>", (`.
        for (size_t at = text.find(")(\""); at != std::string::npos; at = text.find(")(\"", at + 1))
            if (text.compare(at + 23, 4, "\", (") == 0) key_ = text.substr(at + 3, 20);
        done->AddRef();
        later([done, number] {
            done->Invoke(S_OK, (L"script-" + std::to_wstring(number)).c_str());
            done->Release();
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR message) override {
        std::string text = narrow(message);
        if (text.starts_with("event ")) {
            record(text);
            return S_OK;
        }
        record("reply " + text);
        if (++g_page.replies == g_page.replies_due && g_page.played) close_window();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* h,
                                                 EventRegistrationToken* token) override {
        return keep("ContentLoading", content_loading_, h, token);
    }
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* h,
                                                EventRegistrationToken* token) override {
        return keep("ProcessFailed", process_failed_, h, token);
    }
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* h,
                                                     EventRegistrationToken* token) override {
        return keep("WebMessageReceived", messages_, h, token);
    }
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* h,
                                                     EventRegistrationToken* token) override {
        return keep("NewWindowRequested", new_windows_, h, token);
    }
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(
        ICoreWebView2WebResourceRequestedEventHandler* h, EventRegistrationToken* token) override {
        return keep("WebResourceRequested", resources_, h, token);
    }
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, int context) override {
        record("filter " + narrow(uri) + " " + std::to_string(context));
        return S_OK;
    }

    void release_handlers() {
        for (auto* list :
             {&messages_, &new_windows_, &resources_, &content_loading_, &process_failed_}) {
            for (IUnknown* handler : *list) handler->Release();
            list->clear();
        }
    }

private:
    template <class Handler>
    HRESULT keep(const char* name, std::vector<IUnknown*>& list, Handler* handler,
                 EventRegistrationToken* token) {
        record(std::string("handler ") + name);
        handler->AddRef();
        list.push_back(handler);
        token->value = static_cast<__int64>(list.size());
        return S_OK;
    }

    // The document loads later, as the runtime's do.
    void open_page() {
        AddRef();
        later([this] {
            load_document();
            play_page();
            Release();
        });
    }

    // The runtime's word that a new document replaces the page; nothing of it is read.
    void load_document() {
        record("document " + clock_text());
        for (IUnknown* handler : content_loading_)
            static_cast<ICoreWebView2ContentLoadingEventHandler*>(handler)->Invoke(this, nullptr);
    }

    void request_resources() {
        int number = 0;
        for (const std::string& uri : read_lines(L"requests.txt")) {
            auto* args = new ResourceArgs(widen(uri));
            for (IUnknown* handler : resources_)
                static_cast<ICoreWebView2WebResourceRequestedEventHandler*>(handler)->Invoke(this,
                                                                                             args);
            if (Response* response = args->response) {
                std::wstring headers = response->headers;
                for (size_t at; (at = headers.find(L"\r\n")) != std::wstring::npos;)
                    headers.replace(at, 2, L" | ");
                record("response " + uri + " " + std::to_string(response->status) + " " +
                       narrow(response->reason) + " | " + narrow(headers));
                write_file(L"response-" + std::to_wstring(number) + L".bin", response->body);
            } else {
                record("response " + uri + " none");
            }
            ++number;
            args->Release();
        }
    }

    // Reports a failure of one of the runtime's processes, later, as the runtime does.
    void fail_process(int kind) {
        record("process failed " + std::to_string(kind) + " " + clock_text());
        AddRef();
        later([this, kind] {
            auto* args = new ProcessFailedArgs(kind);
            for (IUnknown* handler : std::vector<IUnknown*>(process_failed_))
                static_cast<ICoreWebView2ProcessFailedEventHandler*>(handler)->Invoke(this, args);
            args->Release();
            Release();
        });
    }

    // What a page does once it is loaded, from the test's tables, as far as the next process
    // failure.
    void play_page() {
        if (!g_page.requested) {
            g_page.requested = true;
            request_resources();
            g_page.posts = read_lines(L"posts.txt");
            // Every numbered post is answered once: with its reply, or its number alone when
            // the host drops it. Some answers come later, from the host's worker threads. A
            // number is at most 16 characters, as the shell's script makes them.
            for (const std::string& line : g_page.posts) {
                std::string message = line.substr(line.find('\t') + 1);
                if (!message.starts_with("{") &&
                    message.substr(0, 17).find(' ') != std::string::npos)
                    ++g_page.replies_due;
            }
        }
        while (g_page.next_post < g_page.posts.size()) {
            const std::string& line = g_page.posts[g_page.next_post++];
            size_t tab = line.find('\t');
            std::string message = line.substr(tab + 1);
            if (size_t at = message.find("{KEY}"); at != std::string::npos)
                message.replace(at, 5, key_);
            if (size_t at = message.find("{X*"); at != std::string::npos) {
                size_t end = message.find('}', at);
                message.replace(at, end + 1 - at,
                                std::string(std::stoul(message.substr(at + 3, end - at - 3)), 'x'));
            }
            source_ = widen(line.substr(0, tab));
            if (message == "{NEW-DOCUMENT}") {
                record("new document " + line.substr(0, tab));
                load_document();
                continue;
            }
            if (message.starts_with("{PROCESS-FAILED ")) {
                int kind = std::atoi(message.c_str() + 16);
                fail_process(kind);
                // The page's own processes are gone: the posts go on in its next document.
                // Other processes leave the page running.
                if (kind <= 2) return;
                continue;
            }
            record("post " + line);
            auto* args = new MessageArgs(source_, widen(message));
            for (IUnknown* handler : messages_)
                static_cast<ICoreWebView2WebMessageReceivedEventHandler*>(handler)->Invoke(this,
                                                                                           args);
            args->Release();
        }
        use_window();
        auto* args = new NewWindowArgs();
        for (IUnknown* handler : new_windows_)
            static_cast<ICoreWebView2NewWindowRequestedEventHandler*>(handler)->Invoke(this, args);
        args->Release();

        // A bigger window: the web view must follow it.
        RECT frame;
        GetWindowRect(g_parent, &frame);
        SetWindowPos(g_parent, nullptr, 0, 0, frame.right - frame.left + 100,
                     frame.bottom - frame.top + 50, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT client;
        GetClientRect(g_parent, &client);
        record("resized client " + std::to_string(client.right) + "x" +
               std::to_string(client.bottom));
        g_page.played = true;
        if (g_page.replies >= g_page.replies_due) close_window();
        // Answers that never come must not keep the window open for ever.
        SetTimer(nullptr, 0, 20000, [](HWND, UINT, UINT_PTR timer, DWORD) {
            KillTimer(nullptr, timer);
            record("closing without every answer");
            PostMessageW(g_parent, WM_CLOSE, 0, 0);
        });
    }

    // What a user does with the window, each step between two lines: what korvena tells the
    // web view meanwhile comes between them.
    void use_window() {
        auto step = [](const char* doing, const char* done, const std::function<void()>& act) {
            record(doing);
            act();
            record(done);
        };
        step("minimizing", "minimized", [] { ShowWindow(g_parent, SW_MINIMIZE); });
        step("restoring", "restored", [] { ShowWindow(g_parent, SW_RESTORE); });
        step("moving", "moved", [] {
            RECT frame;
            GetWindowRect(g_parent, &frame);
            SetWindowPos(g_parent, nullptr, frame.left + 20, frame.top + 10, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        });
        step("deactivating", "deactivated", [] {
            ShowWindow(other_window(), SW_SHOW);
            SetForegroundWindow(other_window());
        });
        step("activating", "activated", [] { SetForegroundWindow(g_parent); });
        record(std::string("focus ") + (GetFocus() == g_parent ? "window" : "elsewhere"));
    }

    Environment* environment_;
    std::wstring source_;
    std::string key_;
    size_t scripts_ = 0;
    std::vector<IUnknown*> messages_, new_windows_, resources_, content_loading_, process_failed_;
};

class Controller : public Object<ICoreWebView2Controller4> {
public:
    explicit Controller(Environment* environment)
        : Object("controller"), view_(new WebView(environment)) {}
    ~Controller() override { view_->Release(); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (IsEqualIID(iid, ICoreWebView2Controller4::kIid) && lacks(L"Controller4")) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        if (!IsEqualIID(iid, ICoreWebView2Controller::kIid))
            return Object::QueryInterface(iid, object);
        *object = static_cast<ICoreWebView2Controller*>(this);
        AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL allow) override {
        record("controller put_AllowExternalDrop " + std::to_string(allow));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
        record("controller put_IsVisible " + std::to_string(visible));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override {
        *bounds = bounds_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
        record("controller put_Bounds " + std::to_string(bounds.left) + " " +
               std::to_string(bounds.top) + " " + std::to_string(bounds.right) + "x" +
               std::to_string(bounds.bottom));
        bounds_ = bounds;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveFocus(int reason) override {
        record("controller MoveFocus " + std::to_string(reason));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
        record("controller NotifyParentWindowPositionChanged");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close() override {
        record("controller Close");
        view_->release_handlers();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) override {
        view_->AddRef();
        *view = view_;
        return S_OK;
    }

private:
    WebView* view_;
    RECT bounds_{};
};

class Environment : public Object<ICoreWebView2Environment> {
public:
    Environment() : Object("environment") {}
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) override {
        RECT client;
        GetClientRect(parent, &client);
        char title[64] = {};
        GetWindowTextA(parent, title, sizeof title);
        record("environment CreateCoreWebView2Controller parent \"" + std::string(title) +
               "\" client " + std::to_string(client.right) + "x" + std::to_string(client.bottom) +
               " visible " + std::to_string(IsWindowVisible(parent) != 0));
        g_parent = parent;
        done->AddRef();
        AddRef();  // the controller's web view keeps its environment
        later([this, done] {
            if (HRESULT failure = creation_result(L"controller", E_ABORT); FAILED(failure)) {
                done->Invoke(failure, nullptr);
                done->Release();
                Release();
                return;
            }
            auto* controller = new Controller(this);
            done->Invoke(S_OK, controller);
            controller->Release();
            done->Release();
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                              ICoreWebView2WebResourceResponse** response) override {
        auto* made = new Response();
        made->status = status;
        made->reason = reason;
        made->headers = headers;
        char buffer[4096];
        for (ULONG got = 0; SUCCEEDED(content->Read(buffer, sizeof buffer, &got)) && got > 0;)
            made->body.append(buffer, got);
        *response = made;
        return S_OK;
    }
};

WebView::~WebView() { environment_->Release(); }

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(
        bool unpublished_flag, int runtime_kind, PCWSTR user_data_folder, IUnknown* options,
        ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
    wchar_t folder[MAX_PATH] = {};
    GetEnvironmentVariableW(L"KORVENA_FAKE_RUNTIME_DIR", folder, MAX_PATH);
    g_folder = folder;
    record("create flag " + std::to_string(unpublished_flag) + " kind " +
           std::to_string(runtime_kind) + " profile " +
           (user_data_folder ? narrow(user_data_folder) : std::string("null")) + " options " +
           (options ? "given" : "null"));
    // Where this runtime was found, for the tests of finding it.
    HMODULE self = nullptr;
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&CreateWebViewEnvironmentWithOptionsInternal), &self);
    wchar_t dll[MAX_PATH] = {};
    GetModuleFileNameW(self, dll, MAX_PATH);
    write_file(L"runtime.txt", narrow(dll) + "\n");
    done->AddRef();
    later([done] {
        if (HRESULT failure = creation_result(L"environment", E_FAIL); FAILED(failure)) {
            done->Invoke(failure, nullptr);
            done->Release();
            return;
        }
        auto* environment = new Environment();
        done->Invoke(S_OK, environment);
        environment->Release();
        done->Release();
    });
    return S_OK;
}
