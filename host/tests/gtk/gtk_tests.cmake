# The Linux backend's tests; included from the tests' CMakeLists.txt, whose folder the paths
# start from.

# The Linux backend's parts that need no window.
add_executable(gtk_tests gtk/gtk_tasks_test.cpp)
target_link_libraries(gtk_tests PRIVATE korvena_gtk GTest::gtest_main)
gtest_discover_tests(gtk_tests)

# The real program in a real window under a virtual display.
find_package(X11 REQUIRED)
add_executable(test_shell gtk/window/test_shell.cpp)
target_link_libraries(test_shell PRIVATE korvena_startup PkgConfig::BROTLI)
target_include_directories(test_shell PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core)
add_executable(wm_delete gtk/window/wm_delete.cpp)
target_link_libraries(wm_delete PRIVATE X11::X11)

foreach(window_case opens_serves_and_closes no_display downloads_never_replace
                    downloads_create_missing_folder downloads_fail_in_read_only_folder
                    downloads_fail_in_full_folder invoke_key_stays_secret
                    downloads_fall_back_to_a_private_folder downloads_only_from_the_app_origin
                    closes_with_opener_calls_running)
  add_test(NAME window.${window_case}
    COMMAND xvfb-run -a -s "-screen 0 1280x1024x24"
            ${CMAKE_CURRENT_SOURCE_DIR}/gtk/window/window_test.sh ${window_case}
            $<TARGET_FILE:korvena> $<TARGET_FILE:test_shell> $<TARGET_FILE:wm_delete>
            ${CMAKE_CURRENT_SOURCE_DIR}/gtk/window/pages)
  set_tests_properties(window.${window_case} PROPERTIES TIMEOUT 120)
endforeach()

# Closing under a window manager whose accessibility bridge announces a bus, without a session
# bus.
add_test(NAME window.closes_without_a_session_bus
  COMMAND xvfb-run -a -s "-screen 0 1280x1024x24"
          ${CMAKE_CURRENT_SOURCE_DIR}/gtk/window/with_window_manager.sh xfwm4-accessible
          ${CMAKE_CURRENT_SOURCE_DIR}/gtk/window/window_test.sh closes_without_a_session_bus
          $<TARGET_FILE:korvena> $<TARGET_FILE:test_shell> $<TARGET_FILE:wm_delete>
          ${CMAKE_CURRENT_SOURCE_DIR}/gtk/window/pages)
set_tests_properties(window.closes_without_a_session_bus PROPERTIES TIMEOUT 120)

# Tests inside the real shell: its window and web view under a virtual X server.
add_library(shell_harness STATIC gtk/shell_harness.cpp)
target_link_libraries(shell_harness PUBLIC korvena_startup shell_loop GTest::gtest)

# The bridge's rules in the real shell, clicks by xdotool, the system's default handler
# replaced by a recorder through the XDG folders.
add_executable(webview_bridge_tests gtk/webview_bridge_test.cpp)
target_link_libraries(webview_bridge_tests PRIVATE shell_harness)
add_test(NAME webview_bridge
         COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:webview_bridge_tests>)
set_tests_properties(webview_bridge PROPERTIES ENVIRONMENT "GSK_RENDERER=cairo" TIMEOUT 300)

# The host under load: many calls at once, huge arguments, reloads, refused calls, memory.
add_executable(webview_load_tests gtk/webview_load_test.cpp gtk/process_memory.cpp)
target_link_libraries(webview_load_tests PRIVATE shell_harness)
add_test(NAME webview_load
         COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:webview_load_tests>)
set_tests_properties(webview_load PROPERTIES ENVIRONMENT "GSK_RENDERER=cairo" TIMEOUT 600)

# The window around the page: its client area, the window queries, drops from another program
# (a drag source of our own), a web process that dies. The client area again under window
# managers: openbox's frame, and GTK's own title bar under xfwm4.
add_executable(drag_source gtk/window/drag_source.cpp)
target_link_libraries(drag_source PRIVATE PkgConfig::WEBKIT)
add_executable(webview_window_tests gtk/webview_window_test.cpp)
target_link_libraries(webview_window_tests PRIVATE shell_harness)
target_compile_definitions(webview_window_tests PRIVATE KORVENA_DRAG_SOURCE="$<TARGET_FILE:drag_source>")
add_dependencies(webview_window_tests drag_source)
add_test(NAME webview_window
         COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:webview_window_tests>
                 --gtest_filter=-WebProcess.KilledAtEveryStart*)
set_tests_properties(webview_window PROPERTIES ENVIRONMENT "GSK_RENDERER=cairo" TIMEOUT 300)
# With a view of its own, which no earlier test has made reload.
add_test(NAME webview_window.web_process_killed_at_every_start
         COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:webview_window_tests>
                 --gtest_filter=WebProcess.KilledAtEveryStart*)
set_tests_properties(webview_window.web_process_killed_at_every_start PROPERTIES
                     ENVIRONMENT "GSK_RENDERER=cairo" TIMEOUT 120)
foreach(window_manager openbox xfwm4)
  add_test(NAME webview_window.client_area_under_${window_manager}
           COMMAND xvfb-run -a -s "-screen 0 1280x1024x24"
                   ${CMAKE_CURRENT_SOURCE_DIR}/gtk/window/with_window_manager.sh ${window_manager}
                   $<TARGET_FILE:webview_window_tests> --gtest_filter=ClientArea.*)
  set_tests_properties(webview_window.client_area_under_${window_manager} PROPERTIES TIMEOUT 120)
endforeach()
set_tests_properties(webview_window.client_area_under_openbox PROPERTIES ENVIRONMENT "GSK_RENDERER=cairo")
set_tests_properties(webview_window.client_area_under_xfwm4 PROPERTIES ENVIRONMENT "GSK_RENDERER=cairo;GTK_CSD=1")

# Nothing but Clear Canvas erases the drawing: the context menu, the browser's keys, a page
# loaded again with its picture kept by the host, and the history's pictures brought back
# exactly. At a scale of 2, on a screen that holds the window at that scale.
add_executable(webview_drawing_tests gtk/webview_drawing_test.cpp gtk/process_memory.cpp)
target_link_libraries(webview_drawing_tests PRIVATE shell_harness)
add_test(NAME webview_drawing
         COMMAND xvfb-run -a -s "-screen 0 2560x1600x24" $<TARGET_FILE:webview_drawing_tests>)
set_tests_properties(webview_drawing PROPERTIES ENVIRONMENT "GSK_RENDERER=cairo;GDK_SCALE=2"
                                                TIMEOUT 300)

# The web view renders as the machine's GL driver is good for.
add_executable(render_policy_tests gtk/render_policy_test.cpp)
target_link_libraries(render_policy_tests PRIVATE shell_harness)
add_test(NAME render_policy
         COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:render_policy_tests>)
set_tests_properties(render_policy PROPERTIES ENVIRONMENT "GSK_RENDERER=cairo" TIMEOUT 120)

# The drawing page's downloads saved by the real shell, in a throwaway home folder.
add_executable(webview_download_tests gtk/webview_download_test.cpp)
target_link_libraries(webview_download_tests PRIVATE shell_harness)
add_test(NAME webview_download
         COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:webview_download_tests>)
set_tests_properties(webview_download PROPERTIES ENVIRONMENT "GSK_RENDERER=cairo" TIMEOUT 120)
