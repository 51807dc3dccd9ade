/*
 * Opens libcurl at run time and resolves each function it uses into a Functions table, then runs
 * the library's global set-up. library() keeps the outcome in a function-local static. The first
 * call does the work, and every later call gets the same table or the same error; a failed load is
 * not tried again. The wrappers below reach libcurl only through that table.
 */
#include "mainwindow/CurlLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace Curl {

namespace {

struct Loaded
{
    Functions functions{};
    bool ok = false;
    QString error;
};

template <class F>
bool resolve(void* handle, const char* name, F& target)
{
    // dlsym yields a void pointer, which is cast to the function-pointer type of the field.
    target = reinterpret_cast<F>(dlsym(handle, name));
    return target != nullptr;
}

Loaded load()
{
    Loaded l;
    // RTLD_NOW resolves every symbol now, so a missing dependency fails here rather than in the
    // middle of a mail.
    void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        l.error =
            QStringLiteral("the mail library libcurl.so.4 cannot be loaded: ") + QString::fromLocal8Bit(dlerror());
        return l;
    }
    Functions& f = l.functions;
    // The && chain stops at the first missing name and leaves the later pointers null. ok then
    // stays false, so the partial table is never handed out.
    const bool all =
        resolve(handle, "curl_global_init", f.globalInit) && resolve(handle, "curl_easy_init", f.easyInit) &&
        resolve(handle, "curl_easy_setopt", f.easySetopt) && resolve(handle, "curl_easy_perform", f.easyPerform) &&
        resolve(handle, "curl_easy_getinfo", f.easyGetinfo) && resolve(handle, "curl_easy_cleanup", f.easyCleanup) &&
        resolve(handle, "curl_easy_strerror", f.easyStrerror) && resolve(handle, "curl_slist_append", f.slistAppend) &&
        resolve(handle, "curl_slist_free_all", f.slistFreeAll);
    if (!all) {
        l.error = QStringLiteral("the mail library libcurl.so.4 lacks a function this program needs");
        return l;
    }
    // The global set-up runs once, before any transfer is made.
    if (f.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        l.error = QStringLiteral("the mail library libcurl.so.4 could not be set up");
        return l;
    }
    l.ok = true;
    return l;
}

} // namespace

const Functions* library(QString* error)
{
    static const Loaded loaded = load();
    if (!loaded.ok && error)
        *error = loaded.error;
    return loaded.ok ? &loaded.functions : nullptr;
}

CURL* easyInit(QString* error)
{
    const Functions* f = library(error);
    if (!f)
        return nullptr;
    CURL* curl = f->easyInit();
    if (!curl && error)
        *error = QStringLiteral("out of memory");
    return curl;
}

CURLcode perform(CURL* curl)
{
    // This wrapper and those below use library() without a check. They may only be called after
    // easyInit has succeeded, because library() returns nullptr otherwise.
    return library()->easyPerform(curl);
}

CURLcode getinfo(CURL* curl, CURLINFO info, long* value)
{
    return library()->easyGetinfo(curl, info, value);
}

void cleanup(CURL* curl)
{
    library()->easyCleanup(curl);
}

const char* strerror(CURLcode code)
{
    return library()->easyStrerror(code);
}

curl_slist* slistAppend(curl_slist* list, const char* text)
{
    return library()->slistAppend(list, text);
}

void slistFreeAll(curl_slist* list)
{
    library()->slistFreeAll(list);
}

} // namespace Curl
