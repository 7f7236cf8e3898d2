#pragma once
// The table-driven codec between a HART device's variables and the data bytes of its commands.
// A device record derives from HART, owns the variables and files each command's fields once,
// in wire order; Pack and Unpack then walk that table. Nothing else knows a command's layout.
#include <cstdint>
#include <initializer_list>
#include <map>

enum class HartEncoding { U8, S8, U16, S16, S16LE, U24, U32, F32, Date, Bytes, PackedAscii };

enum class HartDirection { Request, Response };

// A HART date as it travels: day, month, year counted from 1900.
struct HartDate {
    uint8_t bytes[3];
};

// A device variable as the table refers to it: where it lives, what it holds and how many
// elements there are room for. Numbers are held in 32 bits whatever their wire width.
struct HartVariable {
    enum class Kind { Unsigned, Signed, Float, Date, Bytes, Text };

    HartVariable(uint32_t& value) : HartVariable(&value, Kind::Unsigned, 1) {}
    HartVariable(int32_t& value) : HartVariable(&value, Kind::Signed, 1) {}
    HartVariable(float& value) : HartVariable(&value, Kind::Float, 1) {}
    HartVariable(HartDate& value) : HartVariable(&value, Kind::Date, 1) {}
    HartVariable(uint8_t& value) : HartVariable(&value, Kind::Bytes, 1) {}
    template <size_t N>
    HartVariable(int32_t (&values)[N]) : HartVariable(values, Kind::Signed, static_cast<int>(N)) {}
    template <size_t N>
    HartVariable(uint8_t (&values)[N]) : HartVariable(values, Kind::Bytes, static_cast<int>(N)) {}
    template <size_t N>
    HartVariable(char (&text)[N]) : HartVariable(text, Kind::Text, static_cast<int>(N)) {}

    void* address;
    Kind kind;
    int elements;

private:
    HartVariable(void* address, Kind kind, int elements) : address(address), kind(kind), elements(elements) {}
};

// One field of a command: its direction, its variable, its element count and its encoding.
struct HartField {
    int command;
    bool isResponse;
    void* requestValue;  // null for response fields
    void* responseValue; // null for request fields
    int count;
    int byteLength; // 0 for the no-data entry of a command without data either way
    uint32_t byteOrderFlag; // 1 little-endian (S16LE only), 0 HART's big-endian
    HartEncoding encoding;
};

// The fields of every command; the fields of one command keep the order they were filed in,
// which is their order on the wire.
using FieldMap = std::multimap<int, HartField>;

// One field as a command's list names it: Request(U16, pidP), Response(Bytes, scratch, 7).
struct HartFieldEntry {
    HartEncoding encoding;
    HartDirection direction;
    HartVariable variable;
    int count; // elements used; -1 all the variable has
};

class HART {
public:
    virtual const FieldMap& GetFieldMap() const = 0;
    virtual FieldMap& GetFieldMap() = 0;

    // Encodes the request fields of command into buffer; returns the bytes written. A command
    // that is not in the table, or has no request fields, writes nothing; encoding stops before
    // a field that would pass capacity.
    int Pack(int command, uint8_t* buffer, int capacity) const;
    // Decodes data into the response variables of command; returns the bytes decoded. Data
    // shorter than the command's response layout is refused whole: -1, and no variable changes,
    // so a short answer never passes stale values off as read. Bytes beyond the layout are left.
    int Unpack(int command, const uint8_t* data, int length);

    // Data bytes of the command's request and response layout; 0 for a command not in the table.
    int RequestLength(int command) const;
    int ResponseLength(int command) const;
    bool HasCommand(int command) const { return GetFieldMap().count(command) != 0; }

    static HartFieldEntry Request(HartEncoding encoding, HartVariable variable, int count = -1)
    {
        return {encoding, HartDirection::Request, variable, count};
    }
    static HartFieldEntry Response(HartEncoding encoding, HartVariable variable, int count = -1)
    {
        return {encoding, HartDirection::Response, variable, count};
    }

protected:
    HART() = default;
    ~HART() = default;
    HART(const HART&) = delete;
    HART& operator=(const HART&) = delete;

    // Files one field under currentCommand, behind those already there. A variable whose kind
    // does not suit the encoding, a count beyond the variable's room or a request field of a
    // response-only encoding is a fault of the table and throws std::logic_error.
    void AddField(HartEncoding encoding, HartDirection direction, HartVariable variable, int count);
    // Sets currentCommand and files the fields in wire order; an empty list files the no-data
    // entry of a command whose request and response are both empty.
    void FileCommand(int command, std::initializer_list<HartFieldEntry> fields);

    int currentCommand = 0; // -1 once the table is complete

private:
    int Length(int command, bool response) const;
};
