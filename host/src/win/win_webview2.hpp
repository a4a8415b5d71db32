#pragma once
// The web-view runtime's COM interfaces, as far as korvena calls them: each interface's IID and
// its methods in the runtime's own vtable order, up to the last slot korvena uses. Slots that
// korvena never calls keep their place under their own name, answering E_NOTIMPL, so that an
// object implementing an interface (the tests' stand-in runtime) gets the same layout. A slot
// out of place calls the wrong method on a real runtime: keep the order exactly as published.

#include <objidl.h>
#include <unknwn.h>
#include <windows.h>

namespace korvena::win::wv2 {

// A method korvena never calls, kept for the place it takes in the vtable.
#define KORVENA_WV2_SLOT(name) \
    virtual HRESULT STDMETHODCALLTYPE name() { return E_NOTIMPL; }

struct EventRegistrationToken {
    __int64 value;
};

// COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL
inline constexpr int kWebResourceContextAll = 0;
// COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC
inline constexpr int kMoveFocusProgrammatic = 0;
// COREWEBVIEW2_PROCESS_FAILED_KIND: the runtime's browser process, the page's renderer (gone or
// hung), a frame's renderer, then the runtime's helpers (utility, sandbox helper, GPU, two
// plug-in processes, any other).
inline constexpr int kBrowserProcessExited = 0;
inline constexpr int kRenderProcessExited = 1;
inline constexpr int kRenderProcessUnresponsive = 2;
inline constexpr int kFrameRenderProcessExited = 3;

struct ICoreWebView2Environment;
struct ICoreWebView2Controller;
struct ICoreWebView2;
struct ICoreWebView2WebResourceResponse;
struct ICoreWebView2WebResourceRequestedEventArgs;
struct ICoreWebView2WebMessageReceivedEventArgs;
struct ICoreWebView2NewWindowRequestedEventArgs;
// Handed to the content-loading handler; korvena reads nothing from it.
struct ICoreWebView2ContentLoadingEventArgs;
struct ICoreWebView2ProcessFailedEventArgs;

struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
    static constexpr IID kIid = {
        0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, ICoreWebView2Environment* env) = 0;
};

struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
    static constexpr IID kIid = {
        0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, ICoreWebView2Controller* made) = 0;
};

struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler : IUnknown {
    static constexpr IID kIid = {
        0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, LPCWSTR id) = 0;
};

