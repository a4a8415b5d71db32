// Each start-up step made to fail in a child process: the process must end with status 101,
// its report on the standard error stream, before any window exists.

#include <gtest/gtest.h>

#include "fatal.hpp"
#include "lib.hpp"

using namespace korvena;

// GoogleTest's regular expressions on Windows are its own small kind, without brackets.
#ifdef _WIN32
#define DIGITS "\\d+"
#else
#define DIGITS "[0-9]+"
#endif

namespace {

// No step after a failure may run; reaching one ends the child with another status.
Result<int> must_not_run(App&) { std::_Exit(3); }

StartupSteps steps_reaching_no_window() {
    StartupSteps steps;
    steps.run = must_not_run;
    return steps;
}

void start(StartupSteps steps) {
    set_report_thread_name("main");
    run(steps);
}

}  // namespace

class StartupFailure : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(StartupFailure, AContextThatThrowsOnItsThread) {
    StartupSteps steps = steps_reaching_no_window();
    steps.make_context = []() -> Context { throw Panic("the context could not be made"); };
    EXPECT_EXIT(start(steps), testing::ExitedWithCode(101),
                "thread 'create-context' panicked at .*startup_test.cpp:" DIGITS ":" DIGITS ":\n"
                "the context could not be made\n"
                "the built-in application context panicked during creation\n");
}

TEST_F(StartupFailure, AForeignExceptionIsAPanicToo) {
    StartupSteps steps = steps_reaching_no_window();
    steps.make_context = []() -> Context { throw 42; };
    EXPECT_EXIT(start(steps), testing::ExitedWithCode(101),
                "thread 'create-context' panicked at host/src/context_thread.cpp:" DIGITS ":" DIGITS ":\n"
                "an exception that is not a std::exception\n"
                "the built-in application context panicked during creation\n");
}

TEST_F(StartupFailure, AThreadThatCannotBeCreated) {
    StartupSteps steps = steps_reaching_no_window();
    steps.context_stack_size = std::size_t(1) << 62;  // no system can reserve this
    EXPECT_EXIT(start(steps), testing::ExitedWithCode(101),
                "thread 'main' panicked at host/src/lib.cpp:" DIGITS ":" DIGITS ":\n"
                "unable to create thread with 8MiB stack: .*\\(os error " DIGITS "\\)\n");
}

TEST_F(StartupFailure, ABuildThatFails) {
    StartupSteps steps = steps_reaching_no_window();
    steps.build = [](Builder, Context) -> Result<std::unique_ptr<App>> {
        return Error{"a plugin refused to start"};
    };
    EXPECT_EXIT(start(steps), testing::ExitedWithCode(101),
                "thread 'main' panicked at host/src/lib.cpp:" DIGITS ":" DIGITS ":\n"
                "error while running korvena application: a plugin refused to start\n");
}

TEST_F(StartupFailure, WindowsThatCannotBeSetUp) {
    StartupSteps steps;
    steps.run = [](App&) -> Result<int> { return Error{"no web view"}; };
    EXPECT_EXIT(start(steps), testing::ExitedWithCode(101),
                "thread 'main' panicked at host/src/lib.cpp:" DIGITS ":" DIGITS ":\n"
                "Failed to setup app: no web view\n");
}

TEST(Startup, TheLoopsExitCodeEndsTheProcess) {
    StartupSteps steps;
    steps.run = [](App& app) -> Result<int> {
        // The context reaches the loop whole.
        return app.context().app.windows.size() == 1 ? 0 : 7;
    };
    EXPECT_EXIT(start(steps), testing::ExitedWithCode(0), "");
}

TEST(Startup, TwoWindowsWithOneLabelFailTheBuild) {
    Context context = build_context();
    context.app.windows.push_back(context.app.windows.front());
    auto app = build_app(Builder{}, std::move(context));
    ASSERT_FALSE(app.ok());
    EXPECT_EQ(app.error().message, "a window with label `main` already exists");
}
