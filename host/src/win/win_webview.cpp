#include "win_webview.hpp"

#include <commctrl.h>

#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "asset_handler.hpp"
#include "fatal.hpp"
#include "restart_backoff.hpp"
#include "win_bridge.hpp"
#include "win_com.hpp"
#include "win_dialogs.hpp"
#include "win_runtime.hpp"
#include "win_scheme.hpp"
#include "win_webview2.hpp"
#include "winos_text.hpp"

namespace korvena::win {
namespace {

using namespace wv2;

constexpr UINT_PTR kSubclassId = 1;
// The window's timer for the step that waits: a restart after its delay, or giving up. Steps
// run from the window's message loop, never inside one of the runtime's callbacks.
constexpr UINT_PTR kStepTimer = 1;

// The runtime's failures are COM result codes: the system's text for one where it has one.
std::string hresult_text(HRESULT result) {
    char code[32];
    std::snprintf(code, sizeof code, "HRESULT 0x%08lX", static_cast<unsigned long>(result));
    std::optional<std::string> text = system_text(static_cast<DWORD>(result));
    if (!text && HRESULT_FACILITY(result) == FACILITY_WIN32)
        text = system_text(static_cast<DWORD>(HRESULT_CODE(result)));
    return text ? *text + " (" + code + ")" : code;
}

// Whether making the web view again can help. Another program's web view holding the same
// profile with other options keeps it for as long as it runs, and the runtime's own reference
// says not to try again then; an abort means the window went while the web view was made.
bool worth_trying_again(HRESULT result) {
    return result != HRESULT_FROM_WIN32(ERROR_INVALID_STATE) && result != E_ABORT;
}

class Webview : public WindowWebview, public std::enable_shared_from_this<Webview> {
public:
    Webview(HWND window, const WindowConfig& config, WebviewParts parts,
            std::function<void(Error)> failed)
        : window_(window), config_(config), parts_(std::move(parts)), failed_(std::move(failed)) {}

    void start() { attempt(); }

    RECT bounds() const override {
        RECT bounds{};
        if (controller_ && FAILED(controller_->get_Bounds(&bounds))) bounds = {};
        return bounds;
    }

    void deliver_event(const EventDelivery& delivery) override {
        post_to(std::string(kAppOrigin), event_post(delivery));
    }

    // What the web view follows of its window: its size, whether it can be seen, where it is,
    // and the keyboard focus, which goes on into the page so that the page's keys work as soon
    // as the window is active again (the system gives the focus to the window itself).
    void window_message(UINT message, WPARAM wparam) {
        switch (message) {
            case WM_SIZE:
                if (wparam != SIZE_MINIMIZED) fit_to_window();
                show(config_.visible && wparam != SIZE_MINIMIZED);
                break;
            case WM_MOVE:
                if (controller_) controller_->NotifyParentWindowPositionChanged();
                break;
            case WM_SETFOCUS:
                if (controller_) controller_->MoveFocus(kMoveFocusProgrammatic);
                break;
            case WM_TIMER:
                if (wparam == kStepTimer) run_step();
                break;
            case WM_DESTROY:
                KillTimer(window_, kStepTimer);
                step_ = nullptr;
                close();
                break;
        }
    }

private:
    // The controller goes first, then the environment it was made in.
    void close() {
        view_.Reset();
        if (controller_) controller_->Close();
        controller_.Reset();
        environment_.Reset();
    }

    void fit_to_window() {
        if (!controller_) return;
        RECT client;
        GetClientRect(window_, &client);
        controller_->put_Bounds(client);
    }

    // A minimized window's web view is hidden, so that it does not go on rendering.
    void show(bool visible) {
        if (!controller_ || visible == shown_) return;
        shown_ = visible;
        controller_->put_IsVisible(visible);
    }

    // Runs `step` from the window's timer after `delay`.
    void later(RestartBackoff::Delay delay, std::function<void()> step) {
        step_ = std::move(step);
        SetTimer(window_, kStepTimer,
                 static_cast<UINT>(std::max<long long>(delay.count(), USER_TIMER_MINIMUM)),
                 nullptr);
    }

    void run_step() {
        KillTimer(window_, kStepTimer);
        auto step = std::move(step_);
        step_ = nullptr;
        if (step) step();
    }

