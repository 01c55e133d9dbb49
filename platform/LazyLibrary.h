#pragma once

#include <mutex>

namespace vigilo::platform {

// A shared library loaded on the first call into it rather than at the
// program's start. libpq and libcurl bring some thirty libraries with them
// whose loading and relocation were a third of a start that needs neither;
// their functions are defined by the program as forwarders that load the
// library when first called (store/server/PgLibrary.cpp, platform/CurlLibrary.cpp).
class LazyLibrary {
public:
    explicit LazyLibrary(const char* soname) : m_soname(soname) {}
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // The function of the library; a library or function that cannot be
    // found is a UserError naming it.
    void* function(const char* name);

private:
    void* load();

    const char* m_soname;
    std::mutex m_mutex;
    void* m_handle = nullptr;
};

// The forwarder of one function: the library's own, found once.
template <class Function>
Function* lazyFunction(LazyLibrary& library, const char* name)
{
    return reinterpret_cast<Function*>(library.function(name));
}

} // namespace vigilo::platform
