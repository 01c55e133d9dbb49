// libcurl's functions as the program calls them, loaded with the library at
// the first call (platform/LazyLibrary.h): a start that transfers nothing
// never loads libcurl.
#define CURL_DISABLE_TYPECHECK // the checking macros would hide the functions defined here
#include "platform/LazyLibrary.h"

#include <curl/curl.h>

#include <cstdarg>

namespace {

// One LazyLibrary for "libcurl.so.4", created on the first call of any function below and kept for
// the rest of the program as a function-local static.
vigilo::platform::LazyLibrary& libcurl()
{
    static vigilo::platform::LazyLibrary library("libcurl.so.4");
    return library;
}

} // namespace

using vigilo::platform::lazyFunction;

extern "C" CURLcode curl_global_init(long flags)
{
    // Every wrapper below has libcurl's own name, signature and C linkage. On its first call it
    // asks lazyFunction for the real symbol and keeps the pointer in a function-local static, then
    // passes each argument through unchanged. The pointer type comes from the declaration in
    // curl/curl.h through decltype, so a wrapper and the symbol it calls share one signature.
    static auto* const own = lazyFunction<decltype(curl_global_init)>(libcurl(), "curl_global_init");
    return own(flags);
}

extern "C" CURL* curl_easy_init()
{
    // The handle that libcurl returns, or its null, is passed back unchanged.
    static auto* const own = lazyFunction<decltype(curl_easy_init)>(libcurl(), "curl_easy_init");
    return own();
}

extern "C" void curl_easy_cleanup(CURL* curl)
{
    static auto* const own = lazyFunction<decltype(curl_easy_cleanup)>(libcurl(), "curl_easy_cleanup");
    // Cleanup goes through the same lazily loaded library. If no earlier call has loaded it, this
    // call loads it first.
    own(curl);
}

extern "C" void curl_easy_reset(CURL* curl)
{
    static auto* const own = lazyFunction<decltype(curl_easy_reset)>(libcurl(), "curl_easy_reset");
    own(curl);
}

extern "C" const char* curl_easy_strerror(CURLcode code)
{
    static auto* const own = lazyFunction<decltype(curl_easy_strerror)>(libcurl(), "curl_easy_strerror");
    // The text returned belongs to libcurl and is handed back as is.
    return own(code);
}

extern "C" CURLM* curl_multi_init()
{
    static auto* const own = lazyFunction<decltype(curl_multi_init)>(libcurl(), "curl_multi_init");
    return own();
}

extern "C" CURLMcode curl_multi_cleanup(CURLM* multi)
{
    static auto* const own = lazyFunction<decltype(curl_multi_cleanup)>(libcurl(), "curl_multi_cleanup");
    return own(multi);
}

extern "C" CURLMcode curl_multi_add_handle(CURLM* multi, CURL* easy)
{
    static auto* const own = lazyFunction<decltype(curl_multi_add_handle)>(libcurl(), "curl_multi_add_handle");
    return own(multi, easy);
}

extern "C" CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* easy)
{
    static auto* const own = lazyFunction<decltype(curl_multi_remove_handle)>(libcurl(), "curl_multi_remove_handle");
    return own(multi, easy);
}

extern "C" CURLMsg* curl_multi_info_read(CURLM* multi, int* msgsInQueue)
{
    static auto* const own = lazyFunction<decltype(curl_multi_info_read)>(libcurl(), "curl_multi_info_read");
    // msgsInQueue is filled by libcurl itself; the wrapper only forwards the pointer.
    return own(multi, msgsInQueue);
}

extern "C" CURLMcode curl_multi_perform(CURLM* multi, int* runningHandles)
{
    static auto* const own = lazyFunction<decltype(curl_multi_perform)>(libcurl(), "curl_multi_perform");
    return own(multi, runningHandles);
}

extern "C" CURLMcode curl_multi_poll(CURLM* multi, struct curl_waitfd extraFds[], unsigned int extraNfds, int timeoutMs, int* ret)
{
    static auto* const own = lazyFunction<decltype(curl_multi_poll)>(libcurl(), "curl_multi_poll");
    // All five arguments, including the array of extra descriptors and its count, are forwarded in
    // order.
    return own(multi, extraFds, extraNfds, timeoutMs, ret);
}

