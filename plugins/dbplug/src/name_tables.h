// Names of enumeration values and flag sets for dumps and the call trace.
#pragma once
#include <optional>
#include <string>

namespace dbp {

enum class Names {
  CursorLocation, ConnectMode, CursorType, LockType, MarshalOptions, Position, Affect, Resync, SearchDirection,
  ParameterDirection, DataType, Schema
};
enum class Flags {
  RecordStatus, IsolationLevel, EditMode, ObjectState, FieldAttributes, CursorOptions, PersistFormat,
  TransactionAttributes, CommandType, PropertyAttributes
};

// "<UNKNOWN>" for a value the table lacks.
const char16_t* NameOf(Names table, long value);
// The names of the set bits joined by " + "; nothing when the text does not
// fit its 256-unit buffer.
std::optional<std::u16string> FlagsOf(Flags table, long value);
const char16_t* AdoErrorName(long hr);   // nullptr when not an ADO error code
const char16_t* VarTypeName(long vt);

}  // namespace dbp
