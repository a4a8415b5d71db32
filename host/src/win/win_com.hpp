#pragma once
// Small COM helpers: an owning pointer and handler objects that run a function.

#include <objbase.h>
#include <wrl/client.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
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

// A handler that runs `run` on `owner` for as long as the owner lives: the runtime may call back
// after the window and its web view have gone, and such a late call then does nothing. A member
// that returns nothing answers the runtime with S_OK.
template <class Interface, class Owner, class Outcome, class... Args>
ComPtr<Interface> handler_for(std::weak_ptr<Owner> owner, Outcome (Owner::*run)(Args...)) {
    return make_handler<Interface>(
        std::function<HRESULT(Args...)>([owner = std::move(owner), run](Args... args) -> HRESULT {
            auto live = owner.lock();
            if (!live) return S_OK;
            if constexpr (std::is_void_v<Outcome>) {
                (live.get()->*run)(args...);
                return S_OK;
            } else {
                return (live.get()->*run)(args...);
            }
        }));
}

// A text the runtime allocated with the COM allocator, held where it is until freed.
struct CoTextFree {
    void operator()(wchar_t* text) const { CoTaskMemFree(text); }
};
using CoText = std::unique_ptr<wchar_t, CoTextFree>;

// A text the runtime allocated with the COM allocator, taken over and freed.
inline std::wstring take_co_text(LPWSTR text) {
    std::wstring taken = text ? text : L"";
    CoTaskMemFree(text);
    return taken;
}

}  // namespace korvena::win
