/*
 * Opens a shared library with dlopen on first use, under a mutex so that simultaneous first calls
 * open it once, and looks its functions up by name with dlsym, turning either failure into a
 * UserError naming the library or function.
 */
#include "platform/LazyLibrary.h"

#include "platform/Error.h"

#include <dlfcn.h>

namespace vigilo::platform {

// A failed load is not kept: the next call tries again and says why.
void* LazyLibrary::load()
{
    const std::lock_guard lock(m_mutex);
    if (!m_handle) {
        m_handle = dlopen(m_soname, RTLD_LAZY | RTLD_LOCAL);
        if (!m_handle) {
            const char* reason = dlerror();
            throw UserError(QStringLiteral("Cannot load the library %1: %2")
                                .arg(QString::fromUtf8(m_soname), QString::fromLocal8Bit(reason ? reason : "")));
        }
    }
    return m_handle;
}

void* LazyLibrary::function(const char* name)
{
    void* handle = load();
    // Clears any earlier error message before the lookup.
    dlerror();
    void* found = dlsym(handle, name);
    if (!found)
        throw UserError(QStringLiteral("The library %1 has no function %2.")
                            .arg(QString::fromUtf8(m_soname), QString::fromUtf8(name)));
    return found;
}

} // namespace vigilo::platform
