#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

#include "tests/support/test_folder.h"

using platform::CDynamicLibrary;

namespace {

TEST(DynamicLibrary, LoadsByAbsolutePathAndFindsExportedSymbols) {
    CDynamicLibrary lib;
    ASSERT_TRUE(lib.Load(PLATFORM_TEST_PLUGIN)) << lib.LastError();
    EXPECT_TRUE(lib.IsLoaded());
    EXPECT_EQ(lib.Path(), PLATFORM_TEST_PLUGIN);
    auto add = lib.Function<int (*)(int, int)>("QuentaTestAdd");
    ASSERT_NE(add, nullptr) << lib.LastError();
    EXPECT_EQ(add(2, 40), 42);
    auto name = lib.Function<const char* (*)()>("QuentaTestName");
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name(), "plugin");
}

TEST(DynamicLibrary, MissingOrHiddenSymbolGivesNullAndError) {
    CDynamicLibrary lib;
    ASSERT_TRUE(lib.Load(PLATFORM_TEST_PLUGIN));
    for (const char* symbol : {"NoSuchFunction", "QuentaTestHidden", ""}) {
        EXPECT_EQ(lib.Symbol(symbol), nullptr) << symbol;
        EXPECT_FALSE(lib.LastError().empty()) << symbol;
    }
    // A failed look-up leaves the library usable.
    EXPECT_NE(lib.Symbol("QuentaTestAdd"), nullptr);
    EXPECT_TRUE(lib.LastError().empty());
}

TEST(DynamicLibrary, BadPathsAreRefusedWithAnError) {
    for (const std::string& path : {std::string("/nonexistent/libnothing.so"), std::string("libm.so.6"),
                                    std::string("relative/lib.so"), std::string()}) {
        CDynamicLibrary lib;
        EXPECT_FALSE(lib.Load(path)) << path;
        EXPECT_FALSE(lib.IsLoaded());
        EXPECT_FALSE(lib.LastError().empty()) << path;
        EXPECT_EQ(lib.Symbol("QuentaTestAdd"), nullptr);
    }
}

TEST(DynamicLibrary, NotAnElfFileIsRefused) {
    TestFolder folder;
    WriteText(folder.File("fake.so"), "not a library\n");
    CDynamicLibrary lib;
    EXPECT_FALSE(lib.Load(folder.File("fake.so")));
    EXPECT_FALSE(lib.LastError().empty());
}

TEST(DynamicLibrary, UnloadAndMoveKeepOneOwner) {
    CDynamicLibrary a;
    ASSERT_TRUE(a.Load(PLATFORM_TEST_PLUGIN));
    CDynamicLibrary b(std::move(a));
    EXPECT_FALSE(a.IsLoaded());
    EXPECT_TRUE(b.IsLoaded());
    EXPECT_NE(b.Symbol("QuentaTestAdd"), nullptr);
    CDynamicLibrary c;
    c = std::move(b);
    EXPECT_TRUE(c.IsLoaded());
    c.Unload();
    EXPECT_FALSE(c.IsLoaded());
    EXPECT_EQ(c.Symbol("QuentaTestAdd"), nullptr);
    // Loading again after unloading works.
    EXPECT_TRUE(c.Load(PLATFORM_TEST_PLUGIN));
}

}  // namespace
