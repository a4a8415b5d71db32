// Asks korvena's core for what the Windows backend gets from the system and prints the
// answer, for system_test.sh to check from outside under Wine.
//
//   system_probe key                      a fresh invoke key, drawn from the system's random source
//   system_probe open_url URL             the opener's reply, once the shell has taken the URL
//   system_probe reveal_item_in_dir PATH  the opener's reply for showing PATH in its folder
//   system_probe show_in_folder FOLDER    the shell's side of revealing alone, for a folder that
//                                         is gone by the time the shell is asked
//   system_probe resolve_directory NAME   where the path service finds the folder NAME
//   system_probe canonical PATH           the canonical form of PATH, as the opener sees it
//   system_probe tasks_with_a_full_queue  how the replies of tasks come back while every post
//                                         to the thread's message queue fails
//
// A text reply is printed as it stands, any other as JSON, an error as "error: " and its text.

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "context.hpp"
#include "invoke_key.hpp"
#include "opener.hpp"
#include "path_service.hpp"
#include "platform.hpp"
#include "winos_text.hpp"

using namespace korvena;

namespace {

// Runs the thread's message loop until the reply of what `start` began has come, the way the
// shell's loop delivers the replies of work done on other threads.
std::string await_reply(const std::function<bool(const Respond&)>& start) {
    std::optional<std::string> answer;
    bool known = start([&](Reply reply) {
        if (!reply) answer = "error: " + reply.error().message;
        else if (reply.value().is_string()) answer = reply.value().get<std::string>();
        else answer = reply.value().dump();
    });
    if (!known) return "(unknown command)";
    MSG message;
    while (!answer && GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return answer.value_or("(no answer)");
}

// Calls `command` of `service` as the bridge does for the main window's page.
std::string call(Plugin& service, std::string_view command, Json args) {
    return await_reply([&](const Respond& respond) {
        return service.handle(command, CommandCall{std::string(command), std::move(args)},
                              {"main", "http://korvena.localhost"}, respond);
    });
}

// Wine's message queues never fill up. This program's own calls of PostMessageW, korvena's
// among them, go through its import table, where this puts a stand-in that fails as a full
// queue does while `g_queue_full` is set.
std::atomic<bool> g_queue_full{false};
decltype(&PostMessageW) g_post_message = nullptr;

BOOL WINAPI post_to_full_queue(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (g_queue_full) {
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
    }
    return g_post_message(window, message, wparam, lparam);
}

bool replace_post_message() {
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    auto* headers = reinterpret_cast<IMAGE_NT_HEADERS*>(
        base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* dll = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         dll->Name; ++dll) {
        if (_stricmp(reinterpret_cast<const char*>(base + dll->Name), "user32.dll") != 0) continue;
        auto* name = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->OriginalFirstThunk);
        auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->FirstThunk);
        for (; name->u1.AddressOfData; ++name, ++slot) {
            if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal)) continue;
            auto* named = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + name->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(named->Name), "PostMessageW") != 0)
                continue;
            DWORD protection;
            VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE,
                           &protection);
            g_post_message = reinterpret_cast<decltype(&PostMessageW)>(slot->u1.Function);
            slot->u1.Function = reinterpret_cast<ULONG_PTR>(&post_to_full_queue);
            VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, protection, &protection);
            return true;
        }
    }
    return false;
}

// Twenty tasks of the opener system's, started at once while the queue is full. Says how many
// replies came, how many of them on the main thread, how many tasks' last copies of their
// reply went on the main thread, and the most tasks that ran at once.
std::string tasks_with_a_full_queue() {
    if (!replace_post_message()) return "PostMessageW is not in the import table";
    constexpr int kTasks = 20;
    const DWORD main_thread = GetCurrentThreadId();
    // Kept by each task's reply; its end says on which thread the reply's last copy went.
    struct Witness {
        Witness(std::atomic<int>* ended_on_main, DWORD main_thread)
            : ended_on_main(ended_on_main), main_thread(main_thread) {}
        Witness(const Witness&) = delete;
        Witness& operator=(const Witness&) = delete;
        std::atomic<int>* ended_on_main;
        DWORD main_thread;
        ~Witness() {
            if (GetCurrentThreadId() == main_thread) ++*ended_on_main;
        }
    };
    std::atomic<int> running{0}, most_at_once{0}, ended_on_main{0};
    int replies = 0, replies_on_main = 0;
    std::shared_ptr<OpenerSystem> system = platform_opener_system();
    g_queue_full = true;
    for (int i = 0; i < kTasks; ++i) {
        auto witness = std::make_shared<Witness>(&ended_on_main, main_thread);
        system->run_task(
            [&]() -> Reply {
                int now = ++running;
                for (int most = most_at_once;
                     now > most && !most_at_once.compare_exchange_weak(most, now);) {
                }
                Sleep(20);
                --running;
                return Json(nullptr);
            },
            [&, witness](Reply) {
                ++replies;
                if (GetCurrentThreadId() == main_thread) ++replies_on_main;
            });
    }
    for (ULONGLONG deadline = GetTickCount64() + 10000;
         ended_on_main < kTasks && GetTickCount64() < deadline;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    g_queue_full = false;
    return std::to_string(replies) + " replies, " + std::to_string(replies_on_main) +
           " on the main thread, " + std::to_string(ended_on_main) + " released there, at most " +
           std::to_string(most_at_once) + " at once";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring_view what = argc > 1 ? argv[1] : L"";
    std::string argument = argc > 2 ? win::narrow(argv[2]) : "";
    std::optional<std::string> answer;
    if (what == L"key") {
        answer = InvokeKey::generate().text();
    } else if (what == L"open_url" || what == L"reveal_item_in_dir") {
        Context context = build_context();
        Opener opener(platform_opener_system());
        opener.initialize(context);
        answer = what == L"open_url"
                     ? call(opener, "open_url", {{"url", argument}})
                     : call(opener, "reveal_item_in_dir", {{"paths", Json::array({argument})}});
    } else if (what == L"resolve_directory") {
        Context context = build_context();
        PathService paths([&](std::string_view folder) {
            return system_folder(folder, context.identity.identifier);
        });
        answer = call(paths, "resolve_directory", {{"directory", argument}});
    } else if (what == L"canonical") {
        auto canonical = canonical_path(argument);
        answer = canonical ? canonical.value() : "error: " + canonical.error().message;
    } else if (what == L"tasks_with_a_full_queue") {
        answer = tasks_with_a_full_queue();
    } else if (what == L"show_in_folder") {
        std::shared_ptr<OpenerSystem> system = platform_opener_system();
        answer = await_reply([&](const Respond& respond) {
            system->run_task(
                [&]() -> Reply {
                    auto shown = system->show_in_folder(argument, {argument + "\\item"});
                    if (!shown) return shown.error();
                    return Json(nullptr);
                },
                respond);
            return true;
        });
    }
    if (!answer) {
        std::fprintf(stderr,
                     "usage: system_probe key | open_url URL | reveal_item_in_dir PATH | "
                     "show_in_folder FOLDER | resolve_directory NAME | canonical PATH | "
                     "tasks_with_a_full_queue\n");
        return 2;
    }
    std::printf("%s\n", answer->c_str());
    return 0;
}
