/*
 * Checks how stavro finds message catalogs under a product directory, names the catalog of a
 * configuration type, reads suite variables and parses session files. Catalogs are loaded by name
 * from a "catalogs" subfolder, kept after the first load, and replaced by the nil catalog when
 * missing or malformed. Session files are split into named sections of typed values and state
 * storages, with each error reported by its line number. Loading enforces a size limit before the
 * text is parsed.
 */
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

    // setProductDirectory returns the directory it replaces, and the test keeps that value to
    // compare against after resetting.
    const std::wstring before = stavro::setProductDirectory(dir.path().wstring());
    EXPECT_EQ(stavro::IProductLocations::get()->getProductDirectory(), dir.path().wstring());
    const SOVA_2_9::catalog_t* cat = stavro::getMessageCatalog(L"things");
    EXPECT_EQ(cat->message(L"key").raw(), L"value \u00e4");
    // A second lookup gives the same pointer, so the catalog is cached.
    EXPECT_EQ(stavro::getMessageCatalog(L"things"), cat); // loaded once
    // A file that fails to parse yields the nil catalog, just as a missing file does.
    EXPECT_TRUE(stavro::getMessageCatalog(L"broken")->isNil());
    EXPECT_TRUE(stavro::getMessageCatalog(L"absent")->isNil());
    EXPECT_TRUE(stavro::getMessageCatalog(L"../catalogs/things")->isNil()); // names, not paths
    // An empty directory brings back the one in place before the test.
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
    // The lookup is replaced for the duration of the test, and the previous function is put back
    // afterwards.
    auto previous =
        olmix2::set_environ_function([](const std::wstring& name) { return name == L"EXPERIMENTAL" ? L"1" : L""; });
    EXPECT_EQ(stavro::SuiteEnvVariable(L"EXPERIMENTAL").value(), L"1");
    // A name that the lookup maps to "" counts as empty.
    EXPECT_TRUE(stavro::SuiteEnvVariable(L"OTHER").empty());
    olmix2::set_environ_function(previous);
}

#include "stavro/session_storage.h"

TEST(SessionStorage, NamedStoragesAndTypedValues)
{
    olmix2::sptr_t<stavro::SessionStorage> session(new stavro::SessionStorage);
    std::wstring error;
    // Sections are written [name], a value can be typed as key:type=value, and [state:name] opens
    // a state storage.
    ASSERT_TRUE(session->parse("# demo\n[briselPane]\ndataCallsitePath = /work/app.c:main\n"
                               "[internal]\nname=Pane \xc3\xa4\ncount:int = -3\nratio:double=0.5\n"
                               "[state:hotspots]\nwidth:int=10\n",
                               &error))
        << std::string(error.begin(), error.end());

    const olmix2::variant_t none;
    auto pane = session->getStorage(L"briselPane");
    ASSERT_TRUE(pane);
    // An untyped value is kept as a wide string.
    EXPECT_EQ(pane->getValue(L"dataCallsitePath", none), olmix2::variant_t(std::wstring(L"/work/app.c:main")));
    auto internal = session->getStorage(L"internal");
    EXPECT_EQ(internal->getValue(L"name", none).wide(), std::wstring(L"Pane \u00e4"));
    EXPECT_EQ(internal->getValue(L"count", none).asInt64(), -3);
    // ":int" values are stored as 64-bit signed integers.
    EXPECT_EQ(internal->getValue(L"count", none).tag(), olmix2::VT_I64);
    EXPECT_DOUBLE_EQ(internal->getValue(L"ratio", none).asDouble(), 0.5);
    // A missing key gives the default that was passed in, here an empty variant.
    EXPECT_TRUE(internal->getValue(L"missing", none).isEmpty());
    EXPECT_FALSE(session->getStorage(L"absent"));
    // The state section is found by the name after "state:".
    EXPECT_TRUE(session->getStateStorage(L"hotspots"));
    EXPECT_FALSE(session->getStateStorage(L"other"));

    olmix2::variant_bag_t bag;
    bag.put(L"k", 1);
    // stateStorage, unlike getStateStorage, is used here to write a bag.
    session->stateStorage(L"hotspots")->setBag(L"state", bag);
    EXPECT_EQ(session->getStateStorage(L"hotspots")->getBag(L"state", {}).size(), 1u);
    EXPECT_TRUE(session->getStateStorage(L"hotspots")->getBag(L"other", {}).empty());
}

TEST(SessionStorage, MalformedLinesAreNamed)
{
    // Each message gives the 1-based line number, then the problem.
    const std::pair<const char*, const wchar_t*> cases[] = {
        {"[a]\nno separator\n", L"line 2: expected key=value"},
        {"key=value\n", L"line 1: a value before the first [section]"},
        {"[a]\nn:int=12x\n", L"line 2: not an integer: 12x"},
        {"[a]\nn:date=1\n", L"line 2: unknown value type: date"},
        {"[a\n", L"line 1: a section name is written [name]"},
    };
    for (const auto& [text, message] : cases) {
        olmix2::sptr_t<stavro::SessionStorage> session(new stavro::SessionStorage);
        std::wstring error;
        EXPECT_FALSE(session->parse(text, &error));
        EXPECT_EQ(error, message);
    }
    olmix2::sptr_t<stavro::SessionStorage> session(new stavro::SessionStorage);
    std::wstring error;
    EXPECT_FALSE(session->load("/no/such/session.ini", &error));
    EXPECT_EQ(error, L"cannot read /no/such/session.ini: no such file");
}

// A session file may be as large as the limit and no larger; the last key of a file at the limit
// is read, so the whole file was.
TEST(SessionStorage, AFileAtTheSizeLimitLoadsAndOneByteMoreIsRefused)
{
    // The limit is 1 MiB, 1048576 bytes.
    constexpr std::size_t kLimit = 1024 * 1024;
    const std::string head = "[a]\n#";
    const std::string tail = "\nlast=yes\n";
    // The head is 5 bytes and the tail 10, so 1048561 '#' characters continue the comment line
    // that the head starts.
    const std::string atLimit = head + std::string(kLimit - head.size() - tail.size(), '#') + tail;
    ASSERT_EQ(atLimit.size(), kLimit);
    brisel_test::TempDir dir;
    brisel_test::writeBytes(dir.file("limit.ini"), atLimit);
    // One extra leading byte puts this file one byte over the limit.
    brisel_test::writeBytes(dir.file("over.ini"), "#" + atLimit);

    olmix2::sptr_t<stavro::SessionStorage> session(new stavro::SessionStorage);
    std::wstring error;
    ASSERT_TRUE(session->load(dir.file("limit.ini").string(), &error)) << std::string(error.begin(), error.end());
    ASSERT_TRUE(session->getStorage(L"a"));
    EXPECT_EQ(session->getStorage(L"a")->getValue(L"last", olmix2::variant_t()).wide(), std::wstring(L"yes"));

    olmix2::sptr_t<stavro::SessionStorage> over(new stavro::SessionStorage);
    EXPECT_FALSE(over->load(dir.file("over.ini").string(), &error));
    // The refusal is reported as a size error, not as a parse error of the shifted text.
    EXPECT_EQ(error, L"cannot read " + dir.file("over.ini").wstring() +
                         L": larger than 1024 KiB, too large for a session file");
    // A refused file leaves no sections behind.
    EXPECT_FALSE(over->getStorage(L"a"));
}
