// libcurl's entry points that the internet client calls, found in the shared library when
// the first session opens, so that a run that never downloads never loads libcurl and the
// libraries it brings with it.
#pragma once

#include <curl/curl.h>

#include <string>

namespace tw::inet {

struct CurlLibrary {
    CURLcode (*global_init)(long flags);
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL* easy, CURLoption option, ...);
    CURLcode (*easy_getinfo)(CURL* easy, CURLINFO info, ...);
    CURLcode (*easy_pause)(CURL* easy, int bitmask);
    void (*easy_cleanup)(CURL* easy);
    CURLM* (*multi_init)();
    CURLMcode (*multi_add_handle)(CURLM* multi, CURL* easy);
    CURLMcode (*multi_remove_handle)(CURLM* multi, CURL* easy);
    CURLMcode (*multi_perform)(CURLM* multi, int* running);
    CURLMcode (*multi_poll)(CURLM* multi, curl_waitfd* extra, unsigned int count, int timeoutMs,
                            int* ready);
    CURLMsg* (*multi_info_read)(CURLM* multi, int* left);
    CURLMcode (*multi_cleanup)(CURLM* multi);
    curl_slist* (*slist_append)(curl_slist* list, const char* text);
    void (*slist_free_all)(curl_slist* list);
};

// The table, loaded on the first call; nullptr when the library or one of the entry points
// cannot be found, with *why naming which. Every later call gives the same answer.
const CurlLibrary* LoadCurl(std::string* why);

// The loaded table, for code that runs only once a session is open (LoadCurl succeeded).
const CurlLibrary& Curl();

} // namespace tw::inet
