// What the source and assembly model tests build on: base record sets in the provider's field
// order (instructions: address, size, line, jump target, label, text; source: line, text) and a
// target whose function instance yields scripted code ranges. The record sets and the tabular
// test model come from the tabular model's test support.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/model_test_support.h"
#include "quor/target.h"
#include "quor/target_objects.h"
#include "stavro/stavro.h"
#include "support/fake_target.h"
#include "support/test_files.h"

namespace brisel_test {

struct Instruction {
    std::uint64_t address = 0;
    std::uint64_t size = 1;
    std::uint64_t jumpTarget = ~std::uint64_t(0);
    std::wstring label;
    std::wstring text;
};

// One record per instruction, fields in the provider's order; values of tag 9 (unsigned 64-bit).
inline olmix2::sptr_t<quor4_2::IRecordSet> instructionRecords(const std::vector<Instruction>& instructions)
{
    std::vector<variant_t> addresses, sizes, lines, jumps, labels, texts;
    for (const Instruction& i : instructions) {
        addresses.emplace_back((unsigned long long)i.address);
        sizes.emplace_back((unsigned long long)i.size);
        lines.emplace_back(0ull);
        jumps.emplace_back((unsigned long long)i.jumpTarget);
        labels.emplace_back(i.label);
        texts.emplace_back(i.text);
    }
    auto* records = new MemoryRecordSet;
    records->add(L"rva", quor4_2::FT_INTEGER, addresses)
        .add(L"size", quor4_2::FT_INTEGER, sizes)
        .add(L"line", quor4_2::FT_INTEGER, lines)
        .add(L"jump_target", quor4_2::FT_INTEGER, jumps)
        .add(L"label", quor4_2::FT_TEXT, labels)
        .add(L"text", quor4_2::FT_TEXT, texts);
    return share(records);
}

// One record per line: the line value and the text as given.
inline olmix2::sptr_t<quor4_2::IRecordSet> sourceRecords(std::vector<variant_t> lines, std::vector<variant_t> texts)
{
    auto* records = new MemoryRecordSet;
    records->add(L"line", quor4_2::FT_INTEGER, std::move(lines)).add(L"text", quor4_2::FT_TEXT, std::move(texts));
    return share(records);
}

// A code range whose start and size may be unavailable.
struct ScriptedRange {
    std::optional<std::uint64_t> start;
    std::optional<std::uint64_t> size;
};

class FakeCodeRange : public olmix2::ref_counter_t<quor4_2::ICodeRange> {
public:
    FakeCodeRange(std::vector<ScriptedRange> ranges, std::size_t index) : m_ranges(std::move(ranges)), m_index(index) {}
    bool getStartAddress(std::uint64_t& address) const override
    {
        const auto& start = m_ranges[m_index].start;
        if (start)
            address = *start;
        return start.has_value();
    }
    bool getSize(std::uint64_t& size) const override
    {
        ++sizeAsked;
        const auto& scripted = m_ranges[m_index].size;
        if (scripted)
            size = *scripted;
        return scripted.has_value();
    }
    int getNext(olmix2::sptr_t<quor4_2::ICodeRange>& next) const override
    {
        next = m_index + 1 < m_ranges.size() ? new FakeCodeRange(m_ranges, m_index + 1) : nullptr;
        return next ? quor4_2::QR_OK : quor4_2::QR_TARGET_NOT_FOUND;
    }

    static inline int sizeAsked = 0;

private:
    std::vector<ScriptedRange> m_ranges;
    std::size_t m_index;
};

class FakeFunctionInstance : public olmix2::ref_counter_t<quor4_2::IFunctionInstance> {
public:
    explicit FakeFunctionInstance(std::vector<ScriptedRange> ranges) : m_ranges(std::move(ranges)) {}
    std::int64_t getId() const override { return 1; }
    int getFunction(olmix2::sptr_t<quor4_2::IFunction>& function) const override
    {
        function = nullptr;
        return quor4_2::QR_TARGET_NOT_FOUND;
    }
    int getFirstCodeRange(olmix2::sptr_t<quor4_2::ICodeRange>& range) const override
    {
        range = m_ranges.empty() ? nullptr : new FakeCodeRange(m_ranges, 0);
        return range ? quor4_2::QR_OK : quor4_2::QR_TARGET_NOT_FOUND;
    }

private:
    std::vector<ScriptedRange> m_ranges;
};

// A function-instance target with the given code ranges; without ranges (nullopt) it has no
// function instance at all.
class RangeTarget : public FakeTarget {
public:
    explicit RangeTarget(std::optional<std::vector<ScriptedRange>> ranges) : m_ranges(std::move(ranges)) {}
    int getFunctionInstance(olmix2::sptr_t<quor4_2::IFunctionInstance>& instance) const override
    {
        instance = m_ranges ? new FakeFunctionInstance(*m_ranges) : nullptr;
        return instance ? quor4_2::QR_OK : quor4_2::QR_TARGET_NOT_FOUND;
    }

private:
    std::optional<std::vector<ScriptedRange>> m_ranges;
};

inline olmix2::sptr_t<quor4_2::ITarget> rangeTarget(std::vector<ScriptedRange> ranges)
{
    return olmix2::sptr_t<quor4_2::ITarget>(new RangeTarget(std::move(ranges)));
}

// A product folder of the test's own, so that the module catalog ("brisel") and the common catalog
// ("vantri") hold exactly the texts given ("key=text" lines); the default folder comes back at
// the end.
class CatalogFolder {
public:
    CatalogFolder(const std::string& moduleTexts, const std::string& commonTexts)
    {
        std::filesystem::create_directories(m_dir.file("catalogs"));
        writeBytes(m_dir.file("catalogs/brisel.cat"), moduleTexts);
        writeBytes(m_dir.file("catalogs/vantri.cat"), commonTexts);
        stavro::setProductDirectory(m_dir.path().wstring());
    }
    ~CatalogFolder() { stavro::setProductDirectory(std::wstring()); }
    CatalogFolder(const CatalogFolder&) = delete;
    CatalogFolder& operator=(const CatalogFolder&) = delete;

private:
    TempDir m_dir;
};

} // namespace brisel_test
