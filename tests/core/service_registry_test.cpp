/*
 * Exercises a registry that maps a C++ type to a way of obtaining a shared instance: a ready
 * object, a factory run on first use, or a factory run on each request, with or without
 * parameters. Lookups go by the type given at registration, so the small types below stand for an
 * interface, its implementation and parameterised screens. Misuse is expected as std::logic_error,
 * while an error thrown by a factory passes through to the caller.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/service_registry.h"

using namespace kestrix;

namespace {

struct DataSource {
    virtual ~DataSource() = default;
    virtual std::string name() const = 0;
};
struct FfiDataSource : DataSource {
    std::string name() const override { return "ffi"; }
};
struct Screen {
    std::string target;
    int index = 0;
};
// Adds no members but is a type of its own, so it can have a registration separate from Screen.
struct VehicleScreen : Screen {};

}  // namespace

TEST(ServiceRegistry, LazySingletonThatThrowsIsRetriedAndThenKept) {
    ServiceRegistry registry;
    int attempts = 0;
    registry.registerLazySingleton<DataSource>([&]() -> std::shared_ptr<DataSource> {
        if (++attempts == 1) throw std::runtime_error("feature not offered");
        return std::make_shared<FfiDataSource>();
    });
    EXPECT_THROW(registry.get<DataSource>(), std::runtime_error);
    // A failed creation leaves the registration in place, which is what lets the next get run the
    // factory again.
    EXPECT_TRUE(registry.isRegistered<DataSource>());

    auto first = registry.get<DataSource>();
    auto second = registry.get<DataSource>();
    // Three calls to get ran the factory twice: one throw and one success. The third was served
    // from the kept instance.
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->name(), "ffi");
}

TEST(ServiceRegistry, FactoriesMakeANewInstanceEachTimeFromTheirParameters) {
    ServiceRegistry registry;
    registry.registerFactory<Screen>([] { return std::make_shared<Screen>(); });
    registry.registerFactoryParam<FfiDataSource, std::string>(
        [](std::string) { return std::make_shared<FfiDataSource>(); });
    registry.registerFactoryParam<VehicleScreen, std::string, int>([](std::string target, int index) {
        auto screen = std::make_shared<VehicleScreen>();
        screen->target = std::move(target);
        screen->index = index;
        return screen;
    });

    EXPECT_NE(registry.get<Screen>(), registry.get<Screen>());
    // The argument is spelled as std::string to match the registered parameter type; a bare
    // literal would be a const char array.
    EXPECT_NE(registry.get<FfiDataSource>(std::string("a")), registry.get<FfiDataSource>(std::string("a")));
    auto screen = registry.get<VehicleScreen>(std::string("vehicle 1"), 3);
    EXPECT_EQ(screen->target, "vehicle 1");
    EXPECT_EQ(screen->index, 3);
    // Wrong parameter types or a missing parameter are programming errors.
    EXPECT_THROW(registry.get<VehicleScreen>(std::string("vehicle 1")), std::logic_error);
    EXPECT_THROW(registry.get<VehicleScreen>(), std::logic_error);
}

TEST(ServiceRegistry, SingletonIsRegisteredUnderItsInterface) {
    ServiceRegistry registry;
    auto instance = std::make_shared<FfiDataSource>();
    registry.registerSingleton<DataSource>(instance);
    EXPECT_EQ(registry.get<DataSource>(), instance);
    // The implementation is not found under its own type, although the registered object is one.
    EXPECT_FALSE(registry.isRegistered<FfiDataSource>());
    EXPECT_THROW(registry.get<FfiDataSource>(), std::logic_error);
    // A second registration for the same type is refused, even with the identical instance.
    EXPECT_THROW(registry.registerSingleton<DataSource>(instance), std::logic_error);
}

TEST(ServiceRegistry, ResetDropsEveryRegistration) {
    ServiceRegistry registry;
    std::weak_ptr<DataSource> made;
    registry.registerLazySingleton<DataSource>([] { return std::make_shared<FfiDataSource>(); });
    registry.registerFactory<Screen>([] { return std::make_shared<Screen>(); });
    // The returned shared_ptr dies at the end of this statement, so the registry is the last owner
    // and expired() after reset proves that it let go.
    made = registry.get<DataSource>();
    registry.reset();
    EXPECT_FALSE(registry.isRegistered<DataSource>());
    EXPECT_FALSE(registry.isRegistered<Screen>());
    EXPECT_TRUE(made.expired());
    // After a reset the same type registers again without counting as a duplicate.
    registry.registerFactory<Screen>([] { return std::make_shared<Screen>(); });
    EXPECT_TRUE(registry.isRegistered<Screen>());
}