struct ICoreWebView2WebResourceRequestedEventHandler : IUnknown {
    static constexpr IID kIid = {
        0xab00b74c, 0x15f1, 0x4646, {0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2WebResourceRequestedEventArgs* args) = 0;
};

struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
    static constexpr IID kIid = {
        0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};

struct ICoreWebView2NewWindowRequestedEventHandler : IUnknown {
    static constexpr IID kIid = {
        0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
};

struct ICoreWebView2ContentLoadingEventHandler : IUnknown {
    static constexpr IID kIid = {
        0x364471e7, 0xf2be, 0x4910, {0xbd, 0xba, 0xd7, 0x20, 0x77, 0xd5, 0x1c, 0x4b}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2ContentLoadingEventArgs* args) = 0;
};

struct ICoreWebView2ProcessFailedEventHandler : IUnknown {
    static constexpr IID kIid = {
        0x79e0aea4, 0x990b, 0x42d9, {0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2ProcessFailedEventArgs* args) = 0;
};

struct ICoreWebView2ProcessFailedEventArgs : IUnknown {
    static constexpr IID kIid = {
        0x8155a9a4, 0x1474, 0x4a86, {0x8c, 0xae, 0x15, 0x1b, 0x0f, 0xa6, 0xb8, 0xca}};
    virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(int* kind) = 0;
};

struct ICoreWebView2Environment : IUnknown {
    static constexpr IID kIid = {
        0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                              ICoreWebView2WebResourceResponse** response) = 0;
};

struct ICoreWebView2Controller : IUnknown {
    static constexpr IID kIid = {
        0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
    KORVENA_WV2_SLOT(get_IsVisible)
    virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
    KORVENA_WV2_SLOT(get_ZoomFactor)
    KORVENA_WV2_SLOT(put_ZoomFactor)
    KORVENA_WV2_SLOT(add_ZoomFactorChanged)
    KORVENA_WV2_SLOT(remove_ZoomFactorChanged)
    KORVENA_WV2_SLOT(SetBoundsAndZoomFactor)
    virtual HRESULT STDMETHODCALLTYPE MoveFocus(int reason) = 0;
    KORVENA_WV2_SLOT(add_MoveFocusRequested)
    KORVENA_WV2_SLOT(remove_MoveFocusRequested)
    KORVENA_WV2_SLOT(add_GotFocus)
    KORVENA_WV2_SLOT(remove_GotFocus)
    KORVENA_WV2_SLOT(add_LostFocus)
    KORVENA_WV2_SLOT(remove_LostFocus)
    KORVENA_WV2_SLOT(add_AcceleratorKeyPressed)
    KORVENA_WV2_SLOT(remove_AcceleratorKeyPressed)
    KORVENA_WV2_SLOT(get_ParentWindow)
    KORVENA_WV2_SLOT(put_ParentWindow)
    virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) = 0;
};

// Later versions of the controller, each adding slots after the last: the second two, the
// third eight, the fourth the handling of what is dropped onto the web view from outside.
struct ICoreWebView2Controller4 : ICoreWebView2Controller {
    static constexpr IID kIid = {
        0x97d418d5, 0xa426, 0x4e49, {0xa1, 0x51, 0xe1, 0xa1, 0x0f, 0x32, 0x7d, 0x9e}};
    KORVENA_WV2_SLOT(get_DefaultBackgroundColor)
    KORVENA_WV2_SLOT(put_DefaultBackgroundColor)
    KORVENA_WV2_SLOT(get_RasterizationScale)
    KORVENA_WV2_SLOT(put_RasterizationScale)
    KORVENA_WV2_SLOT(get_ShouldDetectMonitorScaleChanges)
    KORVENA_WV2_SLOT(put_ShouldDetectMonitorScaleChanges)
    KORVENA_WV2_SLOT(add_RasterizationScaleChanged)
    KORVENA_WV2_SLOT(remove_RasterizationScaleChanged)
    KORVENA_WV2_SLOT(get_BoundsMode)
    KORVENA_WV2_SLOT(put_BoundsMode)
    KORVENA_WV2_SLOT(get_AllowExternalDrop)
    virtual HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL allow) = 0;
};

struct ICoreWebView2Settings : IUnknown {
    static constexpr IID kIid = {
        0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
    KORVENA_WV2_SLOT(get_IsScriptEnabled)
    virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL enabled) = 0;
    KORVENA_WV2_SLOT(get_IsWebMessageEnabled)
    virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL enabled) = 0;
    KORVENA_WV2_SLOT(get_AreDefaultScriptDialogsEnabled)
    KORVENA_WV2_SLOT(put_AreDefaultScriptDialogsEnabled)
    KORVENA_WV2_SLOT(get_IsStatusBarEnabled)
    virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL enabled) = 0;
    KORVENA_WV2_SLOT(get_AreDevToolsEnabled)
    virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL enabled) = 0;
    KORVENA_WV2_SLOT(get_AreDefaultContextMenusEnabled)
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;
    KORVENA_WV2_SLOT(get_AreHostObjectsAllowed)
    KORVENA_WV2_SLOT(put_AreHostObjectsAllowed)
    KORVENA_WV2_SLOT(get_IsZoomControlEnabled)
    virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) = 0;
    KORVENA_WV2_SLOT(get_IsBuiltInErrorPageEnabled)
    KORVENA_WV2_SLOT(put_IsBuiltInErrorPageEnabled)
};

// Later versions of the settings, each adding slots after the last: the second the user agent,
// the third the browser's own accelerator keys (reload, print, find, history), the fourth
// saving passwords and form entries, the fifth pinch zoom, the sixth swipe navigation. Runtimes
// older than a version answer its QueryInterface with E_NOINTERFACE.
struct ICoreWebView2Settings3 : ICoreWebView2Settings {
    static constexpr IID kIid = {
        0xfdb5ab74, 0xaf33, 0x4854, {0x84, 0xf0, 0x0a, 0x63, 0x1d, 0xeb, 0x5e, 0xba}};
    KORVENA_WV2_SLOT(get_UserAgent)
    KORVENA_WV2_SLOT(put_UserAgent)
    KORVENA_WV2_SLOT(get_AreBrowserAcceleratorKeysEnabled)
    virtual HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL enabled) = 0;
};

