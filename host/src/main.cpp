// korvena's entry: arguments are not used; everything is decided at build time.
#include "fatal.hpp"
#include "lib.hpp"

int main() {
    korvena::set_report_thread_name("main");
    korvena::run();
}
