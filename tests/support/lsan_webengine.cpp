// Chromium inside Qt WebEngine keeps some of its allocations until the process ends; the
// leak check leaves out those of WebEngine's own libraries, never ours.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libQt6WebEngineCore.so\n";
}
