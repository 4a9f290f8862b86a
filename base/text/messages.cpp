/*
 * Answers a message key with the provider's text or, when there is no provider or it returns null,
 * with the key itself from a process-wide cache. The provider pointer is atomic, and the provider
 * is called without the cache lock held. Cache entries are never removed, so the pointers handed
 * out stay good while the cache exists.
 */
#include "base/text/messages.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "base/text/string.h"

namespace {

std::atomic<kel_message_provider> provider{nullptr};

struct key_cache {
    std::mutex mutex;
    std::map<std::string, kel_owned<kel_string>, std::less<>> texts;
};

key_cache& cache() {
    static key_cache instance;
    return instance;
}

}  // namespace

void kel_set_message_provider(kel_message_provider p) { provider.store(p, std::memory_order_release); }

kel_message_provider kel_get_message_provider() { return provider.load(std::memory_order_acquire); }

const kel_string* kel_message_text(const char* key) {
    if (!key) key = "";
    if (kel_message_provider p = kel_get_message_provider())
        if (const kel_string* text = p(key)) return text;
    key_cache& c = cache();
    std::lock_guard<std::mutex> hold(c.mutex);
    auto found = c.texts.find(std::string_view(key));
    if (found != c.texts.end()) return found->second.get();
    kel_owned<kel_string> text = kel_make<kel_string>();
    if (!text || !text->set_text(key, 3)) return nullptr;
    try {
        // Map nodes do not move, so strings returned earlier survive later insertions.
        return c.texts.emplace(key, std::move(text)).first->second.get();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::string kel_message_utf8(const char* key) {
    const kel_string* text = kel_message_text(key);
    return text ? text->to_utf8() : std::string();
}
