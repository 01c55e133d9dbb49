#include "ui/FontconfigExit.h"

#include <dlfcn.h>

namespace vigilo::ui {

namespace {

using ConfigCreate = void*();
using ConfigSetCurrent = int(void*);
using ConfigDestroy = void(void*);

// Qt's own fontconfig, already loaded with Qt; no headers or link of our own.
template <class Function>
Function* fontconfigFunction(const char* name)
{
    return reinterpret_cast<Function*>(dlsym(RTLD_DEFAULT, name));
}

} // namespace

void leaveFontconfigNothingToLoad()
{
    auto* create = fontconfigFunction<ConfigCreate>("FcConfigCreate");
    auto* setCurrent = fontconfigFunction<ConfigSetCurrent>("FcConfigSetCurrent");
    auto* destroy = fontconfigFunction<ConfigDestroy>("FcConfigDestroy");
    if (!create || !setCurrent || !destroy)
        return;
    void* empty = create();
    if (!empty)
        return;
    // Being current holds a reference of its own, which Qt's end releases.
    setCurrent(empty);
    destroy(empty);
}

} // namespace vigilo::ui
