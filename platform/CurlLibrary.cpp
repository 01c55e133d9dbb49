// libcurl's functions as the program calls them, loaded with the library at
// the first call (platform/LazyLibrary.h): a start that transfers nothing
// never loads libcurl.
#define CURL_DISABLE_TYPECHECK // the checking macros would hide the functions defined here
#include "platform/LazyLibrary.h"

#include <curl/curl.h>

#include <cstdarg>

namespace {

vigilo::platform::LazyLibrary& libcurl()
{
    static vigilo::platform::LazyLibrary library("libcurl.so.4");
    return library;
}

} // namespace

#define VIGILO_CURL(result, name, parameters, arguments)                                              \
    extern "C" result name parameters                                                               \
    {                                                                                                 \
        static auto* const own = vigilo::platform::lazyFunction<result parameters>(libcurl(), #name); \
        return own arguments;                                                                         \
    }

VIGILO_CURL(CURLcode, curl_global_init, (long flags), (flags))
VIGILO_CURL(CURL*, curl_easy_init, (), ())
VIGILO_CURL(void, curl_easy_cleanup, (CURL * curl), (curl))
VIGILO_CURL(void, curl_easy_reset, (CURL * curl), (curl))
VIGILO_CURL(const char*, curl_easy_strerror, (CURLcode code), (code))
VIGILO_CURL(CURLM*, curl_multi_init, (), ())
VIGILO_CURL(CURLMcode, curl_multi_cleanup, (CURLM * multi), (multi))
VIGILO_CURL(CURLMcode, curl_multi_add_handle, (CURLM * multi, CURL* easy), (multi, easy))
VIGILO_CURL(CURLMcode, curl_multi_remove_handle, (CURLM * multi, CURL* easy), (multi, easy))
VIGILO_CURL(CURLMsg*, curl_multi_info_read, (CURLM * multi, int* msgsInQueue), (multi, msgsInQueue))
VIGILO_CURL(CURLMcode, curl_multi_perform, (CURLM * multi, int* runningHandles), (multi, runningHandles))
VIGILO_CURL(CURLMcode, curl_multi_poll,
            (CURLM * multi, struct curl_waitfd extraFds[], unsigned int extraNfds, int timeoutMs, int* ret),
            (multi, extraFds, extraNfds, timeoutMs, ret))
VIGILO_CURL(struct curl_slist*, curl_slist_append, (struct curl_slist * list, const char* data), (list, data))
VIGILO_CURL(void, curl_slist_free_all, (struct curl_slist * list), (list))

// The variadic two take exactly one more argument, whose type the option's
// number range gives, as libcurl itself reads it.
extern "C" CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...)
{
    using Setopt = CURLcode(CURL*, CURLoption, ...);
    static auto* const own = vigilo::platform::lazyFunction<Setopt>(libcurl(), "curl_easy_setopt");
    va_list arguments;
    va_start(arguments, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = own(curl, option, va_arg(arguments, long));
    else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB)
        result = own(curl, option, va_arg(arguments, curl_off_t));
    else
        result = own(curl, option, va_arg(arguments, void*));
    va_end(arguments);
    return result;
}

extern "C" CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...)
{
    using Getinfo = CURLcode(CURL*, CURLINFO, ...);
    static auto* const own = vigilo::platform::lazyFunction<Getinfo>(libcurl(), "curl_easy_getinfo");
    va_list arguments;
    va_start(arguments, info);
    void* into = va_arg(arguments, void*);
    va_end(arguments);
    return own(curl, info, into);
}
