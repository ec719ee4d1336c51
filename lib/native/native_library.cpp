#include "native/native_library.h"

#include <dlfcn.h>

#include <mutex>
#include <stdexcept>
#include <string>

#include "core/kestrix_exception.h"

namespace kestrix {

namespace {
// dlerror() keeps one message per thread, cleared by reading; the lock keeps a lookup and the
// read of its error together when several threads resolve at once.
std::mutex& loaderLock() {
    static std::mutex lock;
    return lock;
}
}  // namespace

void* EmptySymbolSource::lookup(const char* name) const {
    throw std::invalid_argument(std::string("undefined symbol: ") + name);
}

std::shared_ptr<NativeLibrary> NativeLibrary::open(const QString& name) {
    std::lock_guard lock(loaderLock());
    dlerror();
    void* handle = dlopen(name.toUtf8().constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = dlerror();
        throw KestrixLibraryLoadException(name, QString::fromUtf8(error != nullptr ? error : "unknown error"));
    }
    return std::shared_ptr<NativeLibrary>(new NativeLibrary(name, handle));
}

void* NativeLibrary::lookup(const char* name) const {
    std::lock_guard lock(loaderLock());
    dlerror();
    void* address = dlsym(_handle, name);
    if (address == nullptr) {
        const char* error = dlerror();
        throw std::invalid_argument(error != nullptr ? error : std::string("undefined symbol: ") + name);
    }
    return address;
}

}  // namespace kestrix
