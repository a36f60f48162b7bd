#pragma once

#include <QString>

#include <curl/curl.h>

#include <variant>

/**
 * The libcurl functions the transport calls, looked up in the shared library at run time.
 * The program does not link libcurl: it and the libraries it brings (TLS, LDAP, SSH, ...)
 * take several milliseconds to load and relocate and megabytes of pages, which would all
 * come before the status item could show. The transport loads it with its first request,
 * on a thread of its own.
 */
struct CurlLibrary
{
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_setopt) multi_setopt = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_assign) multi_assign = nullptr;
    decltype(&::curl_multi_socket_action) multi_socket_action = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;

    /**
     * Loads libcurl and initialises it; why not, when it cannot. Blocks for as long as the
     * dynamic linker takes, so it runs off the main thread.
     */
    [[nodiscard]] static std::variant<CurlLibrary, QString> load();
};
