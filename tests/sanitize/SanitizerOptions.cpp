// The sanitizers' settings for the tests of a TOLVARA_SANITIZE build, linked
// into every test binary, so that ctest, the test discovery at build time and
// a test run by hand all get them. ASAN_OPTIONS, LSAN_OPTIONS and
// UBSAN_OPTIONS in the environment still add to them or override them.
//
// The leak suppressions (lsan.supp beside this file) name only functions of
// system libraries; a leak with one of our functions on top is never hidden.

// Allocation stacks are unwound in full (fast_unwind_on_malloc=0): the system
// libraries have no frame pointers, and a leak's stack must reach the library
// function that allocated for lsan.supp to name it.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=1:fast_unwind_on_malloc=0:check_initialization_order=1:"
           "strict_init_order=1:detect_stack_use_after_return=1";
}

extern "C" const char* __lsan_default_options() {
    return "suppressions=" TOLVARA_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}