    // After `failed`, runs `next` (what `doing` names) once the back-off's delay has passed,
    // or gives up when the failures repeat or when trying again cannot help.
    void recover(const std::string& failed, const char* doing, std::function<void()> next,
                 bool worth_it = true) {
        RestartBackoff::Restart restart = backoff_.failed(RestartBackoff::Clock::now());
        if (!worth_it || restart.repeated) {
            std::string why = failed;
            if (restart.failures_in_a_row > 1)
                why += ", " + std::to_string(restart.failures_in_a_row) + " times in a row";
            return later({}, [this, why] { give_up(why); });
        }
        write_line(restart_line(failed, doing, restart));
        later(restart.delay, std::move(next));
    }

    // The web view could not be made; the next try makes all of it anew.
    void creation_failed(const std::string& failed, HRESULT result) {
        close();
        recover(
            failed + ": " + hresult_text(result), "trying again", [this] { attempt(); },
            worth_trying_again(result));
    }

    void give_up(const std::string& why) {
        close();
        show_error_dialog(window_, why);
        end(Error{why});
    }

    // A failure of a web view made, which is not tried again: the web view is closed at once,
    // the dialog follows from the message loop.
    void fail(std::string why) {
        close();
        later({}, [this, why = std::move(why)] { give_up(why); });
    }

    void end(Error why) {
        close();
        if (failed_) failed_(std::move(why));
        failed_ = nullptr;
    }

    // One try at the whole web view: the runtime, looked for anew (an update may have replaced
    // the one of the last try), its environment, then the controller in this window.
    void attempt() {
        auto runtime = find_webview_runtime();
        if (!runtime) {
            show_missing_runtime_dialog(window_);
            return end(Error{"the WebView2 Runtime was not found"});
        }
        auto create = load_webview_runtime(*runtime);
        if (!create) return recover(create.error().message, "trying again", [this] { attempt(); });
        auto profile = user_data_folder(parts_.context.identity.identifier);
        if (!profile) return fail(profile.error().message);
        auto done = handler_for<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
            weak_from_this(), &Webview::environment_made);
        HRESULT result = create.value()(true, runtime->kind, profile->c_str(), nullptr, done.Get());
        if (FAILED(result))
            creation_failed("the web view's environment could not be created", result);
    }

    void environment_made(HRESULT result, ICoreWebView2Environment* environment) {
        if (FAILED(result) || !environment)
            return creation_failed("the web view's environment could not be created", result);
        environment_ = environment;
        auto done = handler_for<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
            weak_from_this(), &Webview::controller_made);
        result = environment_->CreateCoreWebView2Controller(window_, done.Get());
        if (FAILED(result)) creation_failed("the web view could not be created", result);
    }

    void controller_made(HRESULT result, ICoreWebView2Controller* controller) {
        if (FAILED(result) || !controller)
            return creation_failed("the web view could not be created", result);
        controller_ = controller;
        if (FAILED(controller_->get_CoreWebView2(&view_)) || !view_)
            return creation_failed("the web view could not be created", E_NOINTERFACE);
        std::vector<std::string> kept;
        if (auto set = apply_settings(kept); !set) return fail(set.error().message);
        fit_to_window();
        shown_ = config_.visible && !IsIconic(window_);
        controller_->put_IsVisible(shown_);
        if (config_.drag_drop_enabled && !keep_drops()) kept.push_back("pages opened by a drop");
        if (!kept.empty() && !told_of_kept_defaults_) {
            std::string line = "this WebView2 Runtime is too old to turn off:";
            for (std::size_t i = 0; i < kept.size(); ++i) line += (i ? ", " : " ") + kept[i];
            write_line(line);
            told_of_kept_defaults_ = true;
        }
        if (auto connected = connect(); !connected) return fail(connected.error().message);
        add_scripts();
        if (config_.focus && GetForegroundWindow() == window_)
            controller_->MoveFocus(kMoveFocusProgrammatic);
    }

