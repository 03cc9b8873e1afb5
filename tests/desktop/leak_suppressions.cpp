// fontconfig 2.14 loses a few bytes while it parses its configuration files;
// that is its own leak, reported once per process, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
