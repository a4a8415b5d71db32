# Win32 and WebView2: korvena.exe.

# The web view's message channel as the shell's script interface uses it.
korvena_page_scripts(win_page_scripts.cpp win_channel_script=win_channel.js)

add_library(korvena_win STATIC
  src/win/win_bridge.cpp
  src/win/win_dialogs.cpp
  src/win/win_folders.cpp
  src/win/win_icon.cpp
  src/win/win_opener.cpp
  src/win/win_run.cpp
  src/win/win_runtime.cpp
  src/win/win_scheme.cpp
  src/win/win_screen.cpp
  src/win/win_tasks.cpp
  src/win/win_webview.cpp
  src/win/win_window.cpp
  src/win/win_windows.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/win_page_scripts.cpp)
# The OS layer's text helpers (src/winos) speak for the backend at the Win32 API too.
target_include_directories(korvena_win PUBLIC src/win src/winos)
target_compile_options(korvena_win PRIVATE ${KORVENA_WARNINGS})
target_link_libraries(korvena_win PUBLIC korvena_core comctl32 shell32 shcore ole32 advapi32 uuid version)

# A program of the GUI subsystem (no console) with a UTF-16 entry. The packaging adds the
# resource script: the icon, the version record and the manifest that selects the version 6
# common controls, which the task dialog needs.
add_executable(korvena WIN32 src/win/win_main.cpp)
target_link_options(korvena PRIVATE -municode)
target_link_libraries(korvena PRIVATE korvena_startup)
set_target_properties(korvena PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
