// Values between scripts' texts and variants: the one conversion to text,
// texts to variants of a type, field arguments, data types to variant types.
#pragma once
#include <string>

#include "com/variant.h"

namespace dbp {

// Code 1 with the text; 16 for types scripts cannot see, 21 when out of memory.
int dbplugVariantToString(const VARIANT& v, std::u16string& out);
int StringToVariant(const std::u16string& text, VARTYPE vt, VARIANT& out);
// "7" is index 7; "07", "+1", " 1" and "A" are names.
void StringToIndexVariant(const std::u16string& text, com::Variant& out);
VARTYPE DataTypeToVarType(long adoType);
struct DateFields {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
DateFields VariantDateToFields(double date);
// Integer value of a script argument as the C run time reads it (blanks, a
// sign, digits; 0 without digits).
long ArgInt(const std::u16string& text);
std::u16string Decimal(long long v);

}  // namespace dbp
