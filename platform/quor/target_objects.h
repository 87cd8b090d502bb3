// The objects a target of the data-view provider leads to: its code location, source location,
// function instance with its function and code ranges, module instance and file entries. The
// layouts locate the target row with them and restrict their queries to the target's file.
// Each is immutable and may be read from any thread.
#pragma once

#include <cstdint>

#include "olmix/object_interface.h"
#include "olmix/sptr.h"

namespace quor4_2 {

class ICodeLocation : public olmix2::object_interface_t {
public:
    // The relative address of the instruction; false when the location has none.
    virtual bool getAddress(std::uint64_t& address) const = 0;
};

class ISourceLocation : public olmix2::object_interface_t {
public:
    // The 1-based line; false when the location has none.
    virtual bool getLine(std::uint64_t& line) const = 0;
};

class ICodeRange : public olmix2::object_interface_t {
public:
    virtual bool getStartAddress(std::uint64_t& address) const = 0;
    virtual bool getSize(std::uint64_t& size) const = 0;
    // The next range of the same function instance; null after the last (the code says so too).
    virtual int getNext(olmix2::sptr_t<ICodeRange>& next) const = 0;
};

class IFunction : public olmix2::object_interface_t {
public:
    virtual const wchar_t* getName() const = 0;
    // Where the function starts in its source file, owned by the function; null when unknown.
    virtual const ISourceLocation* getStartLocation() const = 0;
    // The number of source lines the function covers; false when unknown.
    virtual bool getSourceSize(std::uint64_t& lines) const = 0;
};

class IFunctionInstance : public olmix2::object_interface_t {
public:
    virtual std::int64_t getId() const = 0;
    virtual int getFunction(olmix2::sptr_t<IFunction>& function) const = 0;
    // Ranges ascend by start address; null (and a failure code) when the instance has none.
    virtual int getFirstCodeRange(olmix2::sptr_t<ICodeRange>& range) const = 0;
};

// A source file or a binary as the provider's levels know it. Conditions on the level path match
// the id within one result; ".name", ".path" (source) and ".bin_name" (binary) match across
// results.
class IFileEntry : public olmix2::object_interface_t {
public:
    virtual const wchar_t* getLevelPath() const = 0;
    virtual std::int64_t getId() const = 0;
    virtual const wchar_t* getName() const = 0;
    virtual const wchar_t* getPath() const = 0;
};

class IModuleInstance : public olmix2::object_interface_t {
public:
    virtual int getModuleFile(olmix2::sptr_t<IFileEntry>& file) const = 0;
};

} // namespace quor4_2