struct ICoreWebView2Settings5 : ICoreWebView2Settings3 {
    static constexpr IID kIid = {
        0x183e7052, 0x1d03, 0x43a0, {0xab, 0x99, 0x98, 0xe0, 0x43, 0xb6, 0x6b, 0x39}};
    KORVENA_WV2_SLOT(get_IsPasswordAutosaveEnabled)
    KORVENA_WV2_SLOT(put_IsPasswordAutosaveEnabled)
    KORVENA_WV2_SLOT(get_IsGeneralAutofillEnabled)
    KORVENA_WV2_SLOT(put_IsGeneralAutofillEnabled)
    KORVENA_WV2_SLOT(get_IsPinchZoomEnabled)
    virtual HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL enabled) = 0;
};

struct ICoreWebView2Settings6 : ICoreWebView2Settings5 {
    static constexpr IID kIid = {
        0x11cb3acd, 0x9bc8, 0x43b8, {0x83, 0xbf, 0xf4, 0x07, 0x53, 0x71, 0x4f, 0x87}};
    KORVENA_WV2_SLOT(get_IsSwipeNavigationEnabled)
    virtual HRESULT STDMETHODCALLTYPE put_IsSwipeNavigationEnabled(BOOL enabled) = 0;
};

struct ICoreWebView2 : IUnknown {
    static constexpr IID kIid = {
        0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
    virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
    KORVENA_WV2_SLOT(NavigateToString)
    KORVENA_WV2_SLOT(add_NavigationStarting)
    KORVENA_WV2_SLOT(remove_NavigationStarting)
    virtual HRESULT STDMETHODCALLTYPE add_ContentLoading(
        ICoreWebView2ContentLoadingEventHandler* handler, EventRegistrationToken* token) = 0;
    KORVENA_WV2_SLOT(remove_ContentLoading)
    KORVENA_WV2_SLOT(add_SourceChanged)
    KORVENA_WV2_SLOT(remove_SourceChanged)
    KORVENA_WV2_SLOT(add_HistoryChanged)
    KORVENA_WV2_SLOT(remove_HistoryChanged)
    KORVENA_WV2_SLOT(add_NavigationCompleted)
    KORVENA_WV2_SLOT(remove_NavigationCompleted)
    KORVENA_WV2_SLOT(add_FrameNavigationStarting)
    KORVENA_WV2_SLOT(remove_FrameNavigationStarting)
    KORVENA_WV2_SLOT(add_FrameNavigationCompleted)
    KORVENA_WV2_SLOT(remove_FrameNavigationCompleted)
    KORVENA_WV2_SLOT(add_ScriptDialogOpening)
    KORVENA_WV2_SLOT(remove_ScriptDialogOpening)
    KORVENA_WV2_SLOT(add_PermissionRequested)
    KORVENA_WV2_SLOT(remove_PermissionRequested)
    virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(
        ICoreWebView2ProcessFailedEventHandler* handler, EventRegistrationToken* token) = 0;
    KORVENA_WV2_SLOT(remove_ProcessFailed)
    virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* done) = 0;
    KORVENA_WV2_SLOT(RemoveScriptToExecuteOnDocumentCreated)
    KORVENA_WV2_SLOT(ExecuteScript)
    KORVENA_WV2_SLOT(CapturePreview)
    virtual HRESULT STDMETHODCALLTYPE Reload() = 0;
    KORVENA_WV2_SLOT(PostWebMessageAsJson)
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR message) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(
        ICoreWebView2WebMessageReceivedEventHandler* handler, EventRegistrationToken* token) = 0;
    KORVENA_WV2_SLOT(remove_WebMessageReceived)
    KORVENA_WV2_SLOT(CallDevToolsProtocolMethod)
    KORVENA_WV2_SLOT(get_BrowserProcessId)
    KORVENA_WV2_SLOT(get_CanGoBack)
    KORVENA_WV2_SLOT(get_CanGoForward)
    KORVENA_WV2_SLOT(GoBack)
    KORVENA_WV2_SLOT(GoForward)
    KORVENA_WV2_SLOT(GetDevToolsProtocolEventReceiver)
    KORVENA_WV2_SLOT(Stop)
    virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(
        ICoreWebView2NewWindowRequestedEventHandler* handler, EventRegistrationToken* token) = 0;
    KORVENA_WV2_SLOT(remove_NewWindowRequested)
    KORVENA_WV2_SLOT(add_DocumentTitleChanged)
    KORVENA_WV2_SLOT(remove_DocumentTitleChanged)
    KORVENA_WV2_SLOT(get_DocumentTitle)
    KORVENA_WV2_SLOT(AddHostObjectToScript)
    KORVENA_WV2_SLOT(RemoveHostObjectFromScript)
    KORVENA_WV2_SLOT(OpenDevToolsWindow)
    KORVENA_WV2_SLOT(add_ContainsFullScreenElementChanged)
    KORVENA_WV2_SLOT(remove_ContainsFullScreenElementChanged)
    KORVENA_WV2_SLOT(get_ContainsFullScreenElement)
    virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(
        ICoreWebView2WebResourceRequestedEventHandler* handler, EventRegistrationToken* token) = 0;
    KORVENA_WV2_SLOT(remove_WebResourceRequested)
    virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, int context) = 0;
};

