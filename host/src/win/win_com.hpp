#pragma once
// Small COM helpers: an owning pointer and handler objects that run a function.

#include <objbase.h>
#include <wrl/client.h>

#include <functional>
#include <string>
#include <utility>

namespace korvena::win {

using Microsoft::WRL::ComPtr;

// A COM object of one handler interface whose Invoke runs `invoke`. Made with a count of one,
// which `make_handler` hands to its ComPtr; the runtime keeps it alive for as long as it needs.
template <class Interface, class... Args>
class Handler final : public Interface {
public:
    explicit Handler(std::function<HRESULT(Args...)> invoke) : invoke_(std::move(invoke)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, Interface::kIid)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&count_); }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = InterlockedDecrement(&count_);
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return invoke_(args...); }

private:
    std::function<HRESULT(Args...)> invoke_;
    LONG count_ = 1;
};

template <class Interface, class... Args>
ComPtr<Interface> make_handler(std::function<HRESULT(Args...)> invoke) {
    ComPtr<Interface> handler;
    handler.Attach(new Handler<Interface, Args...>(std::move(invoke)));
    return handler;
}

// A text the runtime allocated with the COM allocator, taken over and freed.
inline std::wstring take_co_text(LPWSTR text) {
    std::wstring taken = text ? text : L"";
    CoTaskMemFree(text);
    return taken;
}

}  // namespace korvena::win
