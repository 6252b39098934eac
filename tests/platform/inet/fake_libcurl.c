/* A libcurl.so.4 that lacks one of the entry points the internet client needs
 * (curl_multi_poll): put first on the library search path, the client must refuse it whole
 * and say what is missing. None of these is ever called. */
void curl_global_init(void) {}
void curl_easy_init(void) {}
void curl_easy_setopt(void) {}
void curl_easy_getinfo(void) {}
void curl_easy_pause(void) {}
void curl_easy_cleanup(void) {}
void curl_multi_init(void) {}
void curl_multi_add_handle(void) {}
void curl_multi_remove_handle(void) {}
void curl_multi_perform(void) {}
void curl_multi_info_read(void) {}
void curl_multi_cleanup(void) {}
void curl_slist_append(void) {}
void curl_slist_free_all(void) {}
