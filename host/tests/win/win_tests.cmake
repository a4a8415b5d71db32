# The real korvena.exe, under Wine on a virtual display and as a file. Included from the tests'
# CMakeLists.txt, whose folder the paths start from.

# A Windows console program that reads korvena's windows back the way the system shows them.
add_executable(window_probe win/window_probe.cpp)
target_compile_options(window_probe PRIVATE ${KORVENA_WARNINGS})

add_test(NAME windows.exe
         COMMAND xvfb-run -a -s "-screen 0 1280x1024x24"
                 ${CMAKE_CURRENT_SOURCE_DIR}/win/exe_test.sh $<TARGET_FILE:korvena> $<TARGET_FILE:window_probe>
                 ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh ${CMAKE_CURRENT_BINARY_DIR}/exe-test
                 $<TARGET_FILE:fake_webview_runtime>)
set_tests_properties(windows.exe PROPERTIES TIMEOUT 600)

add_test(NAME windows.exe_image COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/win/exe_image_test.sh $<TARGET_FILE:korvena>)
add_test(NAME windows.exe_resources
         COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-windows-resources.sh --exe $<TARGET_FILE:korvena>)

# The backend's calls into the system under Wine: a console probe that asks the core, and a
# stand-in for the system DLL that Wine lacks.
add_executable(system_probe win/system_probe.cpp)
target_compile_options(system_probe PRIVATE ${KORVENA_WARNINGS})
target_link_options(system_probe PRIVATE -municode)
target_link_libraries(system_probe PRIVATE korvena_win)
# The default browser's stand-in, which records the URLs the shell hands it.
add_executable(url_recorder win/url_recorder.cpp)
target_compile_options(url_recorder PRIVATE ${KORVENA_WARNINGS})
target_link_options(url_recorder PRIVATE -municode)
add_library(fake_bcryptprimitives SHARED win/fake_process_prng.c)
set_target_properties(fake_bcryptprimitives PROPERTIES PREFIX "" OUTPUT_NAME bcryptprimitives)
target_link_options(fake_bcryptprimitives PRIVATE -static)
add_test(NAME windows.system
         COMMAND xvfb-run -a -s "-screen 0 1280x1024x24"
                 ${CMAKE_CURRENT_SOURCE_DIR}/win/system_test.sh $<TARGET_FILE:system_probe>
                 $<TARGET_FILE:fake_bcryptprimitives> $<TARGET_FILE:url_recorder>
                 ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh
                 ${CMAKE_CURRENT_BINARY_DIR}/system-test ${KORVENA_APP_ID})
set_tests_properties(windows.system PROPERTIES TIMEOUT 300)

# The web view against a stand-in for the web-view runtime: its DLL in the runtime's layout
# below a folder that korvena is pointed at.
set(FAKE_RUNTIME_DIR ${CMAKE_CURRENT_BINARY_DIR}/fake-runtime)
add_library(fake_webview_runtime SHARED win/fake_runtime.cpp win/fake_runtime.rc)
target_compile_options(fake_webview_runtime PRIVATE ${KORVENA_WARNINGS})
target_link_options(fake_webview_runtime PRIVATE -static)
target_link_libraries(fake_webview_runtime PRIVATE ole32 uuid)
set_target_properties(fake_webview_runtime PROPERTIES
  PREFIX "" OUTPUT_NAME EmbeddedBrowserWebView
  RUNTIME_OUTPUT_DIRECTORY ${FAKE_RUNTIME_DIR}/EBWebView/x64)

add_test(NAME windows.webview
         COMMAND xvfb-run -a -s "-screen 0 1280x1024x24"
                 ${CMAKE_CURRENT_SOURCE_DIR}/win/webview_test.sh $<TARGET_FILE:korvena> ${FAKE_RUNTIME_DIR}
                 $<TARGET_FILE:url_recorder> $<TARGET_FILE:window_probe>
                 ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh ${CMAKE_CURRENT_BINARY_DIR}/webview-test
                 ${PROJECT_SOURCE_DIR}/src)
set_tests_properties(windows.webview PROPERTIES TIMEOUT 600)

# The installer built from this korvena.exe, installed, upgraded and removed under Wine.
add_test(NAME windows.msi
         COMMAND xvfb-run -a -s "-screen 0 1280x1024x24"
                 ${CMAKE_CURRENT_SOURCE_DIR}/win/msi_test.sh $<TARGET_FILE_DIR:korvena> ${CMAKE_CURRENT_BINARY_DIR}/msi-test)
set_tests_properties(windows.msi PROPERTIES TIMEOUT 600)
