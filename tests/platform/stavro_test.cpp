#include <gtest/gtest.h>

#include "olmix/environ.h"
#include "stavro/stavro.h"
#include "support/test_files.h"

TEST(Stavro, LoadsCatalogsFromTheProductFolder)
{
    brisel_test::TempDir dir;
    std::filesystem::create_directory(dir.file("catalogs"));
    brisel_test::writeBytes(dir.file("catalogs") / "things.cat", "key=value \xc3\xa4\n");
    brisel_test::writeBytes(dir.file("catalogs") / "broken.cat", "no separator\n");

    const std::wstring before = stavro::setProductDirectory(dir.path().wstring());
    EXPECT_EQ(stavro::IProductLocations::get()->getProductDirectory(), dir.path().wstring());
    const SOVA_2_9::catalog_t* cat = stavro::getMessageCatalog(L"things");
    EXPECT_EQ(cat->message(L"key").raw(), L"value \u00e4");
    EXPECT_EQ(stavro::getMessageCatalog(L"things"), cat); // loaded once
    EXPECT_TRUE(stavro::getMessageCatalog(L"broken")->isNil());
    EXPECT_TRUE(stavro::getMessageCatalog(L"absent")->isNil());
    EXPECT_TRUE(stavro::getMessageCatalog(L"../catalogs/things")->isNil()); // names, not paths
    stavro::setProductDirectory(L"");
    EXPECT_EQ(stavro::IProductLocations::get()->getProductDirectory(), before);
    EXPECT_FALSE(before.empty());
}

TEST(Stavro, ConfigurationTypeTwoNamesTheMetricCatalog)
{
    EXPECT_EQ(stavro::IConfigDescriptorRegistry::get()->getMessageCatalogName(2), L"metrics");
    EXPECT_EQ(stavro::IConfigDescriptorRegistry::get()->getMessageCatalogName(7), L"");
}

TEST(Stavro, SuiteEnvironmentGoesThroughTheEnvironmentLookup)
{
    auto previous =
        olmix2::set_environ_function([](const std::wstring& name) { return name == L"EXPERIMENTAL" ? L"1" : L""; });
    EXPECT_EQ(stavro::SuiteEnvVariable(L"EXPERIMENTAL").value(), L"1");
    EXPECT_TRUE(stavro::SuiteEnvVariable(L"OTHER").empty());
    olmix2::set_environ_function(previous);
}