    // A window of a drawing program, not a browser: no key and no menu item of the runtime's
    // own goes back or forward, reloads, prints, finds, saves or shares the page, no status
    // bar shows link addresses, and a pinch or a swipe neither zooms nor leaves the page. The
    // default context menu goes as a whole: the page has no text field, so all it would offer
    // are the browser's items, and a list of items to take out would miss those that a newer
    // runtime adds. Settings that a runtime is too old for are named in `kept`.
    Result<Unit> apply_settings(std::vector<std::string>& kept) {
        ComPtr<ICoreWebView2Settings> settings;
        HRESULT result = view_->get_Settings(&settings);
        if (SUCCEEDED(result)) result = settings->put_AreDevToolsEnabled(config_.devtools);
        if (SUCCEEDED(result))
            result = settings->put_IsZoomControlEnabled(config_.zoom_hotkeys_enabled);
        if (SUCCEEDED(result)) result = settings->put_IsScriptEnabled(!config_.javascript_disabled);
        if (SUCCEEDED(result)) result = settings->put_IsWebMessageEnabled(TRUE);
        if (SUCCEEDED(result)) result = settings->put_IsStatusBarEnabled(FALSE);
        if (SUCCEEDED(result)) result = settings->put_AreDefaultContextMenusEnabled(FALSE);
        if (FAILED(result))
            return Error{"the web view's settings could not be made: " + hresult_text(result)};
        if (!turn_off<ICoreWebView2Settings3>(
                settings.Get(), &ICoreWebView2Settings3::put_AreBrowserAcceleratorKeysEnabled))
            kept.push_back("browser accelerator keys");
        if (!turn_off<ICoreWebView2Settings5>(settings.Get(),
                                              &ICoreWebView2Settings5::put_IsPinchZoomEnabled))
            kept.push_back("pinch zoom");
        if (!turn_off<ICoreWebView2Settings6>(
                settings.Get(), &ICoreWebView2Settings6::put_IsSwipeNavigationEnabled))
            kept.push_back("swipe navigation");
        return Unit{};
    }

    // Turns a setting of a later version off, if the runtime has that version.
    template <class Version>
    static bool turn_off(IUnknown* object, HRESULT (STDMETHODCALLTYPE Version::*put)(BOOL)) {
        ComPtr<Version> later;
        return SUCCEEDED(object->QueryInterface(Version::kIid,
                                                reinterpret_cast<void**>(later.GetAddressOf()))) &&
               SUCCEEDED((later.Get()->*put)(FALSE));
    }

    // Files, links and text dragged onto the window are the shell's: left to the web view, a
    // dropped file would be loaded in place of the page, and the drawing lost with it.
    bool keep_drops() {
        return turn_off<ICoreWebView2Controller4>(controller_.Get(),
                                                  &ICoreWebView2Controller4::put_AllowExternalDrop);
    }

    Result<Unit> connect() {
        HRESULT result = route_app_origin(view_.Get());
        if (SUCCEEDED(result))
            result = listen(&ICoreWebView2::add_WebResourceRequested, &Webview::answer_request);
        if (SUCCEEDED(result))
            result = listen(&ICoreWebView2::add_WebMessageReceived, &Webview::receive_post);
        if (SUCCEEDED(result))
            result = listen(&ICoreWebView2::add_NewWindowRequested, &Webview::drop_new_window);
        if (SUCCEEDED(result))
            result = listen(&ICoreWebView2::add_ContentLoading, &Webview::page_loading);
        if (SUCCEEDED(result))
            result = listen(&ICoreWebView2::add_ProcessFailed, &Webview::process_failed);
        if (FAILED(result))
            return Error{"the web view's handlers could not be added: " + hresult_text(result)};
        return Unit{};
    }

    // Has `run` answer one of the web view's events for as long as this web view lives.
    template <class Handler, class Args>
    HRESULT listen(HRESULT (STDMETHODCALLTYPE ICoreWebView2::*add)(Handler*,
                                                                   EventRegistrationToken*),
                   HRESULT (Webview::*run)(ICoreWebView2*, Args*)) {
        EventRegistrationToken token;
        return (view_.Get()->*add)(handler_for<Handler>(weak_from_this(), run).Get(), &token);
    }

    // Requests for new windows are dropped: no second window opens and a script gets none.
    HRESULT drop_new_window(ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
        return args->put_Handled(TRUE);
    }

    // Raised once a navigation has its new document, before any of that document's scripts run;
    // not for a move within the same document, whose callbacks stay.
    HRESULT page_loading(ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) {
        if (parts_.page_replaced) parts_.page_replaced();
        return S_OK;
    }

    // As the runtime's reference asks for each kind: a page whose renderer went or hangs is
    // loaded again; when the browser process went, every web view of its environment is dead,
    // so the controller is closed and all of it made anew in the same window. The runtime starts
    // its other processes again itself, and a frame's renderer takes only the frame with it. One
    // restart at a time: failures reported while one waits are part of the same.
    HRESULT process_failed(ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
        int kind = -1;
        if (FAILED(args->get_ProcessFailedKind(&kind))) kind = -1;
        auto reload = [this] {
            if (view_) view_->Reload();
        };
        switch (kind) {
            case kBrowserProcessExited:
                if (!step_)
                    recover("the web view's browser process exited", "starting the web view again",
                            [this] {
                                close();
                                attempt();
                            });
                break;
            case kRenderProcessExited:
                if (!step_) recover("the page's renderer exited", "reloading the page", reload);
                break;
            case kRenderProcessUnresponsive:
                if (!step_)
                    recover("the page's renderer stopped answering", "reloading the page", reload);
                break;
            case kFrameRenderProcessExited:
                write_line("a frame's renderer exited; the page goes on without the frame");
                break;
            default:
                write_line(helper_process(kind) +
                           " of the web view exited; the runtime starts it again");
                break;
        }
        return S_OK;
    }

