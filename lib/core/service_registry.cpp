#include "core/service_registry.h"

namespace kestrix {

std::shared_ptr<void> ServiceRegistry::createLazy(Entry& entry) {
    if (entry.instance) return entry.instance;
    if (entry.creating) {
        throw std::logic_error(("ServiceRegistry: " + entry.name + " depends on itself").toStdString());
    }
    entry.creating = true;
    std::shared_ptr<void> instance;
    try {
        instance = entry.create();
    } catch (...) {
        entry.creating = false;
        throw;
    }
    entry.creating = false;
    // Registrations made by the creation leave `entry` where it is (node-based map).
    entry.instance = instance;
    return instance;
}

void ServiceRegistry::reset() {
    // Instances may look the registry up while they are destroyed; they find it empty.
    auto entries = std::move(_entries);
    _entries.clear();
    entries.clear();
}

ServiceRegistry& sl() {
    static ServiceRegistry registry;
    return registry;
}

}  // namespace kestrix
