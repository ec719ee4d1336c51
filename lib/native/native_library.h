#pragma once

#include <QString>
#include <memory>

namespace kestrix {

// Where the binding finds the core's functions by name.
class SymbolSource {
public:
    virtual ~SymbolSource() = default;
    // The address of the function `name`. A missing function throws std::invalid_argument with
    // the platform's lookup error.
    virtual void* lookup(const char* name) const = 0;
};

// A source that has no function at all; every lookup fails as for a library lacking it.
class EmptySymbolSource final : public SymbolSource {
public:
    void* lookup(const char* name) const override;
};

// A dynamic library opened by bare file name: the loader's own search applies, which finds it
// beside the executable through the rpath $ORIGIN. Never unloaded: the core's threads may
// still be running when the process ends.
class NativeLibrary final : public SymbolSource {
public:
    // Throws KestrixLibraryLoadException(name, the loader's error).
    static std::shared_ptr<NativeLibrary> open(const QString& name);

    void* lookup(const char* name) const override;
    const QString& name() const { return _name; }

private:
    NativeLibrary(QString name, void* handle) : _name(std::move(name)), _handle(handle) {}

    QString _name;
    void* _handle;
};

}  // namespace kestrix