struct ICoreWebView2WebResourceRequest : IUnknown {
    static constexpr IID kIid = {
        0x97055cd4, 0x512c, 0x4264, {0x8b, 0x5f, 0xe3, 0xf4, 0x46, 0xce, 0xa6, 0xa5}};
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
};

// Made by the environment from korvena's answer and handed back unread.
struct ICoreWebView2WebResourceResponse : IUnknown {
    static constexpr IID kIid = {
        0xaafcc94f, 0xfa27, 0x48fd, {0x97, 0xdf, 0x83, 0x0e, 0xf7, 0x5a, 0xae, 0xc9}};
};

struct ICoreWebView2WebResourceRequestedEventArgs : IUnknown {
    static constexpr IID kIid = {
        0x453e667f, 0x12c7, 0x49d4, {0xbe, 0x6d, 0xdd, 0xbe, 0x79, 0x56, 0xf5, 0x7a}};
    virtual HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) = 0;
    KORVENA_WV2_SLOT(get_Response)
    virtual HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) = 0;
};

struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
    static constexpr IID kIid = {
        0x0f99a40c, 0xe962, 0x4207, {0x9e, 0x92, 0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49}};
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;
    KORVENA_WV2_SLOT(get_WebMessageAsJson)
    virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* message) = 0;
};

struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
    static constexpr IID kIid = {
        0x34acb11c, 0xfc37, 0x4418, {0x91, 0x32, 0xf9, 0xc2, 0x1d, 0x1e, 0xaf, 0xb9}};
    KORVENA_WV2_SLOT(get_Uri)
    KORVENA_WV2_SLOT(put_NewWindow)
    KORVENA_WV2_SLOT(get_NewWindow)
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
};

#undef KORVENA_WV2_SLOT

// The runtime's own environment-creation entry, exported by the DLL below its folder: a flag
// whose meaning the runtime does not publish (always given as true), how the runtime was
// found, the profile folder, environment options (none) and the completion handler.
inline constexpr const wchar_t* kRuntimeDll = L"EBWebView\\x64\\EmbeddedBrowserWebView.dll";
inline constexpr const char* kCreateEnvironmentEntry =
    "CreateWebViewEnvironmentWithOptionsInternal";
// How the runtime was found: installed for the machine or the user, or a folder given by name.
inline constexpr int kRuntimeInstalled = 0;
inline constexpr int kRuntimeFolder = 1;
using CreateEnvironmentEntry = HRESULT(STDMETHODCALLTYPE*)(
    bool unpublished_flag, int runtime_kind, PCWSTR user_data_folder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace korvena::win::wv2
