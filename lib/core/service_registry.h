#pragma once

#include <QString>
#include <any>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <typeindex>
#include <unordered_map>

#include "core/type_name.h"

namespace kestrix {

// Type-keyed registry of the process's services. Each registration is made under an interface
// type and holds the implementation. Used on the UI thread only.
//
//   sl().registerLazySingleton<LinkRepository>([] { return std::make_shared<LinkRepositoryImpl>(...); });
//   auto repo = sl().get<LinkRepository>();
//   sl().registerFactoryParam<VehicleConfigBloc, VehicleTarget>(
//       [](VehicleTarget t) { return std::make_shared<VehicleConfigBloc>(std::move(t)); });
//   auto bloc = sl().get<VehicleConfigBloc>(target);
//
// Looking up a type that is not registered, registering a type twice or calling a factory with
// parameter types other than the registered ones are programming errors (std::logic_error).
class ServiceRegistry {
  public:
    ServiceRegistry() = default;
    ServiceRegistry(const ServiceRegistry&) = delete;
    ServiceRegistry& operator=(const ServiceRegistry&) = delete;

    // An instance made before registration; every lookup returns it.
    template <typename I>
    void registerSingleton(std::shared_ptr<I> instance) {
        Entry entry = makeEntry<I>(Kind::Singleton);
        entry.instance = std::move(instance);
        add<I>(std::move(entry));
    }

    // Created by the first lookup and kept. A creation that throws stores nothing: the error
    // reaches the caller and the next lookup tries again.
    template <typename I, typename F>
    void registerLazySingleton(F create) {
        Entry entry = makeEntry<I>(Kind::LazySingleton);
        entry.create = erase<I>(std::move(create));
        add<I>(std::move(entry));
    }

    // A new instance from every lookup.
    template <typename I, typename F>
    void registerFactory(F create) {
        Entry entry = makeEntry<I>(Kind::Factory);
        entry.create = erase<I>(std::move(create));
        add<I>(std::move(entry));
    }

    // A new instance from every lookup, made from the arguments given with it (one or two).
    template <typename I, typename... Params, typename F>
    requires(sizeof...(Params) >= 1 && sizeof...(Params) <= 2) void registerFactoryParam(F create) {
        Entry entry = makeEntry<I>(Kind::FactoryParam);
        entry.paramCreate = std::function<std::shared_ptr<I>(std::decay_t<Params>...)>(
            [create = std::move(create)](std::decay_t<Params>... args) -> std::shared_ptr<I> {
                return create(std::move(args)...);
            });
        add<I>(std::move(entry));
    }

    template <typename I>
    std::shared_ptr<I> get() {
        Entry& entry = find<I>();
        switch (entry.kind) {
            case Kind::Singleton:
                return std::static_pointer_cast<I>(entry.instance);
            case Kind::LazySingleton:
                return std::static_pointer_cast<I>(createLazy(entry));
            case Kind::Factory:
                return std::static_pointer_cast<I>(entry.create());
            case Kind::FactoryParam:
                break;
        }
        throw std::logic_error(
            ("ServiceRegistry: " + entry.name + " needs factory parameters").toStdString());
    }

    template <typename I, typename... Args>
    requires(sizeof...(Args) >= 1) std::shared_ptr<I> get(Args&&... args) {
        Entry& entry = find<I>();
        using Create = std::function<std::shared_ptr<I>(std::decay_t<Args>...)>;
        const Create* create =
            entry.kind == Kind::FactoryParam ? std::any_cast<Create>(&entry.paramCreate) : nullptr;
        if (create == nullptr) {
            throw std::logic_error(
                ("ServiceRegistry: " + entry.name + " is not a factory of these parameters").toStdString());
        }
        return (*create)(std::forward<Args>(args)...);
    }

    template <typename I>
    bool isRegistered() const {
        return _entries.contains(std::type_index(typeid(I)));
    }

    // Drops every registration (and so every instance the registry alone keeps).
    void reset();

  private:
    enum class Kind { Singleton, LazySingleton, Factory, FactoryParam };
    struct Entry {
        Kind kind;
        QString name;
        std::shared_ptr<void> instance;
        std::function<std::shared_ptr<void>()> create;
        std::any paramCreate;
        bool creating = false;
    };

    template <typename I>
    static Entry makeEntry(Kind kind) {
        return Entry{kind, typeName(typeid(I)), {}, {}, {}, false};
    }
    template <typename I, typename F>
    static std::function<std::shared_ptr<void>()> erase(F create) {
        return [create = std::move(create)]() -> std::shared_ptr<void> {
            std::shared_ptr<I> instance = create();  // converted to the interface before erasing
            return instance;
        };
    }
    template <typename I>
    void add(Entry entry) {
        const auto [it, inserted] = _entries.try_emplace(std::type_index(typeid(I)), std::move(entry));
        if (!inserted) {
            throw std::logic_error(
                ("ServiceRegistry: " + it->second.name + " is already registered").toStdString());
        }
    }
    template <typename I>
    Entry& find() {
        auto it = _entries.find(std::type_index(typeid(I)));
        if (it == _entries.end()) {
            throw std::logic_error(
                ("ServiceRegistry: " + typeName(typeid(I)) + " is not registered").toStdString());
        }
        return it->second;
    }
    std::shared_ptr<void> createLazy(Entry& entry);

    std::unordered_map<std::type_index, Entry> _entries;
};

// The registry of the process.
ServiceRegistry& sl();

}  // namespace kestrix
