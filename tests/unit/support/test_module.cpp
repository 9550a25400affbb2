// A module for the tests of the platform's module loader, built beside the
// unit tests.
extern "C" int kyr_test_module_answer() { return 42; }