    // The runtime's processes that korvena leaves to it, by the runtime's numbers.
    static std::string helper_process(int kind) {
        constexpr const char* kHelpers[] = {"a utility process", "a sandbox helper process",
                                            "the GPU process",   "a plug-in process",
                                            "a plug-in broker",  "a process"};
        if (kind >= 4 && kind < 4 + int(std::size(kHelpers))) return kHelpers[kind - 4];
        return "a process of kind " + std::to_string(kind);
    }

    void post_to(const std::string& origin, const std::string& text) {
        if (view_) post_to_origin(view_.Get(), origin, text);
    }

    // The page is loaded once every global script is in place, so that its first document
    // already runs them before its own.
    void add_scripts() {
        const auto& scripts = parts_.context.global_scripts;
        scripts_left_ = scripts.size();
        if (scripts_left_ == 0) return navigate();
        for (const GlobalScript& script : scripts) {
            auto added =
                handler_for<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
                    weak_from_this(), &Webview::script_added);
            HRESULT result = view_->AddScriptToExecuteOnDocumentCreated(
                document_script(script, parts_.key).c_str(), added.Get());
            if (FAILED(result))
                return fail("the page scripts could not be added: " + hresult_text(result));
        }
    }

    void script_added(HRESULT result, LPCWSTR) {
        if (!view_) return;
        if (FAILED(result))
            return fail("the page scripts could not be added: " + hresult_text(result));
        if (--scripts_left_ == 0) navigate();
    }

    void navigate() {
        std::wstring page = widen(window_page_url(kAppOrigin, config_.url));
        if (HRESULT result = view_->Navigate(page.c_str()); FAILED(result))
            fail("the page could not be loaded: " + hresult_text(result));
    }

    HRESULT answer_request(ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
        return answer_app_request(environment_.Get(), *parts_.context.assets, args);
    }

    // Replies go back only while this web view lives.
    HRESULT receive_post(ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
        std::weak_ptr<Webview> self = weak_from_this();
        win::receive_post(args, parts_.bridge, config_.label,
                          [self](const std::string& origin, const std::string& text) {
                              if (auto view = self.lock()) view->post_to(origin, text);
                          });
        return S_OK;
    }

    HWND window_;
    const WindowConfig& config_;
    WebviewParts parts_;
    std::function<void(Error)> failed_;
    ComPtr<ICoreWebView2Environment> environment_;
    ComPtr<ICoreWebView2Controller> controller_;
    ComPtr<ICoreWebView2> view_;
    size_t scripts_left_ = 0;
    // What the web view was last told of whether it can be seen.
    bool shown_ = false;
    bool told_of_kept_defaults_ = false;
    RestartBackoff backoff_;
    std::function<void()> step_;
};

// The web view follows its window and goes when the window goes.
LRESULT CALLBACK window_subclass(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                 DWORD_PTR data) {
    auto* view = reinterpret_cast<std::shared_ptr<Webview>*>(data);
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(window, window_subclass, kSubclassId);
        delete view;
        return DefSubclassProc(window, message, wparam, lparam);
    }
    // The system's own handling first: activating a window gives it the focus, which the web
    // view then takes over.
    LRESULT result = DefSubclassProc(window, message, wparam, lparam);
    (*view)->window_message(message, wparam);
    return result;
}

}  // namespace

Result<std::shared_ptr<WindowWebview>> create_webview(HWND window, const WindowConfig& config,
                                                      WebviewParts parts,
                                                      std::function<void(Error)> failed) {
    // The runtime's objects live in this thread's single-threaded apartment.
    if (HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); FAILED(result))
        return Error{hresult_text(result)};
    auto view = std::make_shared<Webview>(window, config, std::move(parts), std::move(failed));
    auto* held = new std::shared_ptr<Webview>(view);
    if (!SetWindowSubclass(window, window_subclass, kSubclassId,
                           reinterpret_cast<DWORD_PTR>(held))) {
        delete held;
        return Error{"the window could not hold its web view"};
    }
    view->start();
    return std::shared_ptr<WindowWebview>(view);
}

}  // namespace korvena::win
