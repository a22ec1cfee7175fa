/*
 * Turns numbers from ADO and the variant type system into their constant names for text output.
 * NameOf and FlagsOf each ask a Table overload for the list that belongs to an enumerator, then
 * scan it in order; AdoErrorName and VarTypeName scan arrays of their own. NameOf matches a whole
 * value, while FlagsOf tests bits and joins several names. The tables are function-local statics
 * that are built on first use and not changed afterwards, so calls share no mutable state and need
 * no order.
 */
#include "name_tables.h"

#include <vector>

namespace dbp {

namespace {

// The name points to a string literal, so a pointer handed out by a lookup stays valid for the
// life of the module and must not be freed.
struct Entry {
  long value;
  const char16_t* name;
};

// The first call builds all the lists below, whichever one was asked for, and later calls return a
// reference to the same vectors. A new enumerator needs both a list and a case in the switch;
// without the case it would get the cursor location names.
const std::vector<Entry>& Table(Names t) {
  static const std::vector<Entry> kCursorLocation{{1, u"adUseNone"}, {2, u"adUseServer"}, {3, u"adUseClient"}};
  // Matched as whole values although the constants look like bits: 12 has a row of its own, but 19
  // (3 plus 16) has none and gives "<UNKNOWN>".
  static const std::vector<Entry> kConnectMode{{0, u"adModeUnknown"}, {1, u"adModeRead"}, {2, u"adModeWrite"},
                                               {3, u"adModeReadWrite"}, {4, u"adModeShareDenyRead"},
                                               {8, u"adModeShareDenyWrite"}, {12, u"adModeShareExclusive"},
                                               {16, u"adModeShareDenyNone"}};
  static const std::vector<Entry> kCursorType{{-1, u"adOpenUnspecified"}, {0, u"adOpenForwardOnly"},
                                              {1, u"adOpenKeyset"}, {2, u"adOpenDynamic"}, {3, u"adOpenStatic"}};
  static const std::vector<Entry> kLockType{{-1, u"adLockUnspecified"}, {1, u"adLockReadOnly"},
                                            {2, u"adLockPessimistic"}, {3, u"adLockOptimistic"},
                                            {4, u"adLockBatchOptimistic"}};
  static const std::vector<Entry> kMarshal{{0, u"adMarshalAll"}, {1, u"adMarshalModifiedOnly"}};
  // These markers are negative, so an ordinary positive record position finds no row here. The
  // sign has to survive up to the lookup: -2 must arrive as -2, not as a large unsigned number.
  static const std::vector<Entry> kPosition{{-1, u"adPosUnknown"}, {-2, u"adPosBOF"}, {-3, u"adPosEOF"}};
  static const std::vector<Entry> kAffect{{1, u"adAffectCurrent"}, {2, u"adAffectGroup"}, {3, u"adAffectAll"},
                                          {4, u"adAffectAllChapters"}};
  static const std::vector<Entry> kResync{{1, u"adResyncUnderlyingValues"}, {2, u"adResyncAllValues"}};
  static const std::vector<Entry> kSearch{{1, u"adSearchForward"}, {-1, u"adSearchBackward"}};
  static const std::vector<Entry> kDirection{{0, u"adParamUnknown"}, {1, u"adParamInput"}, {2, u"adParamOutput"},
                                             {3, u"adParamInputOutput"}, {4, u"adParamReturnValue"}};
  // The type must be given without modifier bits. An array of integers, 0x2000 plus 3 or 8195,
  // matches no row.
  static const std::vector<Entry> kDataType{
      {0, u"adEmpty"}, {2, u"adSmallInt"}, {3, u"adInteger"}, {4, u"adSingle"}, {5, u"adDouble"},
      {6, u"adCurrency"}, {7, u"adDate"}, {8, u"adBSTR"}, {9, u"adIDispatch"}, {10, u"adError"},
      {11, u"adBoolean"}, {12, u"adVariant"}, {13, u"adIUnknown"}, {14, u"adDecimal"}, {16, u"adTinyInt"},
      {17, u"adUnsignedTinyInt"}, {18, u"adUnsignedSmallInt"}, {19, u"adUnsignedInt"}, {20, u"adBigInt"},
      {21, u"adUnsignedBigInt"}, {64, u"adFileTime"}, {72, u"adGUID"}, {128, u"adBinary"}, {129, u"adChar"},
      {130, u"adWChar"}, {131, u"adNumeric"}, {132, u"adUserDefined"}, {133, u"adDBDate"}, {134, u"adDBTime"},
      {135, u"adDBTimeStamp"}, {136, u"adChapter"}, {138, u"adPropVariant"}, {139, u"adVarNumeric"},
      {200, u"adVarChar"}, {201, u"adLongVarChar"}, {202, u"adVarWChar"}, {203, u"adLongVarWChar"},
      {204, u"adVarBinary"}, {205, u"adLongVarBinary"}};
  // Values are assigned by position, so the order of the names is the data: adSchemaAsserts gets 0
  // and adSchemaTables, the 21st name, gets 20. A name inserted or removed in the middle would
  // shift the value of each name after it.
  static const std::vector<Entry> kSchema = [] {
    const char16_t* names[] = {
        u"adSchemaAsserts", u"adSchemaCatalogs", u"adSchemaCharacterSets", u"adSchemaCollations",
        u"adSchemaColumns", u"adSchemaCheckConstraints", u"adSchemaConstraintColumnUsage",
        u"adSchemaConstraintTableUsage", u"adSchemaKeyColumnUsage", u"adSchemaReferentialContraints",
        u"adSchemaTableConstraints", u"adSchemaColumnsDomainUsage", u"adSchemaIndexes",
        u"adSchemaColumnPrivileges", u"adSchemaTablePrivileges", u"adSchemaUsagePrivileges",
        u"adSchemaProcedures", u"adSchemaSchemata", u"adSchemaSQLLanguages", u"adSchemaStatistics",
        u"adSchemaTables", u"adSchemaTranslations", u"adSchemaProviderTypes", u"adSchemaViews",
        u"adSchemaViewColumnUsage", u"adSchemaViewTableUsage", u"adSchemaProcedureParameters",
        u"adSchemaForeignKeys", u"adSchemaPrimaryKeys", u"adSchemaProcedureColumns", u"adSchemaDBInfoKeywords",
        u"adSchemaDBInfoLiterals", u"adSchemaCubes", u"adSchemaDimensions", u"adSchemaHierarchies",
        u"adSchemaLevels", u"adSchemaMeasures", u"adSchemaProperties", u"adSchemaMembers"};
    // This row goes in by hand because -1 lies outside the run of numbers counted up from 0 below.
    std::vector<Entry> v{{-1, u"adSchemaProviderSpecific"}};
    long i = 0;
    for (const char16_t* n : names) v.push_back({i++, n});
    return v;
  }();
  // There is no default label, which lets a compiler with switch warnings report an enumerator
  // that has no case.
  switch (t) {
    case Names::CursorLocation: return kCursorLocation;
    case Names::ConnectMode: return kConnectMode;
    case Names::CursorType: return kCursorType;
    case Names::LockType: return kLockType;
    case Names::MarshalOptions: return kMarshal;
    case Names::Position: return kPosition;
    case Names::Affect: return kAffect;
    case Names::Resync: return kResync;
    case Names::SearchDirection: return kSearch;
    case Names::ParameterDirection: return kDirection;
    case Names::DataType: return kDataType;
    case Names::Schema: return kSchema;
  }
  // Reached only by a value that matches no case; it keeps the function returning a valid
  // reference.
  return kCursorLocation;
}

// A set of flags plus, where hasSpecial is true, one value that is named as a whole. Such a value
// cannot be left to the bit test: 0 has no bits to find and -1 has them all set. When hasSpecial
// is false, special.name is null and must not be read. The order of bits is the order of the names
// in the output.
struct FlagTable {
  bool hasSpecial;
  Entry special;
  std::vector<Entry> bits;
};

// Works like the overload for Names: all tables are built on the first call, and the reference
// stays valid afterwards.
const FlagTable& Table(Flags t) {
  static const FlagTable kStatus{true, {0, u"adRecOK"}, {{0x1, u"adRecNew"}, {0x2, u"adRecModified"},
      {0x4, u"adRecDeleted"}, {0x8, u"adRecUnmodified"}, {0x10, u"adRecInvalid"}, {0x40, u"adRecMultipleChanges"},
      {0x80, u"adRecPendingChanges"}, {0x100, u"adRecCanceled"}, {0x400, u"adRecCantRelease"},
      {0x800, u"adRecConcurrencyViolation"}, {0x1000, u"adRecIntegrityViolation"},
      {0x2000, u"adRecMaxChangesExceeded"}, {0x4000, u"adRecObjectOpen"}, {0x8000, u"adRecOutOfMemory"},
      {0x10000, u"adRecPermissionDenied"}, {0x20000, u"adRecSchemaViolation"}, {0x40000, u"adRecDBDeleted"}}};
  // Some values carry two names, and both are printed: 0x1000 gives "adXactCursorStability +
  // adXactReadCommitted".
  static const FlagTable kIsolation{true, {-1, u"adXactUnspecified"}, {{0x10, u"adXactChaos"},
      {0x100, u"adXactReadUncommitted"}, {0x100, u"adXactBrowse"}, {0x1000, u"adXactCursorStability"},
      {0x1000, u"adXactReadCommitted"}, {0x10000, u"adXactRepeatableRead"}, {0x100000, u"adXactSerializable"},
      {0x100000, u"adXactIsolated"}}};
  static const FlagTable kEdit{true, {0, u"adEditNone"},
                               {{0x1, u"adEditInProgress"}, {0x2, u"adEditAdd"}, {0x4, u"adEditDelete"}}};
  // States can be combined: 9 is 0x1 plus 0x8 and gives "adStateOpen + adStateFetching", while 0
  // is caught earlier as adStateClosed.
  static const FlagTable kState{true, {0, u"adStateClosed"}, {{0x1, u"adStateOpen"}, {0x2, u"adStateConnecting"},
      {0x4, u"adStateExecuting"}, {0x8, u"adStateFetching"}}};
  // Without the special row, -1 would match each of the bits listed here instead of reading as
  // unspecified.
  static const FlagTable kField{true, {-1, u"adFldUnspecified"}, {{0x2, u"adFldMayDefer"}, {0x4, u"adFldUpdatable"},
      {0x8, u"adFldUnknownUpdatable"}, {0x10, u"adFldFixed"}, {0x20, u"adFldIsNullable"}, {0x40, u"adFldMayBeNull"},
      {0x80, u"adFldLong"}, {0x100, u"adFldRowID"}, {0x200, u"adFldRowVersion"}, {0x1000, u"adFldCacheDeferred"},
      {0x4000, u"adFldNegativeScale"}, {0x8000, u"adFldKeyColumn"}}};
  static const FlagTable kCursor{false, {0, nullptr}, {{0x100, u"adHoldRecords"}, {0x200, u"adMovePrevious"},
      {0x1000400, u"adAddNew"}, {0x1000800, u"adDelete"}, {0x1008000, u"adUpdate"}, {0x2000, u"adBookmark"},
      {0x4000, u"adApproxPosition"}, {0x10000, u"adUpdateBatch"}, {0x20000, u"adResync"}, {0x40000, u"adNotify"},
      {0x80000, u"adFind"}}};
  static const FlagTable kPersist{true, {0, u"adPersistADTG"}, {{0x1, u"adPersistXML"}}};
  // With no special row, a value of 0 sets no bit and ends as "<UNKNOWN>".
  static const FlagTable kTrans{false, {0, nullptr}, {{0x20000, u"adXactCommitRetaining"},
      {0x40000, u"adXactAbortRetaining"}, {0x80000, u"adXactAsyncPhaseOne"}, {0x100000, u"adXactSyncPhaseOne"}}};
  // The rows are not in numeric order, and the output follows the rows: 9 gives "adCmdUnknown +
  // adCmdText".
  static const FlagTable kCommand{true, {-1, u"adCmdUnspecified"}, {{0x8, u"adCmdUnknown"}, {0x1, u"adCmdText"},
      {0x2, u"adCmdTable"}, {0x4, u"adCmdStoredProc"}, {0x100, u"adCmdFile"}, {0x200, u"adCmdTableDirect"}}};
  static const FlagTable kProperty{true, {0, u"adPropNotSupported"}, {{0x1, u"adPropRequired"},
      {0x2, u"adPropOptional"}, {0x200, u"adPropRead"}, {0x400, u"adPropWrite"}}};
  switch (t) {
    case Flags::RecordStatus: return kStatus;
    case Flags::IsolationLevel: return kIsolation;
    case Flags::EditMode: return kEdit;
    case Flags::ObjectState: return kState;
    case Flags::FieldAttributes: return kField;
    case Flags::CursorOptions: return kCursor;
    case Flags::PersistFormat: return kPersist;
    case Flags::TransactionAttributes: return kTrans;
    case Flags::CommandType: return kCommand;
    case Flags::PropertyAttributes: return kProperty;
  }
  // The counterpart of the fallback in the other overload: a value with no case is read with the
  // record status names.
  return kStatus;
}

}  // namespace

// Returns the first row whose value is equal. The result is never null, so callers can print it
// without a check.
const char16_t* NameOf(Names table, long value) {
  for (const Entry& e : Table(table))
    if (e.value == value) return e.name;
  return u"<UNKNOWN>";
}

// The special value is compared first and as a whole; only then are the bits walked. Set bits that
// have no row are dropped without a trace in the text: a record status of 0x21 gives just
// "adRecNew", because 0x20 is not listed.
std::optional<std::u16string> FlagsOf(Flags table, long value) {
  const FlagTable& t = Table(table);
  if (t.hasSpecial && value == t.special.value) return std::u16string(t.special.name);
  std::u16string out;
  for (const Entry& e : t.bits) {
    if (!(value & e.value)) continue;
    std::u16string_view name(e.name);
    // Counts the name, the three units of " + " and one for a terminator against 256. With 240
    // units collected, a name of 12 still fits (exactly 256) and one of 13 does not. Since the
    // last separator is cut off later, a finished list has at most 252 units. On overflow the
    // whole result is given up, not shortened.
    if (out.size() + name.size() + 3 + 1 > 256) return std::nullopt;
    out += name;
    out += u" + ";
  }
  // Must come before the resize below: on an empty string, size() - 3 would wrap around to a huge
  // length.
  if (out.empty()) return std::u16string(u"<UNKNOWN>");
  // Cuts the separator left after the last name. Record status 3 has collected 27 units here and
  // ends as the 24 of "adRecNew + adRecModified".
  out.resize(out.size() - 3);
  return out;
}

// Accepts the full HRESULT, not the bare number: 0x800A0BB9 has 0x800A above and 0x0BB9, which is
// 3001, below, and gives adErrInvalidArgument. Passing 3001 itself gives nullptr.
const char16_t* AdoErrorName(long hr) {
  static const Entry kErrors[] = {
      {3001, u"adErrInvalidArgument"}, {3021, u"adErrNoCurrentRecord"}, {3219, u"adErrIllegalOperation"},
      {3246, u"adErrInTransaction"}, {3251, u"adErrFeatureNotAvailable"}, {3265, u"adErrItemNotFound"},
      {3420, u"adErrObjectNotSet"}, {3421, u"adErrDataConversion"}, {3704, u"adErrObjectClosed"},
      {3705, u"adErrObjectOpen"}, {3706, u"adErrProviderNotFound"}, {3707, u"adErrBoundToCommand"},
      {3708, u"adErrInvalidParamInfo"}, {3709, u"adErrInvalidConnection"}, {3710, u"adErrNotReentrant"},
      {3711, u"adErrStillExecuting"}, {3712, u"adErrOperationCancelled"}, {3713, u"adErrStillConnecting"},
      {3715, u"adErrNotExecuting"}, {3716, u"adErrUnsafeOperation"}};
  // A failure code is negative, and where long has 64 bits it arrives sign-extended. Going through
  // unsigned int drops the upper half, so the shift below yields 0x800A and not a value with
  // leading ones.
  unsigned long u = static_cast<unsigned long>(static_cast<unsigned int>(hr));
  if ((u >> 16) != 0x800A) return nullptr;
  for (const Entry& e : kErrors)
    if (static_cast<long>(u & 0xFFFF) == e.value) return e.name;
  // The prefix was right but the number is not listed, so callers must expect null for such codes
  // as well.
  return nullptr;
}

// Compares the whole value, so VT_ARRAY, VT_VECTOR and VT_BYREF are found only when they stand
// alone. A string array, 8192 plus 8 or 8200, gets the error text below; a caller that wants the
// element type has to mask the modifiers off first. The result is never null.
const char16_t* VarTypeName(long vt) {
  static const Entry kTypes[] = {
      {0, u"VT_EMPTY"}, {1, u"VT_NULL"}, {2, u"VT_I2"}, {3, u"VT_I4"}, {4, u"VT_R4"}, {5, u"VT_R8"}, {6, u"VT_CY"},
      {7, u"VT_DATE"}, {8, u"VT_BSTR"}, {9, u"VT_DISPATCH"}, {10, u"VT_ERROR"}, {11, u"VT_BOOL"},
      {12, u"VT_VARIANT"}, {13, u"VT_UNKNOWN"}, {14, u"VT_DECIMAL"}, {16, u"VT_I1"}, {17, u"VT_UI1"},
      {18, u"VT_UI2"}, {19, u"VT_UI4"}, {20, u"VT_I8"}, {21, u"VT_UI8"}, {22, u"VT_INT"}, {23, u"VT_UINT"},
      {24, u"VT_VOID"}, {25, u"VT_HRESULT"}, {26, u"VT_PTR"}, {27, u"VT_SAFEARRAY"}, {28, u"VT_CARRAY"},
      {29, u"VT_USERDEFINED"}, {30, u"VT_LPSTR"}, {31, u"VT_LPWSTR"}, {36, u"VT_RECORD"}, {64, u"VT_FILETIME"},
      {65, u"VT_BLOB"}, {66, u"VT_STREAM"}, {67, u"VT_STORAGE"}, {68, u"VT_STREAMED_OBJECT"},
      {69, u"VT_STORED_OBJECT"}, {70, u"VT_BLOB_OBJECT"}, {71, u"VT_CF"}, {72, u"VT_CLSID"},
      {4095, u"VT_BSTR_BLOB"}, {4096, u"VT_VECTOR"}, {8192, u"VT_ARRAY"}, {16384, u"VT_BYREF"},
      {32768, u"VT_RESERVED"}, {65535, u"VT_ILLEGAL"}};
  for (const Entry& e : kTypes)
    if (e.value == vt) return e.name;
  return u"INTERNAL ERROR: UNKNOWN VARENUM VALUE";
}

}  // namespace dbp
