#pragma once

#include <QString>

#include <curl/curl.h>

// libcurl, loaded when the first mail or sign-in needs it rather than with the program: it
// brings some twenty libraries of its own (TLS, Kerberos, LDAP, SSH, ...), which every start of
// the program would otherwise map and link for nothing. Loaded once, kept for the process's life.
namespace Curl {

struct Functions
{
    CURLcode (*globalInit)(long);
    CURL* (*easyInit)();
    CURLcode (*easySetopt)(CURL*, CURLoption, ...);
    CURLcode (*easyPerform)(CURL*);
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...);
    void (*easyCleanup)(CURL*);
    const char* (*easyStrerror)(CURLcode);
    curl_slist* (*slistAppend)(curl_slist*, const char*);
    void (*slistFreeAll)(curl_slist*);
};

// The library's functions (its global set-up done), or nullptr when it cannot be loaded; then
// `error` says why.
const Functions* library(QString* error = nullptr);

// A new transfer; nullptr when the library is missing (`error` says so) or out of memory.
CURL* easyInit(QString* error = nullptr);

// The calls of an open transfer: only made on one that easyInit gave, so the library is there.
template <class T>
CURLcode setopt(CURL* curl, CURLoption option, T value)
{
    return library()->easySetopt(curl, option, value);
}
CURLcode perform(CURL* curl);
CURLcode getinfo(CURL* curl, CURLINFO info, long* value);
void cleanup(CURL* curl);
const char* strerror(CURLcode code);
curl_slist* slistAppend(curl_slist* list, const char* text);
void slistFreeAll(curl_slist* list);

} // namespace Curl
