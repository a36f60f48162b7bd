/*
 * Loads libcurl at run time with dlopen and fills CurlLibrary's function pointers with dlsym,
 * returning either the filled table or a readable reason. Every symbol is looked up before any is
 * called. Only the first missing name is reported. Global initialisation runs only once all
 * symbols are present.
 */
#include "curllibrary.h"

#include <dlfcn.h>

using namespace Qt::Literals::StringLiterals;

namespace {

/** The library's name for its run-time users (the file that libcurl4-openssl-dev links against). */
constexpr char libraryName[] = "libcurl.so.4";

QString lastLinkerError()
{
    // dlerror reports the most recent linker failure and returns null when none is recorded.
    const char *text = ::dlerror();
    return text ? QString::fromLocal8Bit(text) : u"unknown error"_s;
}

} // namespace

std::variant<CurlLibrary, QString> CurlLibrary::load()
{
    // Never closed: the transport lives as long as the process.
    void *handle = ::dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    // The failure text carries the dynamic linker's own message.
    if (!handle)
        return u"libcurl could not be loaded: "_s + lastLinkerError();

    QString missing;
    // The template parameter is deduced from the member it is given, so one lambda casts to each
    // field's exact pointer type. Keeping only the first missing name makes the message name one
    // symbol.
    const auto find = [handle, &missing]<typename Function>(Function &function, const char *name) {
        function = reinterpret_cast<Function>(::dlsym(handle, name));
        if (!function && missing.isEmpty())
            missing = QString::fromLatin1(name);
    };
    CurlLibrary curl;
    // curl_global_init is needed only here, once, so it is held locally rather than in the table.
    decltype(&::curl_global_init) globalInit = nullptr;
    find(globalInit, "curl_global_init");
    find(curl.easy_init, "curl_easy_init");
    find(curl.easy_setopt, "curl_easy_setopt");
    find(curl.easy_getinfo, "curl_easy_getinfo");
    find(curl.easy_cleanup, "curl_easy_cleanup");
    find(curl.easy_strerror, "curl_easy_strerror");
    find(curl.multi_init, "curl_multi_init");
    find(curl.multi_setopt, "curl_multi_setopt");
    find(curl.multi_add_handle, "curl_multi_add_handle");
    find(curl.multi_remove_handle, "curl_multi_remove_handle");
    find(curl.multi_assign, "curl_multi_assign");
    find(curl.multi_socket_action, "curl_multi_socket_action");
    find(curl.multi_info_read, "curl_multi_info_read");
    find(curl.slist_append, "curl_slist_append");
    find(curl.slist_free_all, "curl_slist_free_all");
    // This check comes before any pointer is called, since globalInit and easy_strerror are among
    // those that may be null.
    if (!missing.isEmpty())
        return u"libcurl lacks "_s + missing;
    // easy_strerror is known to be present here, so it can turn the failing code into text.
    if (const CURLcode code = globalInit(CURL_GLOBAL_DEFAULT); code != CURLE_OK)
        return u"libcurl could not start: "_s + QString::fromUtf8(curl.easy_strerror(code));
    return curl;
}
