// Checked builds only. Chromium inside Qt WebEngine keeps some of its allocations until the process ends (its
// own and the font caches it asks fontconfig for: their stacks end in fontconfig), and
// frees some objects of its own through a base without the size of the whole (a sized
// delete the address check reports). Programs that run the browser leave out
// WebEngine's own leaks and that one check; our own code keeps every other check.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libQt6WebEngineCore.so\n"
           "leak:libfontconfig.so\n";
}

extern "C" const char *__asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
