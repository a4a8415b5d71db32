# AddressSanitizer and UndefinedBehaviorSanitizer for every target of the build.
#
# Include this from the top-level CMakeLists.txt before the first target is defined, then
# configure a build folder of its own:
#
#   cmake -S . -B build-asan -DKORVENA_SANITIZE=ON && cmake --build build-asan -j2
#   GDK_DEBUG=gl-disable LSAN_OPTIONS=suppressions=$PWD/cmake/lsan-suppressions.txt \
#     ctest --test-dir build-asan
#
# The suppressions name memory that fontconfig and JavaScriptCore keep until the process ends;
# without them every test that opens a window would fail on leaks that are not ours. WebKit's
# web processes are its own programs and run unchecked.
#
# GTK is kept from GL in this build: Mesa's GL driver, loaded when GTK opens the display, keeps
# one-time allocations that are reported as leaks, and it is unloaded at exit before the leak
# check, so the report's frames have no library name for a suppression to match. Without GL
# the shell takes its software rendering path, as on a machine without a graphics card; the
# GL probe itself is tested by the ordinary build.
#
# Any report ends the process with a failure status (nothing is "recovered"), so a test that
# passes under this build has run without one. The frame pointers keep the reports' stacks
# readable in optimised code.

include_guard(GLOBAL)

option(KORVENA_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

# WebKit and JavaScriptCore are built without RTTI, and inline code of the C++ library that
# they share with us (the control block of shared_ptr, for one) binds to our copies when the
# program runs. UndefinedBehaviorSanitizer's vptr check in those copies cannot read the type of
# their objects and stops the program on valid ones: it did so whenever WebKit released the
# script context of the bridge's posts after a few idle seconds. So the vptr check is off.
if(KORVENA_SANITIZE)
  set(KORVENA_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize=vptr
                              -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${KORVENA_SANITIZER_FLAGS})
  add_link_options(${KORVENA_SANITIZER_FLAGS})
endif()