extern "C" struct curl_slist* curl_slist_append(struct curl_slist* list, const char* data)
{
    static auto* const own = lazyFunction<decltype(curl_slist_append)>(libcurl(), "curl_slist_append");
    // The list head that libcurl returns is passed back, so the caller keeps chaining appends
    // exactly as with libcurl itself.
    return own(list, data);
}

extern "C" void curl_slist_free_all(struct curl_slist* list)
{
    static auto* const own = lazyFunction<decltype(curl_slist_free_all)>(libcurl(), "curl_slist_free_all");
    own(list);
}

extern "C" curl_mime* curl_mime_init(CURL* easy)
{
    static auto* const own = lazyFunction<decltype(curl_mime_init)>(libcurl(), "curl_mime_init");
    return own(easy);
}

extern "C" void curl_mime_free(curl_mime* mime)
{
    static auto* const own = lazyFunction<decltype(curl_mime_free)>(libcurl(), "curl_mime_free");
    own(mime);
}

extern "C" curl_mimepart* curl_mime_addpart(curl_mime* mime)
{
    static auto* const own = lazyFunction<decltype(curl_mime_addpart)>(libcurl(), "curl_mime_addpart");
    return own(mime);
}

extern "C" CURLcode curl_mime_data(curl_mimepart* part, const char* data, size_t size)
{
    static auto* const own = lazyFunction<decltype(curl_mime_data)>(libcurl(), "curl_mime_data");
    return own(part, data, size);
}

extern "C" CURLcode curl_mime_filename(curl_mimepart* part, const char* filename)
{
    static auto* const own = lazyFunction<decltype(curl_mime_filename)>(libcurl(), "curl_mime_filename");
    return own(part, filename);
}

extern "C" CURLcode curl_mime_type(curl_mimepart* part, const char* mimetype)
{
    static auto* const own = lazyFunction<decltype(curl_mime_type)>(libcurl(), "curl_mime_type");
    return own(part, mimetype);
}

extern "C" CURLcode curl_mime_encoder(curl_mimepart* part, const char* encoding)
{
    static auto* const own = lazyFunction<decltype(curl_mime_encoder)>(libcurl(), "curl_mime_encoder");
    return own(part, encoding);
}

extern "C" CURLcode curl_mime_subparts(curl_mimepart* part, curl_mime* subparts)
{
    static auto* const own = lazyFunction<decltype(curl_mime_subparts)>(libcurl(), "curl_mime_subparts");
    return own(part, subparts);
}

// The variadic two take exactly one more argument, whose type the option's
// number range gives, as libcurl itself reads it.
extern "C" CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...)
{
    using Setopt = CURLcode(CURL*, CURLoption, ...);
    // The real function is called through a pointer of its own variadic type, so the one extra
    // argument reaches it in the type it is read as below.
    static auto* const own = lazyFunction<Setopt>(libcurl(), "curl_easy_setopt");
    va_list arguments;
    va_start(arguments, option);
    CURLcode result;
    // Options below CURLOPTTYPE_OBJECTPOINT carry a long. Options from CURLOPTTYPE_OFF_T up to,
    // but not including, CURLOPTTYPE_BLOB carry a curl_off_t. All the rest carry a pointer. For
    // example, CURLOPTTYPE_OFF_T + 5 is read as a curl_off_t, while CURLOPTTYPE_BLOB + 5 is read
    // as a pointer.
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = own(curl, option, va_arg(arguments, long));
    else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB)
        result = own(curl, option, va_arg(arguments, curl_off_t));
    else
        result = own(curl, option, va_arg(arguments, void*));
    // va_end comes after the single argument has been read and passed on, and before returning.
    va_end(arguments);
    return result;
}

extern "C" CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...)
{
    using Getinfo = CURLcode(CURL*, CURLINFO, ...);
    static auto* const own = lazyFunction<Getinfo>(libcurl(), "curl_easy_getinfo");
    va_list arguments;
    va_start(arguments, info);
    // curl_easy_getinfo always takes a pointer to the variable that receives the value. Reading
    // one void* therefore serves every info kind, and va_end can come before the call.
    void* into = va_arg(arguments, void*);
    va_end(arguments);
    return own(curl, info, into);
}
